# What `cmake --install` puts in place, under the GNU directories of the
# install prefix, by component (each one Debian package, cpack -G DEB):
#   libde4filter0:     LIBDIR/libde4filter.so.0.1.0 and its SONAME link
#                      libde4filter.so.0
#   libde4filter-dev:  include/de4filter.h, the libde4filter.so link,
#                      LIBDIR/cmake/de4filter/ (find_package(de4filter) ->
#                      de4filter::de4filter), LIBDIR/pkgconfig/de4filter.pc
#   de4:               bin/de4, share/man/man1/de4.1.gz
#   python3-de4filter: the Python package (python/CMakeLists.txt)
#   libsqlite3-mod-de4: LIBDIR/libde4sqlite.so, the SQLite extension, where
#                      `.load libde4sqlite` finds it with no path
# each with share/doc/PACKAGE/copyright (the LICENSE).  (LIBDIR is lib, or
# lib/<multiarch> under /usr on Debian.)  Only the module is installed: the
# static test library and the tools that serve the tests stay in the build
# tree.  What only a Debian package holds, its changelog.Debian.gz and
# libde4filter0's lintian overrides, is EXCLUDE_FROM_ALL: installed when
# its component is, as CPack installs each package's, never by a plain
# `cmake --install`.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(DE4_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/de4filter)

target_include_directories(de4filter INTERFACE
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
install(TARGETS de4filter EXPORT de4filterTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT libde4filter0
          NAMELINK_COMPONENT dev
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT libde4filter0)
install(FILES ${PROJECT_SOURCE_DIR}/include/de4filter.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)
if(TARGET de4)
  install(TARGETS de4 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT de4)
  # The man page names the project's version; installed compressed.
  configure_file(${PROJECT_SOURCE_DIR}/man/de4.1.in ${PROJECT_BINARY_DIR}/man/de4.1 @ONLY)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/man/de4.1.gz
    COMMAND gzip -9nc ${PROJECT_BINARY_DIR}/man/de4.1 > ${PROJECT_BINARY_DIR}/man/de4.1.gz
    DEPENDS ${PROJECT_BINARY_DIR}/man/de4.1)
  add_custom_target(de4_man_page ALL DEPENDS ${PROJECT_BINARY_DIR}/man/de4.1.gz)
  install(FILES ${PROJECT_BINARY_DIR}/man/de4.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT de4)
endif()

# Why libde4filter0's maintainer scripts are empty (Install.cmake's CPack
# part), for lintian.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/libde4filter0.lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
        RENAME libde4filter0 COMPONENT libde4filter0 EXCLUDE_FROM_ALL)
if(TARGET de4sqlite)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/libsqlite3-mod-de4.lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
          RENAME libsqlite3-mod-de4 COMPONENT sqlite EXCLUDE_FROM_ALL)
endif()

# The Debian packages, one per component, and the files each one holds in
# share/doc: the copyright (the LICENSE) and the changelog of the Debian
# revision, which is the package's alone.
set(DE4_DEBIAN_REVISION 1)
set(DE4_DEBIAN_PACKAGES libde4filter0=libde4filter0 dev=libde4filter-dev)
if(TARGET de4)
  list(APPEND DE4_DEBIAN_PACKAGES de4=de4)
endif()
if(TARGET de4filter_python)
  list(APPEND DE4_DEBIAN_PACKAGES python=python3-de4filter)
endif()
if(TARGET de4sqlite)
  # A module SQLite loads by its name: no SONAME, no link for the
  # development package.
  install(TARGETS de4sqlite LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT sqlite)
  list(APPEND DE4_DEBIAN_PACKAGES sqlite=libsqlite3-mod-de4)
