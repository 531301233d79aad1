# Installing Flotsim as a desktop program, and its Debian package.
#
# Layout under the prefix (every destination is relative, so `cmake --install
# --prefix` moves the whole installation):
#   bin/flotsim                         launcher: enters the data folder, starts the program
#   libexec/flotsim/flotsim             the program itself
#   share/flotsim/ship.png              the start-up ship
#   share/flotsim/data/materials.json   the material catalogue
#   share/flotsim/data/ships/*.png      the sample ships
#   share/applications/, share/metainfo/, share/icons/hicolor/
#   share/man/man6/flotsim.6.gz         the manual page
#   share/doc/flotsim/                  copyright and changelog
#
# The program reads data/materials.json and ship.png from its working folder;
# the launcher makes share/flotsim that folder, wherever it is started from.
include(GNUInstallDirs)

set(FLOTSIM_APP_ID io.github.flotsim.Flotsim)
set(flotsim_data_dest ${CMAKE_INSTALL_DATADIR}/flotsim)
set(flotsim_program_dest ${CMAKE_INSTALL_LIBEXECDIR}/flotsim)

install(TARGETS flotsim RUNTIME DESTINATION ${flotsim_program_dest})

# The launcher finds both folders relative to its own, so it needs no
# absolute path and survives a moved prefix.
file(RELATIVE_PATH flotsim_bin_to_data ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/flotsim)
file(RELATIVE_PATH flotsim_bin_to_program ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_LIBEXECDIR}/flotsim/flotsim)
configure_file(${CMAKE_CURRENT_LIST_DIR}/flotsim.sh.in ${PROJECT_BINARY_DIR}/packaging/flotsim @ONLY)
install(PROGRAMS ${PROJECT_BINARY_DIR}/packaging/flotsim DESTINATION ${CMAKE_INSTALL_BINDIR})

# The data folder mirrors the folder the build prepares beside the binary.
install(FILES ${PROJECT_SOURCE_DIR}/data/ship.png DESTINATION ${flotsim_data_dest})
install(FILES ${PROJECT_SOURCE_DIR}/data/materials.json DESTINATION ${flotsim_data_dest}/data)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ships DESTINATION ${flotsim_data_dest}/data
        FILES_MATCHING PATTERN "*.png")

install(FILES ${CMAKE_CURRENT_LIST_DIR}/${FLOTSIM_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/${FLOTSIM_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# packaging/make-icons.py paints the icons in the hicolor layout.
install(DIRECTORY ${CMAKE_CURRENT_LIST_DIR}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor
        FILES_MATCHING PATTERN "${FLOTSIM_APP_ID}.png")

# The manual page and the changelog, compressed without a time stamp as
# Debian wants them; the copyright file in Debian's machine-readable format,
# its licence text taken from LICENSE.
configure_file(${CMAKE_CURRENT_LIST_DIR}/flotsim.6.in ${PROJECT_BINARY_DIR}/packaging/flotsim.6 @ONLY)
set(flotsim_compressed)
foreach(source ${PROJECT_BINARY_DIR}/packaging/flotsim.6 ${CMAKE_CURRENT_LIST_DIR}/changelog)
    get_filename_component(name ${source} NAME)
    set(compressed ${PROJECT_BINARY_DIR}/packaging/${name}.gz)
    add_custom_command(OUTPUT ${compressed}
        COMMAND ${CMAKE_COMMAND} -DINPUT=${source} -DOUTPUT=${compressed} -P ${CMAKE_CURRENT_LIST_DIR}/gzip-file.cmake
        DEPENDS ${source} ${CMAKE_CURRENT_LIST_DIR}/gzip-file.cmake
        COMMENT "Compressing ${name}"
        VERBATIM)
    list(APPEND flotsim_compressed ${compressed})
endforeach()
add_custom_target(flotsim_documents ALL DEPENDS ${flotsim_compressed})

file(READ ${PROJECT_SOURCE_DIR}/LICENSE flotsim_license)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" flotsim_license_holder "${flotsim_license}")
set(flotsim_license_holder ${CMAKE_MATCH_1})
string(FIND "${flotsim_license}" "Permission" flotsim_license_start)
string(SUBSTRING "${flotsim_license}" ${flotsim_license_start} -1 flotsim_license_text)
string(STRIP "${flotsim_license_text}" flotsim_license_text)
string(REPLACE "\n\n" "\n.\n" flotsim_license_text "${flotsim_license_text}")
string(REPLACE "\n" "\n " flotsim_license_text " ${flotsim_license_text}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${PROJECT_BINARY_DIR}/packaging/copyright @ONLY)

install(FILES ${PROJECT_BINARY_DIR}/packaging/flotsim.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# `cpack -G DEB` in the build folder makes flotsim_<version>_<arch>.deb. Its
# dependencies come from dpkg-shlibdeps reading the binary (dpkg-dev).
if(PROJECT_IS_TOP_LEVEL)
    set(CPACK_GENERATOR DEB)
    set(CPACK_PACKAGE_NAME flotsim)
    set(CPACK_PACKAGE_VENDOR "The Flotsim developers")
    set(CPACK_PACKAGE_CONTACT "The Flotsim developers <flotsim@users.noreply.github.com>")
    set(CPACK_PACKAGE_HOMEPAGE_URL https://github.com/flotsim/flotsim)
    set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "two-dimensional ship physics sandbox")
    # Debian shows the long description as written: lines short enough for a terminal.
    string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
        "Flotsim turns a PNG picture of a ship into mass points joined by springs"
        "and lets it float on a wavy sea. The ship bends, breaks where it is"
        "overstretched, takes in water through its leaks and sinks. Smash or drag"
        "it, load other ships and tune the world while it runs.")
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_STRIP_FILES ON)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION games)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    # Debian puts the commands of games in /usr/games.
    set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/move-games.cmake)
    include(CPack)
endif()
