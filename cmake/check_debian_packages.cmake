# The Debian packages, as README.md says to build them: a plain build of the source
# tree configured for /usr (nothing but the install prefix given, and GoogleTest
# hidden, as on a machine without it: the tests must not be needed), then
# `cpack -G DEB`. Checks what goes in which package and the -dev package's
# dependency, unpacks both with dpkg-deb -x into a scratch root, and builds the
# README's first example against that root through its pkg-config file
# (PKG_CONFIG_SYSROOT_DIR) and runs it there (LD_LIBRARY_PATH).
#
# In: ROOT (the source tree), WORK (a scratch folder; WORK/build is kept between runs
# so a second run only rebuilds what changed), CC, CXX, GENERATOR, MAKE_PROGRAM.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/install_test_support.cmake)
set(build ${WORK}/build)
set(packages ${WORK}/packages)
set(root ${WORK}/root)
file(REMOVE_RECURSE ${packages} ${root} ${WORK}/hello)
file(MAKE_DIRECTORY ${packages} ${root} ${WORK}/hello)

macro(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE log ERROR_VARIABLE log)
  if(rc)
    zorv_fail("${what} failed (${rc})" "${log}")
  endif()
endmacro()

set(make_opt "")
if(MAKE_PROGRAM)
  set(make_opt -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM})
endif()
run("configuring the packaging build"
    ${CMAKE_COMMAND} -S ${ROOT} -B ${build} -G ${GENERATOR} ${make_opt}
    -DCMAKE_C_COMPILER=${CC} -DCMAKE_CXX_COMPILER=${CXX}
    -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON)
if(EXISTS ${build}/tests)
  message(FATAL_ERROR "a plain configure without GoogleTest still set up the tests")
endif()
run("building the packaging build" ${CMAKE_COMMAND} --build ${build} --parallel ${ZORV_JOBS})
run("cpack -G DEB" ${CMAKE_COMMAND} -E chdir ${build} cpack -G DEB -B ${packages})

file(STRINGS ${build}/CMakeCache.txt libdir REGEX "^CMAKE_INSTALL_LIBDIR:")
string(REGEX REPLACE "^[^=]*=" "" libdir "${libdir}")
file(STRINGS ${build}/CMakeCache.txt version REGEX "^CMAKE_PROJECT_VERSION:")
string(REGEX REPLACE "^[^=]*=" "" version "${version}")
string(REGEX MATCH "^[0-9]+" major "${version}")
file(GLOB runtime_deb ${packages}/libzorv${major}_*.deb)
file(GLOB dev_deb ${packages}/libzorv-dev_*.deb)
if(NOT runtime_deb OR NOT dev_deb)
  file(GLOB made ${packages}/*.deb)
  message(FATAL_ERROR "expected libzorv${major}_*.deb and libzorv-dev_*.deb, cpack made: ${made}")
endif()

set(failures "")
# zorv_package_holds(<deb> <present regexes> NOT <absent regexes>): checks the
# package's file list (dpkg-deb -c, paths as ./usr/...).
function(zorv_package_holds deb)
  execute_process(COMMAND dpkg-deb -c ${deb} OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
  if(rc)
    message(FATAL_ERROR "dpkg-deb -c ${deb} failed")
  endif()
  set(want TRUE)
  foreach(pattern ${ARGN})
    if(pattern STREQUAL "NOT")
      set(want FALSE)
    elseif(want AND NOT listing MATCHES "${pattern}")
      string(APPEND failures "${deb} lacks ${pattern}\n")
    elseif(NOT want AND listing MATCHES "${pattern}")
      string(APPEND failures "${deb} should not hold ${pattern}\n")
    endif()
  endforeach()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()
set(lib "\\./usr/${libdir}")
zorv_package_holds(${runtime_deb}
  " ${lib}/libzorv\\.so\\.${version}\n" " ${lib}/libzorv\\.so\\.${major} -> libzorv\\.so\\.${version}\n"
  NOT " ${lib}/libzorv\\.so " "/include/" "\\.pc\n" "/cmake/")
zorv_package_holds(${dev_deb}
  " ${lib}/libzorv\\.so -> libzorv\\.so\\.${major}\n" " \\./usr/include/zorv/prelude\\.hpp\n"
  " ${lib}/cmake/zorv/zorvConfig\\.cmake\n" " ${lib}/cmake/zorv/zorvTargets\\.cmake\n"
  " ${lib}/pkgconfig/zorv\\.pc\n"
  NOT " ${lib}/libzorv\\.so\\.${version}\n")
execute_process(COMMAND dpkg-deb -f ${dev_deb} Depends OUTPUT_VARIABLE depends)
if(NOT depends MATCHES "(^|, )libzorv${major} \\(= ${version}\\)")
  string(APPEND failures "libzorv-dev should depend on libzorv${major} (= ${version}), it says: ${depends}\n")
endif()

foreach(deb ${runtime_deb} ${dev_deb})
  run("dpkg-deb -x ${deb}" dpkg-deb -x ${deb} ${root})
endforeach()
file(READ ${root}/usr/${libdir}/pkgconfig/zorv.pc pc)
if(NOT pc MATCHES "(^|\n)prefix=/usr\n" OR NOT pc MATCHES "\nlibdir=\\\${prefix}/${libdir}\n"
   OR NOT pc MATCHES "\nincludedir=\\\${prefix}/include\n" OR pc MATCHES "rpath")
  string(APPEND failures "the packaged zorv.pc is not the one for /usr and ${libdir}:\n${pc}\n")
endif()

# The README's first example, built against the unpacked root only.
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_LIBDIR} ${root}/usr/${libdir}/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${root})
# pkg-config leaves out -I/usr/include and -L/usr/lib...; in a sysroot they matter.
set(ENV{PKG_CONFIG_ALLOW_SYSTEM_CFLAGS} 1)
set(ENV{PKG_CONFIG_ALLOW_SYSTEM_LIBS} 1)
execute_process(COMMAND pkg-config --cflags --libs zorv OUTPUT_VARIABLE flags RESULT_VARIABLE rc
                ERROR_VARIABLE err OUTPUT_STRIP_TRAILING_WHITESPACE)
if(rc)
  message(FATAL_ERROR "pkg-config does not find zorv in ${root}: ${err}")
endif()
if(NOT flags MATCHES "-I${root}/usr/include( |$)" OR NOT flags MATCHES "-L${root}/usr/${libdir}( |$)")
  message(FATAL_ERROR "pkg-config with PKG_CONFIG_SYSROOT_DIR=${root} gives: ${flags}")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
zorv_readme_hello(${ROOT}/README.md ${WORK}/hello/hello.cpp)
run("building the README example against ${root}" ${CXX} ${WORK}/hello/hello.cpp ${flags} -o ${WORK}/hello/hello)
include(${ROOT}/tests/install/expected.cmake)
set(ENV{LD_LIBRARY_PATH} ${root}/usr/${libdir})
execute_process(COMMAND ldd ${WORK}/hello/hello OUTPUT_VARIABLE ldd)
if(NOT ldd MATCHES "libzorv\\.so\\.${major} => ${root}/usr/${libdir}/libzorv\\.so\\.${major} ")
  string(APPEND failures "the README example does not load the unpacked libzorv:\n${ldd}\n")
endif()
zorv_check_program("unpacked packages" ${WORK}/hello/hello hello)

if(failures)
  zorv_fail("the Debian packages are not right (above)" "${failures}")
endif()
get_filename_component(r ${runtime_deb} NAME)
get_filename_component(d ${dev_deb} NAME)
message(STATUS "packages: ${r} and ${d} hold the right files; the README example builds and runs against them")
