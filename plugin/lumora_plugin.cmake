# lumora_add_plugin(name sources...): builds a plug-in library for Lumora as
# name.so (no "lib" prefix; name.dll on Windows) against lumora_plugin.h.
# Its calls into Lumora resolve from the running program when it is loaded.
set(LUMORA_PLUGIN_INCLUDE_DIR ${CMAKE_CURRENT_LIST_DIR}/../include)

function(lumora_add_plugin name)
  add_library(${name} MODULE ${ARGN})
  set_target_properties(${name} PROPERTIES PREFIX "" C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden)
  target_include_directories(${name} PRIVATE ${LUMORA_PLUGIN_INCLUDE_DIR})
endfunction()
