# Cross-building the 32-bit Windows module with mingw-w64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(DE4_MINGW_PREFIX i686-w64-mingw32)
# The posix thread model: GCC's win32 one has no std::thread or std::mutex.
set(CMAKE_C_COMPILER ${DE4_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DE4_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${DE4_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${DE4_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs built with it run under wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
