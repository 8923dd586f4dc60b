# Debian packages from the install rules, one per install component:
#
#   libzorv<soversion>  the shared object and its soname link (component `runtime`)
#   libzorv-dev         headers, CMake package, pkg-config file and the libzorv.so
#                       link (component `dev`); depends on the exact runtime version
#
# Build them in a build folder configured with -DCMAKE_INSTALL_PREFIX=/usr (so that
# GNUInstallDirs picks the multiarch library folder, lib/x86_64-linux-gnu):
#
#   cpack -G DEB          (in the build folder, after building)
set(ZORV_PACKAGE_CONTACT "Zorv runtime library maintainers <zorv@example.org>" CACHE STRING
  "Maintainer field of the Debian packages")

set(CPACK_PACKAGE_NAME zorv)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${ZORV_PACKAGE_CONTACT}")
# Install with DESTDIR and the real prefix, so that what is written at install time
# (the pkg-config file) names that prefix and not CPack's staging folder; the DEB
# generator's prefix is /usr (cmake/cpack_project_config.cmake).
set(CPACK_SET_DESTDIR ON)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_project_config.cmake)
set(CPACK_ZORV_CONFIGURED_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_ZORV_LIBDIR ${CMAKE_INSTALL_LIBDIR})

set(CPACK_COMPONENTS_ALL runtime dev)
set(CPACK_COMPONENT_RUNTIME_DISPLAY_NAME "Zorv runtime library")
set(CPACK_COMPONENT_DEV_DISPLAY_NAME "Zorv runtime library: development files")
# The first line is the package's synopsis, the others its long description.
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "Zorv runtime library
The standard runtime library of the Zorv language for x86-64 Linux: start-up
and shutdown, allocation, formatting and parsing, panics, threads and locks,
standard streams and time.")
set(CPACK_DEBIAN_DEV_DESCRIPTION "Zorv runtime library - development files
The C++20 headers, the CMake package (find_package(zorv)), the pkg-config file
and the libzorv.so link, for building programs against the Zorv runtime
library.")
set(CPACK_COMPONENT_DEV_DEPENDS runtime)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libzorv${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_DEV_PACKAGE_NAME libzorv-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# A shlibs file (and the ldconfig trigger) for the runtime package, so that packages
# linking libzorv get their dependency computed by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# The runtime package's own dependencies (libc6, libgcc-s1, ...) come from the shared
# object when dpkg-shlibdeps (package dpkg-dev) is there to read them.
find_program(ZORV_DPKG_SHLIBDEPS dpkg-shlibdeps)
mark_as_advanced(ZORV_DPKG_SHLIBDEPS)
if(ZORV_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
