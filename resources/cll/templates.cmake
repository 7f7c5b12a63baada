# Compiles every template source resources/cll/*.json into cll/<name>.cll in the program folder.
# A source that does not load (or whose formulas give #NAME?, #REF! or #CIRC!) fails the build.
# A source named <name>.CLL.json installs as cll/<name>.CLL: the forms that open a template by a
# name in capitals find it under exactly that name.
file(GLOB _qx_cll_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.json)
set(_qx_cll_outputs)
foreach(_src IN LISTS _qx_cll_sources)
  get_filename_component(_name ${_src} NAME_WLE)
  if(_name MATCHES "\\.CLL$")
    set(_out ${QX_DIST_DIR}/cll/${_name})
  else()
    set(_out ${QX_DIST_DIR}/cll/${_name}.cll)
  endif()
  add_custom_command(
    OUTPUT ${_out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QX_DIST_DIR}/cll
    COMMAND qx_cllc ${_src} ${_out}
    DEPENDS qx_cllc ${_src}
    COMMENT "Template cll/${_name}.cll")
  list(APPEND _qx_cll_outputs ${_out})
endforeach()
add_custom_target(qx_templates ALL DEPENDS ${_qx_cll_outputs})
