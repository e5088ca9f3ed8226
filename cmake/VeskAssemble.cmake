# vesk_assemble(TARGET OUT_VAR FILE... [OUTPUT_DIRECTORY DIR] [FLAT])
#
# Assembles each SPIR-V assembly FILE (relative to the current source folder) into a binary
# module at build time, with the system's spirv-as, under the target TARGET (built by default).
# Each output keeps the file's relative path with ".spv" for ".spvasm", under DIR (default: the
# current binary folder), or only its name with FLAT, for tests that name their inputs by name
# wherever the source folder keeps them; OUT_VAR receives the list of outputs.
#
# Numeric ids are kept as written (%5 stays id 5), so tests can name ids in expected messages.
# A line "; target-env: ENV" among the file's first lines picks the assembler's target (and so the
# header's version), e.g. "; target-env: spv1.3"; without it the assembler's default applies.
find_program(SPIRV_AS spirv-as REQUIRED)

set(VESK_ASSEMBLE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/assemble.cmake)

function(vesk_assemble target out_var)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "FLAT" "OUTPUT_DIRECTORY" "")
  if(NOT ARG_OUTPUT_DIRECTORY)
    set(ARG_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  set(outputs)
  foreach(file IN LISTS ARG_UNPARSED_ARGUMENTS)
    get_filename_component(source ${file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    file(RELATIVE_PATH relative ${CMAKE_CURRENT_SOURCE_DIR} ${source})
    if(ARG_FLAT)
      get_filename_component(stem ${relative} NAME)
    else()
      set(stem ${relative})
    endif()
    string(REGEX REPLACE "\\.spvasm$" "" stem ${stem})
    set(output ${ARG_OUTPUT_DIRECTORY}/${stem}.spv)
    add_custom_command(
      OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -DSPIRV_AS=${SPIRV_AS} -DINPUT=${source} -DOUTPUT=${output}
              -P ${VESK_ASSEMBLE_SCRIPT}
      DEPENDS ${source} ${VESK_ASSEMBLE_SCRIPT}
      COMMENT "Assembling ${relative}"
      VERBATIM)
    list(APPEND outputs ${output})
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${outputs})
  set(${out_var} ${outputs} PARENT_SCOPE)
endfunction()
