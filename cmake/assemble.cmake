# cmake -DSPIRV_AS=... -DINPUT=file.spvasm -DOUTPUT=file.spv -P assemble.cmake
# Runs the assembler with the target named by a "; target-env: ENV" line near the top of INPUT.
set(kHeaderLinesScanned 20)
file(STRINGS ${INPUT} lines LIMIT_COUNT ${kHeaderLinesScanned})
set(target_env)
foreach(line IN LISTS lines)
  if(line MATCHES "^;[ \t]*target-env:[ \t]*([A-Za-z0-9.]+)")
    set(target_env --target-env ${CMAKE_MATCH_1})
    break()
  endif()
endforeach()
get_filename_component(folder ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${folder})
execute_process(
  COMMAND ${SPIRV_AS} --preserve-numeric-ids ${target_env} -o ${OUTPUT} ${INPUT}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "spirv-as failed on ${INPUT}")
endif()
