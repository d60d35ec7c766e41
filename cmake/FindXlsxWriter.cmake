# libxlsxwriter, which `de4 xlsx` and the Python module's to_xlsx() write
# workbooks with: found through pkg-config (xlsxwriter.pc) as the target
# de4::xlsxwriter.  A build that has made the target itself (a cross build
# with a library of its own) is left to it.
if(TARGET de4::xlsxwriter)
  set(XlsxWriter_FOUND TRUE)
  return()
endif()
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(XLSXWRITER QUIET IMPORTED_TARGET xlsxwriter)
endif()
if(NOT XLSXWRITER_FOUND)
  message(FATAL_ERROR
    "libxlsxwriter was not found (pkg-config xlsxwriter): de4 xlsx needs it.  "
    "On Debian: apt-get install libxlsxwriter-dev (scripts/install-deps.sh installs it)")
endif()
add_library(de4::xlsxwriter INTERFACE IMPORTED GLOBAL)
target_link_libraries(de4::xlsxwriter INTERFACE PkgConfig::XLSXWRITER)
set(XlsxWriter_FOUND TRUE)
