# What `cmake --install` puts in place, under the GNU directories of the
# install prefix:
#   LIBDIR/libde4filter.so.0.1.0 (SONAME libde4filter.so.0) and its links
#   include/de4filter.h
#   LIBDIR/cmake/de4filter/  find_package(de4filter) -> de4filter::de4filter
#   LIBDIR/pkgconfig/de4filter.pc
#   bin/de4, share/man/man1/de4.1
#   share/doc/de4filter/LICENSE
# (LIBDIR is lib, or lib/<multiarch> under /usr on Debian), and the Debian
# package built from the same rules (cpack -G DEB).  Only
# the module is installed: the static test library and the tools that
# serve the tests stay in the build tree.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(DE4_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/de4filter)

target_include_directories(de4filter INTERFACE
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
install(TARGETS de4filter EXPORT de4filterTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/de4filter.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(TARGET de4)
  install(TARGETS de4 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The man page names the project's version.
  configure_file(${PROJECT_SOURCE_DIR}/man/de4.1.in ${PROJECT_BINARY_DIR}/man/de4.1 @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/man/de4.1
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# The CMake package: relocatable, it finds everything from its own place.
install(EXPORT de4filterTargets NAMESPACE de4filter::
        DESTINATION ${DE4_CMAKE_PACKAGE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/de4filterConfig.cmake.in
  ${PROJECT_BINARY_DIR}/de4filterConfig.cmake
  INSTALL_DESTINATION ${DE4_CMAKE_PACKAGE_DIR})
# One SONAME per major version, so every release of a major version serves
# a host built against any other of it.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/de4filterConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/de4filterConfig.cmake
              ${PROJECT_BINARY_DIR}/de4filterConfigVersion.cmake
        DESTINATION ${DE4_CMAKE_PACKAGE_DIR})

# de4filter.pc names the prefix that the install really goes to, which
# `cmake --install --prefix` and CPack choose only at install time.
install(CODE "
  set(DE4_PC_TEMPLATE \"${CMAKE_CURRENT_LIST_DIR}/de4filter.pc.in\")
  set(DE4_PC_OUTPUT \"${PROJECT_BINARY_DIR}/de4filter.pc\")
  set(DE4_PC_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
  set(DE4_PC_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
  set(DE4_PC_VERSION \"${PROJECT_VERSION}\")")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/WritePkgConfig.cmake)
install(FILES ${PROJECT_BINARY_DIR}/de4filter.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# ---------------------------------------------------------------------------
# The Debian package: cpack -G DEB (or cpack --preset package).  It installs
# where the build was configured to install (the package preset: /usr),
# so that what de4 knows of its library directory holds for the package.
if(NOT WIN32)
  set(CPACK_PACKAGE_NAME de4filter)
  set(CPACK_PACKAGE_VENDOR "de4filter")
  set(CPACK_PACKAGE_CONTACT "de4filter maintainers <de4filter@example.org>")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
      "stream filter that reads DataEase 4.x databases, and the de4 tool")
  set(CPACK_PACKAGE_DESCRIPTION
      "A loadable module with plain C entry points through which a document-viewing host reads DataEase 4.x databases (field definitions, then every record as typed values), its header, CMake and pkg-config files, and de4, which shows a database and exports it as CSV, JSON or SQLite.")
  set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
  set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION misc)
  # Dependencies from what the programs link (dpkg-shlibdeps), and a shlibs
  # file for the module's SONAME.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_GENERATOR DEB)
  include(CPack)
endif()
