# Variants of the backtrace test program (tests/programs/backtrace.cpp) and the
# programs that need more than one source file; included by tests/CMakeLists.txt.
#
#   prog_backtrace_nodebug            compiled without debugging information
#   prog_backtrace_zlib / _zlibgnu    prog_backtrace with its debugging sections
#   prog_backtrace_zstd               compressed by objcopy (zstd: a compression the
#                                     resolver does not read)
#   prog_backtrace_libs               linked with six small shared objects
set(ZORV_BT_DIR ${CMAKE_CURRENT_BINARY_DIR}/programs)

add_executable(prog_backtrace_nodebug ${CMAKE_CURRENT_SOURCE_DIR}/programs/backtrace.cpp)
target_link_libraries(prog_backtrace_nodebug PRIVATE zorv)
target_compile_options(prog_backtrace_nodebug PRIVATE -g0)
set_target_properties(prog_backtrace_nodebug PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZORV_BT_DIR})
list(APPEND ZORV_PROGRAM_TARGETS prog_backtrace_nodebug)

# GNU objcopy (binutils): LLVM's, which a clang build picks as CMAKE_OBJCOPY, does not
# write the zlib-gnu form.
find_program(ZORV_GNU_OBJCOPY NAMES objcopy)
if(ZORV_GNU_OBJCOPY)
  foreach(kind zlib zlib-gnu zstd)
    string(REPLACE "-" "" suffix ${kind})
    add_custom_command(TARGET prog_backtrace POST_BUILD
      COMMAND ${ZORV_GNU_OBJCOPY} --compress-debug-sections=${kind} $<TARGET_FILE:prog_backtrace>
              ${ZORV_BT_DIR}/prog_backtrace_${suffix}
      VERBATIM)
  endforeach()
endif()

set(bt_libs)
foreach(i RANGE 1 6)
  add_library(bt_lib${i} SHARED ${CMAKE_CURRENT_SOURCE_DIR}/programs/backtrace/lib.cpp)
  target_compile_definitions(bt_lib${i} PRIVATE BT_LIB_INDEX=${i})
  target_include_directories(bt_lib${i} PRIVATE ${PROJECT_SOURCE_DIR})
  set_target_properties(bt_lib${i} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${ZORV_BT_DIR})
  list(APPEND bt_libs bt_lib${i})
endforeach()
add_executable(prog_backtrace_libs ${CMAKE_CURRENT_SOURCE_DIR}/programs/backtrace/libs_main.cpp)
target_link_libraries(prog_backtrace_libs PRIVATE zorv ${bt_libs})
set_target_properties(prog_backtrace_libs PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZORV_BT_DIR})
list(APPEND ZORV_PROGRAM_TARGETS prog_backtrace_libs)

# Every call of the test program's own functions keeps its frame (no sibling calls,
# no inlining beyond what it asks for).
target_compile_options(prog_backtrace PRIVATE -O0)
# Files and lines come from the debugging information, which the test programs carry
# whatever the build type (a Release build has none of its own).
target_compile_options(prog_backtrace PRIVATE -g)
foreach(t prog_backtrace_libs ${bt_libs})
  target_compile_options(${t} PRIVATE -g)
endforeach()
target_compile_options(prog_backtrace_nodebug PRIVATE -O0)
