# SPDX-FileCopyrightText: 2026 Norvalex
# SPDX-License-Identifier: GPL-3.0-or-later
# The store and the game logic see no window: no source of theirs is compiled with Qt Widgets
# (which linking Qt6::Widgets would bring), and none includes, directly or through another
# header, a header of Qt Widgets or of widgets/, catalogue/, shell/ or the game's windows.
#
#   cmake -DBUILD_DIR=<build folder> -DSOURCE_DIR=<source folder> -P check-layering.cmake
#
# It reads the build's compile_commands.json and asks the compiler, with each source's own
# command, which headers the source takes in.
if(NOT BUILD_DIR OR NOT SOURCE_DIR)
    message(FATAL_ERROR "usage: cmake -DBUILD_DIR=... -DSOURCE_DIR=... -P check-layering.cmake")
endif()
set(database ${BUILD_DIR}/compile_commands.json)
if(NOT EXISTS ${database})
    message(FATAL_ERROR "${database} is missing: configure with CMAKE_EXPORT_COMPILE_COMMANDS ON")
endif()
file(READ ${database} json)
string(JSON count LENGTH "${json}")
math(EXPR last "${count} - 1")

# The libraries that must stay free of windows, as their objects are named in the build.
set(layered "/sabelot_store\\.dir/|/sabelot_game_logic\\.dir/")
# What they must never see.
string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" source "${SOURCE_DIR}")
set(forbidden
    "/QtWidgets/"
    "^${source}/widgets/"
    "^${source}/catalogue/"
    "^${source}/shell/"
    "^${source}/game/Unidad")

set(checked 0)
set(problems "")
foreach(i RANGE ${last})
    string(JSON command GET "${json}" ${i} command)
    string(JSON directory GET "${json}" ${i} directory)
    string(JSON file GET "${json}" ${i} file)
    separate_arguments(arguments UNIX_COMMAND "${command}")
    list(FIND arguments "-o" at)
    if(at LESS 0)
        continue()
    endif()
    math(EXPR object_at "${at} + 1")
    list(GET arguments ${object_at} object)
    if(NOT object MATCHES "${layered}")
        continue()
    endif()
    math(EXPR checked "${checked} + 1")
    file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
    if(command MATCHES "-DQT_WIDGETS_LIB|/QtWidgets")
        string(APPEND problems "  ${shown}: compiled with Qt Widgets (its library links Qt6::Widgets)\n")
    endif()
    # The same command, asked for the headers instead of an object.
    list(REMOVE_AT arguments ${object_at} ${at})
    list(APPEND arguments -M)
    execute_process(COMMAND ${arguments} WORKING_DIRECTORY ${directory}
        OUTPUT_VARIABLE dependencies ERROR_VARIABLE errors RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        string(APPEND problems "  ${shown}: the compiler could not read it:\n${errors}\n")
        continue()
    endif()
    string(REPLACE "\\\n" " " dependencies "${dependencies}")
    string(REGEX REPLACE "[ \t\n]+" ";" dependencies "${dependencies}")
    foreach(header ${dependencies})
        foreach(pattern ${forbidden})
            if(header MATCHES "${pattern}")
                file(RELATIVE_PATH header_shown ${SOURCE_DIR} ${header})
                string(APPEND problems "  ${shown}: takes in ${header_shown}\n")
            endif()
        endforeach()
    endforeach()
endforeach()

if(checked EQUAL 0)
    message(FATAL_ERROR "no source of the store or the game logic found in ${database}")
endif()
if(problems)
    message(FATAL_ERROR "The store and the game logic must not see a window:\n${problems}"
        "Move what they need into store/ or game/TPartida, or the code that needs a window out of them.")
endif()
message(STATUS "${checked} sources of the store and the game logic checked: no window in sight")
