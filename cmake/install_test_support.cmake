# Helpers shared by the install checks (check_install.cmake, check_headers.cmake,
# check_debian_packages.cmake), which run as `cmake -P` scripts.

# The folders the scripts are given, made absolute (they are matched in compiler output).
foreach(var ROOT PREFIX WORK BUILD)
  if(DEFINED ${var})
    get_filename_component(${var} "${${var}}" ABSOLUTE)
  endif()
endforeach()

cmake_host_system_information(RESULT ZORV_JOBS QUERY NUMBER_OF_LOGICAL_CORES)
if(NOT ZORV_JOBS OR ZORV_JOBS LESS 1)
  set(ZORV_JOBS 2)
endif()

# zorv_fail(<summary> [<details>]): ends the check. The details (a build log, say)
# are printed as they are; a FATAL_ERROR message would be re-wrapped.
function(zorv_fail summary)
  if(ARGC GREATER 1)
    message("${ARGV1}")
  endif()
  message(FATAL_ERROR "${summary}")
endfunction()

# zorv_readme_hello(<readme> <out>): writes the first ```cpp block of the README to
# <out>, character for character, so that the checks build what a newcomer copies.
function(zorv_readme_hello readme out)
  file(READ ${readme} text)
  string(FIND "${text}" "```cpp\n" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "${readme} has no ```cpp block")
  endif()
  math(EXPR start "${start} + 7")
  string(SUBSTRING "${text}" ${start} -1 rest)
  string(FIND "${rest}" "\n```" end)
  if(end EQUAL -1)
    message(FATAL_ERROR "the first ```cpp block of ${readme} does not end")
  endif()
  math(EXPR end "${end} + 1")
  string(SUBSTRING "${rest}" 0 ${end} code)
  file(WRITE ${out} "${code}")
endfunction()

# zorv_shell_quote(<var> <word>): <word> quoted for sh.
function(zorv_shell_quote var word)
  string(REPLACE "'" "'\\''" word "${word}")
  set(${var} "'${word}'" PARENT_SCOPE)
endfunction()

# zorv_run_jobs(<dir> <command>...): runs each shell command, up to ZORV_JOBS at a
# time. Job i writes its standard output and error to <dir>/<i>.log and its exit
# status to <dir>/<i>.rc; the caller reads them (indices from 0, in the given order).
function(zorv_run_jobs dir)
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir})
  set(i 0)
  set(scripts "")
  foreach(cmd IN LISTS ARGN)
    file(WRITE ${dir}/${i}.sh "${cmd} >'${dir}/${i}.log' 2>&1\necho $? >'${dir}/${i}.rc'\n")
    string(APPEND scripts "${dir}/${i}.sh\n")
    math(EXPR i "${i} + 1")
  endforeach()
  file(WRITE ${dir}/jobs "${scripts}")
  execute_process(COMMAND xargs -P ${ZORV_JOBS} -n 1 sh INPUT_FILE ${dir}/jobs RESULT_VARIABLE rc)
  if(rc)
    message(FATAL_ERROR "xargs could not run the jobs in ${dir} (${rc})")
  endif()
endfunction()

# zorv_job_failed(<var> <dir> <i>): TRUE when job <i> of zorv_run_jobs exited non-zero.
function(zorv_job_failed var dir i)
  set(failed TRUE)
  if(EXISTS ${dir}/${i}.rc)
    file(STRINGS ${dir}/${i}.rc status)
    if(status STREQUAL "0")
      set(failed FALSE)
    endif()
  endif()
  set(${var} ${failed} PARENT_SCOPE)
endfunction()

# zorv_check_program(<what> <exe> <expectation name>): runs the program as its
# expectation (tests/install/expected.cmake) says and compares what a user sees:
# standard output exactly, the exit status, standard error against a regex.
# Appends a description of each mismatch to the caller's `failures`.
function(zorv_check_program what exe name)
  set(input_opt "")
  if(DEFINED ZORV_EXPECT_${name}_INPUT)
    set(input_file ${exe}.input)
    file(WRITE ${input_file} "${ZORV_EXPECT_${name}_INPUT}")
    set(input_opt INPUT_FILE ${input_file})
  endif()
  execute_process(COMMAND ${exe} ${ZORV_EXPECT_${name}_ARGS} ${input_opt}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status TIMEOUT 60)
  set(problems "")
  if(NOT status STREQUAL "${ZORV_EXPECT_${name}_STATUS}")
    string(APPEND problems "  exit status ${status}, expected ${ZORV_EXPECT_${name}_STATUS}\n")
  endif()
  if(NOT out STREQUAL "${ZORV_EXPECT_${name}_STDOUT}")
    string(APPEND problems "  standard output:\n${out}\n  expected:\n${ZORV_EXPECT_${name}_STDOUT}\n")
  endif()
  if(NOT err MATCHES "${ZORV_EXPECT_${name}_STDERR}")
    string(APPEND problems "  standard error:\n${err}\n  expected to match: ${ZORV_EXPECT_${name}_STDERR}\n")
  endif()
  if(problems)
    set(failures "${failures}${what} ${name}:\n${problems}" PARENT_SCOPE)
  endif()
endfunction()

# zorv_expect(<name> [ARGS a...] [INPUT text] [STATUS n] [STDOUT text] [STDERR regex]):
# what program <name> must do (used by tests/install/expected.cmake). The status is
# 0 and standard output and error are empty unless given.
function(zorv_expect name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "INPUT;STATUS;STDOUT;STDERR" "ARGS")
  set(status 0)
  set(stdout "")
  set(stderr "^$")
  foreach(kind status stdout stderr)
    string(TOUPPER ${kind} key)
    if(DEFINED arg_${key})
      set(${kind} "${arg_${key}}")
    endif()
  endforeach()
  set(ZORV_EXPECT_${name}_STATUS "${status}" PARENT_SCOPE)
  set(ZORV_EXPECT_${name}_STDOUT "${stdout}" PARENT_SCOPE)
  set(ZORV_EXPECT_${name}_STDERR "${stderr}" PARENT_SCOPE)
  set(ZORV_EXPECT_${name}_ARGS "${arg_ARGS}" PARENT_SCOPE)
  if(DEFINED arg_INPUT)
    set(ZORV_EXPECT_${name}_INPUT "${arg_INPUT}" PARENT_SCOPE)
  endif()
  set(ZORV_EXPECTED_PROGRAMS ${ZORV_EXPECTED_PROGRAMS} ${name} PARENT_SCOPE)
endfunction()