endif()
string(TIMESTAMP DE4_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
foreach(entry IN LISTS DE4_DEBIAN_PACKAGES)
  string(REPLACE "=" ";" entry ${entry})
  list(GET entry 0 component)
  list(GET entry 1 package)
  set(changelog ${PROJECT_BINARY_DIR}/debian/${package}/changelog.Debian)
  file(WRITE ${changelog}
    "${package} (${PROJECT_VERSION}-${DE4_DEBIAN_REVISION}) unstable; urgency=medium\n\n"
    "  * Release ${PROJECT_VERSION}.\n\n"
    " -- de4filter maintainers <de4filter@example.org>  ${DE4_CHANGELOG_DATE}\n")
  execute_process(COMMAND gzip -9nf ${changelog})
  install(FILES ${changelog}.gz DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}
          COMPONENT ${component} EXCLUDE_FROM_ALL)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}
          RENAME copyright COMPONENT ${component})
endforeach()

# The CMake package: relocatable, it finds everything from its own place.
install(EXPORT de4filterTargets NAMESPACE de4filter::
        DESTINATION ${DE4_CMAKE_PACKAGE_DIR} COMPONENT dev)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/de4filterConfig.cmake.in
  ${PROJECT_BINARY_DIR}/de4filterConfig.cmake
  INSTALL_DESTINATION ${DE4_CMAKE_PACKAGE_DIR})
# One SONAME per major version, so every release of a major version serves
# a host built against any other of it.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/de4filterConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/de4filterConfig.cmake
              ${PROJECT_BINARY_DIR}/de4filterConfigVersion.cmake
        DESTINATION ${DE4_CMAKE_PACKAGE_DIR} COMPONENT dev)

