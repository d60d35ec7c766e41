# Run by `cmake --install`: writes de4filter.pc for the prefix that this
# install goes to.  The DE4_PC_* variables come from the install rules.
set(DE4_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
foreach(dir LIBDIR INCLUDEDIR)
  if(NOT IS_ABSOLUTE "${DE4_PC_${dir}}")
    set(DE4_PC_${dir} "\${prefix}/${DE4_PC_${dir}}")
  endif()
endforeach()
configure_file("${DE4_PC_TEMPLATE}" "${DE4_PC_OUTPUT}" @ONLY)
