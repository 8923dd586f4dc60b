# Installs the built library into a scratch prefix, then builds and runs a consumer
# program twice: through find_package(zorv) and through pkg-config.
set(prefix ${BUILD}/install-check/prefix)
file(REMOVE_RECURSE ${BUILD}/install-check)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix} RESULT_VARIABLE rc OUTPUT_QUIET)
if(rc)
  message(FATAL_ERROR "install failed")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -S ${ROOT}/tests/install -B ${BUILD}/install-check/cmake -G Ninja
                        -DCMAKE_PREFIX_PATH=${prefix} RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD}/install-check/cmake RESULT_VARIABLE rc OUTPUT_QUIET)
endif()
if(rc)
  message(FATAL_ERROR "find_package(zorv) consumer did not build")
endif()
execute_process(COMMAND ${BUILD}/install-check/cmake/consumer OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(rc OR NOT out STREQUAL "installed-  42\n")
  message(FATAL_ERROR "find_package consumer printed '${out}' (status ${rc})")
endif()

set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig:${prefix}/lib64/pkgconfig)
execute_process(COMMAND pkg-config --cflags --libs zorv OUTPUT_VARIABLE flags RESULT_VARIABLE rc
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(rc)
  message(FATAL_ERROR "pkg-config does not know zorv")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
execute_process(COMMAND ${CXX} ${ROOT}/tests/install/consumer.cpp ${flags} -o ${BUILD}/install-check/pc_consumer
                RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "pkg-config consumer did not build")
endif()
execute_process(COMMAND ${BUILD}/install-check/pc_consumer OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(rc OR NOT out STREQUAL "installed-  42\n")
  message(FATAL_ERROR "pkg-config consumer printed '${out}' (status ${rc})")
endif()
message(STATUS "install: find_package and pkg-config consumers work")