# de4filter.pc names the prefix that the install really goes to, which
# `cmake --install --prefix` and CPack choose only at install time.
install(CODE "
  set(DE4_PC_TEMPLATE \"${CMAKE_CURRENT_LIST_DIR}/de4filter.pc.in\")
  set(DE4_PC_OUTPUT \"${PROJECT_BINARY_DIR}/de4filter.pc\")
  set(DE4_PC_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
  set(DE4_PC_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
  set(DE4_PC_VERSION \"${PROJECT_VERSION}\")" COMPONENT dev)
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/WritePkgConfig.cmake COMPONENT dev)
install(FILES ${PROJECT_BINARY_DIR}/de4filter.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)

# ---------------------------------------------------------------------------
# The Debian packages: cpack -G DEB (or cpack --preset package), one per
# component.  They install where the build was configured to install (the
# package preset: /usr), so that what de4 and the Python module know of
# their library directory holds for the packages.
if(NOT WIN32)
  set(DE4_DEB_VERSION ${PROJECT_VERSION}-${DE4_DEBIAN_REVISION})
  set(CPACK_PACKAGE_NAME de4filter)
  set(CPACK_PACKAGE_VENDOR "de4filter")
  set(CPACK_PACKAGE_CONTACT "de4filter maintainers <de4filter@example.org>")
  set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
  set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_RELEASE ${DE4_DEBIAN_REVISION})
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # Dependencies from what each package's programs link (dpkg-shlibdeps),
  # and a shlibs file for the module's SONAME.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
  set(CPACK_COMPONENTS_ALL)
  foreach(entry IN LISTS DE4_DEBIAN_PACKAGES)
    string(REPLACE "=" ";" entry ${entry})
    list(GET entry 0 component)
    list(GET entry 1 package)
    list(APPEND CPACK_COMPONENTS_ALL ${component})
    string(TOUPPER ${component} COMPONENT)
    set(CPACK_DEBIAN_${COMPONENT}_PACKAGE_NAME ${package})
  endforeach()

  set(CPACK_DEBIAN_LIBDE4FILTER0_PACKAGE_SECTION libs)
  # Each description is one string, its first line the synopsis: set() with
  # several strings would make a list, and the ';' between them would begin
  # every line of the long description.
  string(CONCAT CPACK_COMPONENT_LIBDE4FILTER0_DESCRIPTION
      "stream filter that reads DataEase 4.x databases\n"
      "A loadable module with plain C entry points through which a document-viewing\n"
      "host reads DataEase 4.x databases: the field definitions, then every record\n"
      "as typed values.")
  # ldconfig runs once, by trigger, rather than from each package's scripts.
  configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/triggers
                 ${PROJECT_BINARY_DIR}/debian/libde4filter0/triggers COPYONLY)
  foreach(script postinst postrm)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/${script}
                   ${PROJECT_BINARY_DIR}/debian/libde4filter0/${script} COPYONLY)
  endforeach()
  set(CPACK_DEBIAN_LIBDE4FILTER0_PACKAGE_CONTROL_EXTRA
      ${PROJECT_BINARY_DIR}/debian/libde4filter0/triggers
      ${PROJECT_BINARY_DIR}/debian/libde4filter0/postinst
      ${PROJECT_BINARY_DIR}/debian/libde4filter0/postrm)
  set(CPACK_DEBIAN_LIBDE4FILTER0_PACKAGE_CONTROL_STRICT_PERMISSION ON)

  set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libde4filter0 (= ${DE4_DEB_VERSION})")
  string(CONCAT CPACK_COMPONENT_DEV_DESCRIPTION
      "stream filter that reads DataEase 4.x databases (development files)\n"
      "The header of the filter's C entry points, its CMake package\n"
      "(find_package(de4filter)) and pkg-config file, for hosts built against it.")

  set(CPACK_DEBIAN_DE4_PACKAGE_SECTION utils)
  # de4 loads the library at run time: no link tells dpkg-shlibdeps of it.
  set(CPACK_DEBIAN_DE4_PACKAGE_DEPENDS "libde4filter0 (= ${DE4_DEB_VERSION})")
  string(CONCAT CPACK_COMPONENT_DE4_DESCRIPTION
      "shows and exports DataEase 4.x databases\n"
      "de4 shows a DataEase 4.x database and exports it as CSV, TSV, JSON, an\n"
      "xlsx workbook, SQLite or an SQL dump, through the stream filter of\n"
      "libde4filter0.")

  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
      "libde4filter0 (= ${DE4_DEB_VERSION}), ${DE4_PYTHON_DEB_DEPENDS}")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS python3-pandas)
  string(CONCAT CPACK_COMPONENT_PYTHON_DESCRIPTION
      "DataEase 4.x databases in Python\n"
      "The Python package de4filter reads DataEase 4.x databases through the\n"
      "stream filter of libde4filter0: the records as tuples or dicts, an SQLite\n"
      "table, an xlsx workbook or pandas DataFrames.")

  set(CPACK_DEBIAN_SQLITE_PACKAGE_SECTION libs)
  # As libde4filter0: ldconfig by the trigger, and scripts that do nothing
  # in place of CPack's, which would call it.
  foreach(file triggers postinst postrm)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/${file}
                   ${PROJECT_BINARY_DIR}/debian/libsqlite3-mod-de4/${file} COPYONLY)
  endforeach()
  set(CPACK_DEBIAN_SQLITE_PACKAGE_CONTROL_EXTRA
      ${PROJECT_BINARY_DIR}/debian/libsqlite3-mod-de4/triggers
      ${PROJECT_BINARY_DIR}/debian/libsqlite3-mod-de4/postinst
      ${PROJECT_BINARY_DIR}/debian/libsqlite3-mod-de4/postrm)
  set(CPACK_DEBIAN_SQLITE_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  # The extension loads the filter at run time, and SQLite is the loading
  # program's: no link tells dpkg-shlibdeps of either.
  set(CPACK_DEBIAN_SQLITE_PACKAGE_DEPENDS "libde4filter0 (= ${DE4_DEB_VERSION})")
  set(CPACK_DEBIAN_SQLITE_PACKAGE_ENHANCES "sqlite3, libsqlite3-0")
  string(CONCAT CPACK_COMPONENT_SQLITE_DESCRIPTION
      "SQLite extension that reads DataEase 4.x databases in place\n"
      "A loadable SQLite extension (.load libde4sqlite) whose virtual tables read\n"
      "the forms of DataEase 4.x databases where they lie, through the stream\n"
      "filter of libde4filter0: queries and joins with no copy.")
  include(CPack)
endif()
