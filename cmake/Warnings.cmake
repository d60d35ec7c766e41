# The warnings every target of ours is built with.  They are errors only
# where we want them (DE4_WERROR: the dev and release presets, and so CI):
# a user's newer compiler with one new warning still builds a release.
option(DE4_WERROR "Treat compiler warnings as errors" OFF)

function(de4_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
                         -Wshadow -Wconversion -Wsign-conversion)
  if(DE4_WERROR)
    target_compile_options(${target} PRIVATE -Werror -Wno-error=deprecated-declarations)
  endif()
endfunction()
