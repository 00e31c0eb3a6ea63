# SPDX-FileCopyrightText: 2026 Norvalex
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package: `cpack -G DEB` in a build folder (scripts/package.sh does it) makes
# sabelot_<version>-1_amd64.deb, installed under /usr. The libraries the program links come from
# dpkg-shlibdeps; what it loads by name at run time is listed here: the SQL drivers, psqlODBC
# for a shared server, the SVG plugins, Qt's Spanish translation and the fonts.

set(SABELOT_DEBIAN_REVISION 1)
set(SABELOT_MAINTAINER "Norvalex <sabelot@norvalex.es>")

# The release date as the changelog writes it: "Fri, 18 Dec 2026 12:00:00 +0000".
string(REGEX MATCH "^([0-9]+)-([0-9]+)-([0-9]+)$" date_parts ${SABELOT_RELEASE_DATE})
if(NOT date_parts)
    message(FATAL_ERROR "SABELOT_RELEASE_DATE is not YYYY-MM-DD: ${SABELOT_RELEASE_DATE}")
endif()
math(EXPR release_year "${CMAKE_MATCH_1}")
math(EXPR release_month "${CMAKE_MATCH_2}")
math(EXPR release_day "${CMAKE_MATCH_3}")
# The day of the week by Sakamoto's method (0 is Sunday).
set(month_offsets 0 3 2 5 0 3 5 1 4 6 2 4)
math(EXPR month_index "${release_month} - 1")
list(GET month_offsets ${month_index} month_offset)
set(weekday_year ${release_year})
if(release_month LESS 3)
    math(EXPR weekday_year "${release_year} - 1")
endif()
math(EXPR weekday "(${weekday_year} + ${weekday_year} / 4 - ${weekday_year} / 100 + ${weekday_year} / 400 + ${month_offset} + ${release_day}) % 7")
set(weekdays Sun Mon Tue Wed Thu Fri Sat)
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(GET weekdays ${weekday} weekday_name)
list(GET months ${month_index} month_name)
set(SABELOT_RELEASE_DATE_RFC2822
    "${weekday_name}, ${release_day} ${month_name} ${release_year} 12:00:00 +0000")

# The Debian changelog, the copyright file, the manual page, and the guide's entry in the
# system's documentation list (doc-base, which names the guide where the package puts it).
# Compressed without a time stamp, so that the same sources make the same package.
set(SABELOT_GUIDE_PATH /usr/${CMAKE_INSTALL_DOCDIR}/guia.html)
function(sabelot_debian_file template output)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/${template} ${PROJECT_BINARY_DIR}/debian/${output} @ONLY)
endfunction()
function(sabelot_gzip file)
    execute_process(COMMAND gzip -9 -n -c ${PROJECT_BINARY_DIR}/debian/${file}
        OUTPUT_FILE ${PROJECT_BINARY_DIR}/debian/${file}.gz RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "gzip could not compress ${file}: ${status}")
    endif()
endfunction()
sabelot_debian_file(changelog.in changelog.Debian)
sabelot_gzip(changelog.Debian)
sabelot_debian_file(sabelot.1.in sabelot.1)
sabelot_gzip(sabelot.1)
sabelot_debian_file(copyright.in copyright)
sabelot_debian_file(sabelot.guia.in sabelot.guia)
install(FILES ${PROJECT_BINARY_DIR}/debian/copyright
    ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_BINARY_DIR}/debian/sabelot.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_BINARY_DIR}/debian/sabelot.guia DESTINATION ${CMAKE_INSTALL_DATADIR}/doc-base)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sabelot)
set(CPACK_PACKAGE_VENDOR Norvalex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${SABELOT_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "quiz game for a group of players sharing one computer")
set(CPACK_PACKAGE_DESCRIPTION "\
Players take turns answering questions with three options, chosen from\n\
one of eleven groups: a right answer scores ten points and keeps the\n\
turn, a wrong one passes the same question to the next player. Scores\n\
add up from one game to the next. Sabelot also keeps the catalogue of\n\
topics and questions, and comes with 150 questions to start with.\n\
The interface and the guide (F1) are in Spanish.\n\
\n\
Everything is stored in an SQLite file of one's own, or on a PostgreSQL\n\
server reached through ODBC that several computers share.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${SABELOT_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${SABELOT_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PROJECT_HOMEPAGE_URL})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, libqt6sql6-odbc, libqt6sql6-psql, unixodbc, odbc-postgresql, libqt6svg6, qt6-image-formats-plugins, qt6-translations-l10n, fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "sqlite3")
# Files and folders as Debian's tools make them: 0644 and 0755, owned by root.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
