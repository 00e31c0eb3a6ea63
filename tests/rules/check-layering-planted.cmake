# SPDX-FileCopyrightText: 2026 Norvalex
# SPDX-License-Identifier: GPL-3.0-or-later
# The layering check itself, checked: a source of the store that takes in a data-aware control
# is planted among the build's compile commands, and the check must name it.
#
#   cmake -DBUILD_DIR=<build folder> -DSOURCE_DIR=<source folder> -P check-layering-planted.cmake
if(NOT BUILD_DIR OR NOT SOURCE_DIR)
    message(FATAL_ERROR "usage: cmake -DBUILD_DIR=... -DSOURCE_DIR=... -P check-layering-planted.cmake")
endif()
file(READ ${BUILD_DIR}/compile_commands.json json)
string(JSON count LENGTH "${json}")
math(EXPR last "${count} - 1")
set(entry "")
foreach(i RANGE ${last})
    string(JSON command GET "${json}" ${i} command)
    if(command MATCHES "/sabelot_store\\.dir/")
        string(JSON entry GET "${json}" ${i})
        string(JSON file GET "${json}" ${i} file)
        break()
    endif()
endforeach()
if(NOT entry)
    message(FATAL_ERROR "no source of the store in ${BUILD_DIR}/compile_commands.json")
endif()

set(planted_dir ${BUILD_DIR}/layering-planted)
file(MAKE_DIRECTORY ${planted_dir})
set(planted ${planted_dir}/planted.cpp)
file(WRITE ${planted} "#include \"widgets/data/LinkFollower.h\"\n")
string(REPLACE "${file}" "${planted}" command "${command}")
string(JSON entry SET "${entry}" command "\"${command}\"")
string(JSON entry SET "${entry}" file "\"${planted}\"")
file(WRITE ${planted_dir}/compile_commands.json "[${entry}]")

execute_process(COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${planted_dir} -DSOURCE_DIR=${SOURCE_DIR}
    -P ${CMAKE_CURRENT_LIST_DIR}/check-layering.cmake
    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
if(status EQUAL 0)
    message(FATAL_ERROR "the layering check passed a store source that takes in a window:\n${output}")
endif()
if(NOT output MATCHES "planted\\.cpp: takes in widgets/data/LinkFollower\\.h")
    message(FATAL_ERROR "the layering check failed, but not on the planted include:\n${output}")
endif()
message(STATUS "the layering check refuses a planted include of widgets/data/LinkFollower.h")
