# Installs the project into a fresh prefix and checks that the program, its desktop entry, its
# icon and its AppStream metainfo land where desktops look for them.
set(prefix ${BUILD_DIR}/install-check)
file(REMOVE_RECURSE ${prefix})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} RESULT_VARIABLE result
    OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(file bin/sabelot share/applications/es.norvalex.Sabelot.desktop
        share/icons/hicolor/scalable/apps/es.norvalex.Sabelot.svg
        share/metainfo/es.norvalex.Sabelot.metainfo.xml)
    if(NOT EXISTS ${prefix}/${file})
        message(FATAL_ERROR "not installed: ${file}")
    endif()
    message(STATUS "installed: ${file}")
endforeach()
