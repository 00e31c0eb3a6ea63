# SPDX-FileCopyrightText: 2026 Norvalex
# SPDX-License-Identifier: GPL-3.0-or-later
# sabelot_add_test(name SOURCES ... LIBS ... LABELS ... [BOTH_BACKENDS])
# One executable per test class. BOTH_BACKENDS registers it twice: on a fresh SQLite file
# (name.sqlite) and on the PostgreSQL server behind the ODBC data source "sabelot"
# (name.odbc, label pg), which the test command starts.
# SERVER_ONLY registers it on the server alone (name.odbc), for a test that takes a server away
# or cuts its link. WRAPPER runs the test through a command of its own (the test's path comes
# after it, then ARGS).
function(sabelot_add_test name)
    cmake_parse_arguments(T "BOTH_BACKENDS;SERVER_ONLY" "TIMEOUT" "SOURCES;LIBS;LABELS;WRAPPER;ARGS"
        ${ARGN})
    foreach(source ${T_SOURCES})
        if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${source})
            # A test that is named must be there, in every build: none is left out quietly.
            message(FATAL_ERROR "${name}: ${CMAKE_CURRENT_SOURCE_DIR}/${source} does not exist")
        endif()
    endforeach()
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE sabelot_test_support Qt6::Test ${T_LIBS})
    if(TARGET sabelot_resources)
        # Pictures live in an object library, which only the final link takes in.
        target_link_libraries(${name} PRIVATE sabelot_resources)
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    # A settings folder of the test's own: what a test chooses never reaches the user's
    # settings, and the user's choices never change a test.
    set(env "QT_QPA_PLATFORM=offscreen" "LC_ALL=C.UTF-8"
        "XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/${name}.config")
    set(command ${T_WRAPPER} $<TARGET_FILE:${name}> ${T_ARGS})
    if(T_SERVER_ONLY)
        add_test(NAME ${name}.odbc COMMAND ${command})
        set_tests_properties(${name}.odbc PROPERTIES
            ENVIRONMENT "${env};SABELOT_TEST_BACKEND=odbc" LABELS "pg;${T_LABELS}"
            RESOURCE_LOCK pg TIMEOUT ${T_TIMEOUT})
    elseif(T_BOTH_BACKENDS)
        add_test(NAME ${name}.sqlite COMMAND ${command})
        set_tests_properties(${name}.sqlite PROPERTIES
            ENVIRONMENT "${env};SABELOT_TEST_BACKEND=sqlite" LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT})
        add_test(NAME ${name}.odbc COMMAND ${command})
        set_tests_properties(${name}.odbc PROPERTIES
            ENVIRONMENT "${env};SABELOT_TEST_BACKEND=odbc" LABELS "pg;${T_LABELS}"
            RESOURCE_LOCK pg TIMEOUT ${T_TIMEOUT})
    else()
        add_test(NAME ${name} COMMAND ${command})
        set_tests_properties(${name} PROPERTIES
            ENVIRONMENT "${env};SABELOT_TEST_BACKEND=sqlite" LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT})
    endif()
endfunction()
