# Fails when libzorv.so exports something programs do not need.
#
# What may be exported:
# - the C entry points: the allocation, panic and unwinding symbols and the
#   short-backtrace markers (C_SYMBOLS below);
# - the public API: anything in namespace zorv outside the internal namespaces;
# - the instantiation anchors: symbols of the internal namespaces (platform layer,
#   shared helpers, `internal`, the digit and parsing machinery, ...) that public
#   templates and inline functions call, listed one per line in
#   cmake/exported_internals.txt as a qualified name or a class whose members are
#   all exported (an entry matches the name and everything below it);
# - the C++ runtime's own inline constants that every translation unit defines
#   (std::strong_ordering::less and the like).
# An internal symbol that is exported without being listed is a leak: hide it (drop
# its ZORV_API) or, if a public template really calls it, list it.
#
#   cmake -DLIB=build/libzorv.so -DLIST=cmake/exported_internals.txt -P cmake/check_exports.cmake
set(C_SYMBOLS
  __zorv_alloc __zorv_dealloc __zorv_realloc __zorv_alloc_zeroed zorv_oom __rdl_oom __rg_oom
  zorv_begin_unwind zorv_panic __zorv_start_panic __zorv_panic_cleanup __zorv_drop_panic
  __zorv_foreign_exception zorv_eh_personality zorv_try
  __zorv_begin_short_backtrace __zorv_end_short_backtrace)
set(INTERNAL_NAMESPACES
  "(^|::)(sys|sys_common|internal|imp|inner|backtrace_rs|panic_unwind|bignum|diy_float|flt2dec|pattern)::"
  "::dec2flt::(algorithm|num|parse|rawfp|table)::"
  "::std_detect::detect::os::")

execute_process(COMMAND nm -D --defined-only -C ${LIB} OUTPUT_VARIABLE nm_out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIB}")
endif()
file(STRINGS ${LIST} allowed REGEX "^[^#]")

string(REPLACE "\n" ";" lines "${nm_out}")
set(leaks "")
set(count 0)
foreach(line ${lines})
  # "<address> <type> <name>"
  string(REGEX REPLACE "^[0-9a-f]+ [A-Za-z] " "" name "${line}")
  if(name STREQUAL "")
    continue()
  endif()
  math(EXPR count "${count} + 1")
  # The entity a typeinfo, vtable or thunk belongs to.
  string(REGEX REPLACE "^(typeinfo name for |typeinfo for |vtable for |VTT for |non-virtual thunk to |virtual thunk to |guard variable for )" "" entity "${name}")
  if(NOT entity MATCHES "::")
    list(FIND C_SYMBOLS "${entity}" at)
    if(at EQUAL -1)
      string(APPEND leaks "  ${name}  (C symbol not among the entry points)\n")
    endif()
    continue()
  endif()
  if(entity MATCHES "^std::(strong|weak|partial)_ordering::")
    continue()
  endif()
  if(NOT entity MATCHES "^zorv::")
    string(APPEND leaks "  ${name}  (outside namespace zorv)\n")
    continue()
  endif()
  # Only the qualified name counts, not the parameter list or template arguments.
  string(REGEX REPLACE "\\(.*$" "" qualified "${entity}")
  string(REGEX REPLACE "<.*$" "" qualified "${qualified}")
  set(internal FALSE)
  foreach(pattern ${INTERNAL_NAMESPACES})
    if(qualified MATCHES "${pattern}")
      set(internal TRUE)
    endif()
  endforeach()
  if(NOT internal)
    continue()
  endif()
  set(listed FALSE)
  foreach(entry ${allowed})
    string(STRIP "${entry}" entry)
    string(LENGTH "${entry}" n)
    string(SUBSTRING "${qualified}" 0 ${n} head)
    if(head STREQUAL entry)
      string(SUBSTRING "${qualified}x" ${n} 1 next)
      if(next STREQUAL "x" OR next STREQUAL ":")
        set(listed TRUE)
        break()
      endif()
    endif()
  endforeach()
  if(NOT listed)
    string(APPEND leaks "  ${name}\n")
  endif()
endforeach()

if(leaks)
  message(FATAL_ERROR "libzorv.so exports internals that are not listed in ${LIST}:\n${leaks}")
endif()
message(STATUS "exports: ${count} symbols, no unlisted internals")
