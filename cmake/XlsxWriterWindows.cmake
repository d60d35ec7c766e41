# The Windows build's libxlsxwriter: the static library that
# scripts/build-xlsxwriter-mingw.sh builds from Debian's source package into
# DE4_XLSXWRITER_ROOT (the windows preset names it), with the static zlib of
# libz-mingw-w64-dev, so that what links it imports no DLL of theirs.
set(DE4_XLSXWRITER_ROOT ${PROJECT_BINARY_DIR}/xlsxwriter/install CACHE PATH
    "The static libxlsxwriter built for this Windows toolchain")
find_library(DE4_XLSXWRITER_LIBRARY NAMES libxlsxwriter.a PATHS ${DE4_XLSXWRITER_ROOT}/lib
             NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
find_path(DE4_XLSXWRITER_INCLUDE xlsxwriter.h PATHS ${DE4_XLSXWRITER_ROOT}/include
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT DE4_XLSXWRITER_LIBRARY OR NOT DE4_XLSXWRITER_INCLUDE)
  message(FATAL_ERROR "No static libxlsxwriter in ${DE4_XLSXWRITER_ROOT}: "
                      "bash scripts/build-xlsxwriter-mingw.sh builds it there")
endif()
# The static archive only: libz.dll.a beside it would import zlib1.dll.
find_library(DE4_MINGW_ZLIB NAMES libz.a)
if(NOT DE4_MINGW_ZLIB)
  message(FATAL_ERROR "No static zlib for mingw-w64: install libz-mingw-w64-dev")
endif()
add_library(de4::xlsxwriter STATIC IMPORTED)
set_target_properties(de4::xlsxwriter PROPERTIES
  IMPORTED_LOCATION ${DE4_XLSXWRITER_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${DE4_XLSXWRITER_INCLUDE}
  INTERFACE_LINK_LIBRARIES ${DE4_MINGW_ZLIB})
