# Run by CPack on the staged package before it is packed: Debian installs the
# commands of games in /usr/games, not /usr/bin. The launcher finds its
# folders relative to its own, and /usr/games lies as deep as /usr/bin, so it
# moves as it is.
set(staged ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
if(NOT EXISTS ${staged}/bin/flotsim)
    message(FATAL_ERROR "no launcher at ${staged}/bin/flotsim to move")
endif()
file(MAKE_DIRECTORY ${staged}/games)
file(RENAME ${staged}/bin/flotsim ${staged}/games/flotsim)
file(GLOB left ${staged}/bin/*)
if(NOT left)
    file(REMOVE_RECURSE ${staged}/bin)
endif()
