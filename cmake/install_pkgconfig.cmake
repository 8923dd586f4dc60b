# Runs at install time (from an install(CODE) rule of the top-level CMakeLists.txt):
# writes zorv.pc for the prefix being installed to and installs it.
#
# In:  ZORV_PC_TEMPLATE, ZORV_PC_WORK_DIR, ZORV_PC_LIBDIR and ZORV_PC_INCLUDEDIR (as
#      configured: relative to the prefix, or absolute), ZORV_PC_VERSION, and the
#      install's own CMAKE_INSTALL_PREFIX.
#
# A relative libdir or includedir is written below ${prefix}, so that the file reads
# as pkg-config files do (and PKG_CONFIG_SYSROOT_DIR applies to it). A libdir the
# dynamic loader does not search by itself gets an rpath, so that a program linked
# against /opt/zorv runs without LD_LIBRARY_PATH; the system folders get none.
set(ZORV_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
foreach(kind LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${ZORV_PC_${kind}}")
    set(ZORV_PC_${kind}_VALUE "${ZORV_PC_${kind}}")
    set(full_${kind} "${ZORV_PC_${kind}}")
  else()
    set(ZORV_PC_${kind}_VALUE "\${prefix}/${ZORV_PC_${kind}}")
    set(full_${kind} "${CMAKE_INSTALL_PREFIX}/${ZORV_PC_${kind}}")
  endif()
endforeach()

set(ZORV_PC_RPATH " -Wl,-rpath,\${libdir}")
cmake_path(SET normal_libdir NORMALIZE "${full_LIBDIR}")
string(REGEX REPLACE "(.)/$" "\\1" normal_libdir "${normal_libdir}")
foreach(dir /lib /lib64 /usr/lib /usr/lib64 /lib/x86_64-linux-gnu /usr/lib/x86_64-linux-gnu)
  if(normal_libdir STREQUAL dir)
    set(ZORV_PC_RPATH "")
  endif()
endforeach()

# One work file per destination, so that two installs from one build do not collide.
string(MD5 key "$ENV{DESTDIR}${full_LIBDIR}")
configure_file("${ZORV_PC_TEMPLATE}" "${ZORV_PC_WORK_DIR}/${key}/zorv.pc" @ONLY)
file(INSTALL DESTINATION "${full_LIBDIR}/pkgconfig" TYPE FILE FILES "${ZORV_PC_WORK_DIR}/${key}/zorv.pc")
