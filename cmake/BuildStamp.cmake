# The build's date and time for the information items 8 and 9, in the form
# "Jun 30 1998" and "11:52:23".  CMake's TIMESTAMP honours
# SOURCE_DATE_EPOCH, so a reproducible build gets a fixed stamp.
string(TIMESTAMP _month "%b" UTC)
string(TIMESTAMP _day "%d" UTC)
string(TIMESTAMP _year "%Y" UTC)
string(TIMESTAMP DE4_BUILD_TIME "%H:%M:%S" UTC)
string(REGEX REPLACE "^0" " " _day "${_day}")
set(DE4_BUILD_DATE "${_month} ${_day} ${_year}")
set(DE4_BUILD_STAMP_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_stamp.h.in
               ${DE4_BUILD_STAMP_DIR}/build_stamp.h @ONLY)
add_custom_target(de4_build_stamp)
