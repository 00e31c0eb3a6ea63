# SPDX-FileCopyrightText: 2026 Norvalex
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks of the desktop entry and the AppStream metainfo with the freedesktop validators.
#
# Included from the tests' CMakeLists.txt, this file adds the tests `desktop-file-validate` and
# `appstream-validate`. Each test runs this same file again as a script (cmake -P), which runs the
# validator, so that a validator that is not installed makes its test fail with a clear message
# instead of being skipped.

if(CMAKE_SCRIPT_MODE_FILE)
    if(NOT VALIDATOR OR NOT EXISTS "${VALIDATOR}")
        message(FATAL_ERROR "${NAME} is not installed (Debian package ${PACKAGE}); cannot check ${FILE}")
    endif()
    execute_process(COMMAND ${VALIDATOR} ${ARGS} ${FILE} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${NAME} rejects ${FILE} (exit status ${status})")
    endif()
    return()
endif()

find_program(DESKTOP_FILE_VALIDATE_EXECUTABLE desktop-file-validate)
find_program(APPSTREAMCLI_EXECUTABLE appstreamcli)

add_test(NAME desktop-file-validate
         COMMAND ${CMAKE_COMMAND}
                 -DNAME=desktop-file-validate
                 -DPACKAGE=desktop-file-utils
                 -DVALIDATOR=${DESKTOP_FILE_VALIDATE_EXECUTABLE}
                 -DFILE=${CMAKE_CURRENT_LIST_DIR}/es.norvalex.Sabelot.desktop
                 -P ${CMAKE_CURRENT_LIST_FILE})
# --strict: anything above a pedantic hint (errors, warnings and infos) fails the check.
add_test(NAME appstream-validate
         COMMAND ${CMAKE_COMMAND}
                 -DNAME=appstreamcli
                 -DPACKAGE=appstream
                 -DVALIDATOR=${APPSTREAMCLI_EXECUTABLE}
                 "-DARGS=validate;--no-net;--strict;--explain"
                 -DFILE=${PROJECT_BINARY_DIR}/resources/es.norvalex.Sabelot.metainfo.xml
                 -P ${CMAKE_CURRENT_LIST_FILE})
set_tests_properties(desktop-file-validate appstream-validate PROPERTIES LABELS desktop)
