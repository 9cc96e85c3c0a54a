# vorn_pic_copies(LIB...): for each static library, LIB_pic, the same sources built as
# position-independent code for a loadable module, linked to the copies of the others named. Their
# symbols are hidden, so calls inside the module stay direct. The programs keep the libraries as
# they are.
function(vorn_pic_copies)
    set(names ${ARGN})
    foreach(lib ${names})
        get_target_property(sources ${lib} SOURCES)
        get_target_property(folder ${lib} SOURCE_DIR)
        list(TRANSFORM sources PREPEND ${folder}/ REGEX "^[^/]")
        add_library(${lib}_pic STATIC ${sources})
        set_target_properties(${lib}_pic PROPERTIES POSITION_INDEPENDENT_CODE ON
            CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
        foreach(property INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS
                INTERFACE_INCLUDE_DIRECTORIES INTERFACE_COMPILE_DEFINITIONS LINK_LIBRARIES
                INTERFACE_LINK_LIBRARIES)
            get_target_property(values ${lib} ${property})
            if(NOT values)
                continue()
            endif()
            set(copied)
            foreach(value ${values})
                foreach(other ${names})
                    if(value STREQUAL other)
                        set(value ${other}_pic)
                    elseif(value STREQUAL "$<LINK_ONLY:${other}>")
                        set(value "$<LINK_ONLY:${other}_pic>")
                    endif()
                endforeach()
                list(APPEND copied "${value}")
            endforeach()
            set_property(TARGET ${lib}_pic PROPERTY ${property} "${copied}")
        endforeach()
    endforeach()
endfunction()
