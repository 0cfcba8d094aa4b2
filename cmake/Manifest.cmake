# Gives a Windows program its application manifest: common controls 6 (visual styles), DPI
# awareness (system-wide: the forms scale their layouts by the DPI of the screen when they are
# made, so Windows must not stretch them), the Windows versions it knows, and the execution level
# it asks for (requireAdministrator for programs that install, asInvoker for the tools).
function(bw_add_manifest target level)
  set(BW_PROGRAM ${target})
  set(BW_EXECUTION_LEVEL ${level})
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}-manifest)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/program.manifest.in ${dir}/${target}.manifest @ONLY)
  file(WRITE ${dir}/${target}.rc.in
    "#include <winuser.h>\nCREATEPROCESS_MANIFEST_RESOURCE_ID RT_MANIFEST \"${target}.manifest\"\n")
  configure_file(${dir}/${target}.rc.in ${dir}/${target}.rc COPYONLY)
  target_sources(${target} PRIVATE ${dir}/${target}.rc)
endfunction()

# Marks a program as one we ship: the tests check that it imports system DLLs only.
function(bw_ship target)
  set_property(GLOBAL APPEND PROPERTY BW_SHIPPED_PROGRAMS ${target})
endfunction()
