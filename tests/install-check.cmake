# SPDX-FileCopyrightText: 2026 Norvalex
# SPDX-License-Identifier: GPL-3.0-or-later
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
# The server engines' modules, where the program looks for them beside its own folder.
file(GLOB_RECURSE engines ${prefix}/lib*/sabelot_engine_*.so)
list(LENGTH engines found)
if(NOT found EQUAL 2)
    message(FATAL_ERROR "the two server engine modules are not installed: ${engines}")
endif()
foreach(engine ${engines})
    get_filename_component(folder ${engine} DIRECTORY)
    file(RELATIVE_PATH from_program ${prefix}/bin ${folder})
    message(STATUS "installed: ${from_program}/ beside bin/: ${engine}")
endforeach()
