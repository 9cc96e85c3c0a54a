# Installs BUILD_DIR into PREFIX afresh, then runs each installed program's --help.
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
file(REMOVE_RECURSE ${PREFIX})
