# Warnings are errors everywhere.
function(de4_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
                         -Wshadow -Wconversion -Wsign-conversion
                         -Wno-error=deprecated-declarations)
endfunction()
