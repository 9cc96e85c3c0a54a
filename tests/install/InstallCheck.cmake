# Installs BUILD_DIR into PREFIX afresh, then runs each installed program's --help, and the
# installed vorn-demo's import child on MODEL, which loads the converter module where it was
# installed.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
    RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(program vorn-demo vorn-tool)
    if(NOT EXISTS ${PREFIX}/bin/${program})
        message(FATAL_ERROR "${PREFIX}/bin/${program} was not installed")
    endif()
    execute_process(COMMAND ${PREFIX}/bin/${program} --help RESULT_VARIABLE result
        OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT result EQUAL 0 OR NOT out MATCHES "usage: ${program}")
        message(FATAL_ERROR "${PREFIX}/bin/${program} --help: exit ${result}\n${out}${err}")
    endif()
endforeach()
set(converted ${PREFIX}/converted)
file(MAKE_DIRECTORY ${converted})
execute_process(COMMAND ${PREFIX}/bin/vorn-demo --import-child ${MODEL} ${converted} 0
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0 OR NOT EXISTS ${converted}/model.MES)
    message(FATAL_ERROR "the installed vorn-demo did not import ${MODEL}: exit ${result}\n${err}")
endif()
file(REMOVE_RECURSE ${PREFIX})
