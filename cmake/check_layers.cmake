# Fails when a file includes a header of a higher layer or, inside zorv/std, of a
# higher floor.
#
# Layers: zorv/core/ may include only zorv/core/, zorv/alloc/ only zorv/core/ and
# zorv/alloc/, zorv/panic_unwind/ nothing from zorv/std/.
#
# Floors of zorv/std, from the bottom (docs/ARCHITECTURE.md draws them):
#   1 vocabulary  error values, the stream interfaces, OS and C strings
#   2 platform    sys/unix: system calls and their thin wrappers; CPU detection;
#                 stack walking and symbol resolution (backtrace_rs)
#   3 shared      sys_common: platform-independent helpers over the platform layer,
#                 with the thread handle and per-thread values they carry
#   4 public      the modules programs use: io, fs, net, process, thread, sync, ...
# A file may include its own floor and the floors below it. A module (a header and
# its source) sits on one floor; entries name a module (path below zorv/std without
# extension) or, ending in "/", a folder. The first matching entry wins.
set(STD_FLOORS
  "1:error" "1:io/error" "1:io/io_slice" "1:io/traits" "1:ffi/"
  "1:sys_common/os_str_bytes" "1:sys_common/bytestring"
  "3:thread/handle" "3:thread/local"
  "2:sys/" "2:std_detect/" "2:backtrace_rs/"
  "3:sys_common/")

function(std_floor module out)
  foreach(entry ${STD_FLOORS})
    string(REGEX MATCH "^([0-9]):(.*)$" _ "${entry}")
    set(floor ${CMAKE_MATCH_1})
    set(place ${CMAKE_MATCH_2})
    if(place MATCHES "/$")
      string(LENGTH "${place}" n)
      string(SUBSTRING "${module}" 0 ${n} head)
      if(head STREQUAL place)
        set(${out} ${floor} PARENT_SCOPE)
        return()
      endif()
    elseif(module STREQUAL place)
      set(${out} ${floor} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} 4 PARENT_SCOPE)
endfunction()

set(FLOOR_NAMES none vocabulary platform shared public)
set(violations "")

foreach(layer core alloc panic_unwind std)
  if(layer STREQUAL "core")
    set(forbidden "zorv/(alloc|std|panic_unwind)/")
  elseif(layer STREQUAL "alloc")
    set(forbidden "zorv/(std|panic_unwind)/")
  elseif(layer STREQUAL "panic_unwind")
    set(forbidden "zorv/std/")
  else()
    set(forbidden "^$")
  endif()
  file(GLOB_RECURSE files ${ROOT}/zorv/${layer}/*.hpp ${ROOT}/zorv/${layer}/*.cpp)
  foreach(f ${files})
    file(RELATIVE_PATH rel ${ROOT} ${f})
    if(layer STREQUAL "std")
      string(REGEX REPLACE "^zorv/std/(.*)\\.[ch]pp$" "\\1" module "${rel}")
      std_floor("${module}" from)
    endif()
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${lines})
      if(line MATCHES "${forbidden}")
        string(APPEND violations "  ${rel}: ${line}\n")
      elseif(layer STREQUAL "std" AND line MATCHES "\"zorv/std/([^\"]*)\\.hpp\"")
        std_floor("${CMAKE_MATCH_1}" to)
        if(to GREATER from)
          list(GET FLOOR_NAMES ${from} from_name)
          list(GET FLOOR_NAMES ${to} to_name)
          string(APPEND violations "  ${rel} (${from_name}): ${line} (${to_name})\n")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "upward includes between layers or floors:\n${violations}")
endif()
message(STATUS "layering: no upward includes")
