# Read by cpack for each generator it runs (CPACK_PROJECT_CONFIG_FILE).
# Debian packages install below /usr whatever prefix the build was configured with
# (the files are placed by CPACK_SET_DESTDIR with CPACK_INSTALL_PREFIX as the prefix).
# The library folder comes from the configured prefix, though: only a build
# configured for /usr gets Debian's multiarch folder.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_INSTALL_PREFIX /usr)
  if(NOT CPACK_ZORV_CONFIGURED_PREFIX STREQUAL "/usr")
    message(WARNING "this build is configured for ${CPACK_ZORV_CONFIGURED_PREFIX}: the packages "
                    "put the library in /usr/${CPACK_ZORV_LIBDIR}; configure with "
                    "-DCMAKE_INSTALL_PREFIX=/usr for the multiarch folder")
  endif()
endif()
