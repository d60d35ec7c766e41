# The Windows kit for hosts of the 32-bit module, built with the module:
#   de4filter-VERSION-win32.zip
#     de4filter-VERSION-win32/de4.exe              the program, a host of the module
#                            /de4filter.dll
#                            /libde4filter.dll.a   import library (mingw)
#                            /de4filter.def        the exports, for other linkers
#                            /de4filter.h
#                            /README.txt           calling convention, exports
#                            /LICENSE.txt          the license, with DOS line ends
set(DE4_KIT_NAME de4filter-${PROJECT_VERSION}-win32)
set(DE4_KIT_DIR ${PROJECT_BINARY_DIR}/kit/${DE4_KIT_NAME})
set(DE4_KIT_ZIP ${PROJECT_BINARY_DIR}/${DE4_KIT_NAME}.zip)
configure_file(${PROJECT_SOURCE_DIR}/filter/platform/windows-kit/README.txt.in
               ${PROJECT_BINARY_DIR}/kit/README.txt @ONLY NEWLINE_STYLE CRLF)
# de4.exe goes in when the build makes it.
set(DE4_KIT_PROGRAM "")
set(DE4_KIT_PROGRAM_TARGET "")
if(TARGET de4)
  set(DE4_KIT_PROGRAM $<TARGET_FILE:de4>)
  set(DE4_KIT_PROGRAM_TARGET de4)
endif()
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/kit/LICENSE.txt
               @ONLY NEWLINE_STYLE CRLF)

add_custom_command(OUTPUT ${DE4_KIT_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${DE4_KIT_DIR}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DE4_KIT_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy
          $<TARGET_FILE:de4filter> $<TARGET_LINKER_FILE:de4filter> ${DE4_KIT_PROGRAM}
          ${PROJECT_SOURCE_DIR}/filter/platform/de4filter.def
          ${PROJECT_SOURCE_DIR}/include/de4filter.h
          ${PROJECT_BINARY_DIR}/kit/README.txt
          ${PROJECT_BINARY_DIR}/kit/LICENSE.txt
          ${DE4_KIT_DIR}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${DE4_KIT_ZIP}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${DE4_KIT_ZIP} --format=zip ${DE4_KIT_NAME}
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/kit
  DEPENDS de4filter ${DE4_KIT_PROGRAM_TARGET}
          ${PROJECT_SOURCE_DIR}/filter/platform/de4filter.def
          ${PROJECT_SOURCE_DIR}/include/de4filter.h
          ${PROJECT_BINARY_DIR}/kit/README.txt
          ${PROJECT_BINARY_DIR}/kit/LICENSE.txt
  COMMENT "Packing ${DE4_KIT_NAME}.zip"
  VERBATIM)
add_custom_target(windows_kit ALL DEPENDS ${DE4_KIT_ZIP})
