# Gathers the seed inputs of the fuzz targets into SEEDS_DIR/catalogue and
# SEEDS_DIR/picture: the project's own data, the committed regression inputs
# and, when the shared corpus folder is there, its JSON documents and PNG
# pictures. Run at build time with cmake -P; a missing corpus folder only
# means fewer seeds.
foreach(var SOURCE_DIR CORPUS_DIR SEEDS_DIR)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "seedCorpus.cmake needs -D${var}=...")
    endif()
endforeach()

file(REMOVE_RECURSE "${SEEDS_DIR}/catalogue" "${SEEDS_DIR}/picture")
file(MAKE_DIRECTORY "${SEEDS_DIR}/catalogue" "${SEEDS_DIR}/picture")

file(GLOB catalogueSeeds "${SOURCE_DIR}/data/*.json" "${SOURCE_DIR}/tests/fuzz/regressions/catalogue/*")
file(GLOB pictureSeeds "${SOURCE_DIR}/data/*.png" "${SOURCE_DIR}/data/ships/*.png"
                       "${SOURCE_DIR}/tests/fuzz/regressions/picture/*")
if(IS_DIRECTORY "${CORPUS_DIR}")
    file(GLOB corpusJson "${CORPUS_DIR}/json-test-suite/test_parsing/*.json")
    file(GLOB corpusPng "${CORPUS_DIR}/pngsuite/png/*.png")
    list(APPEND catalogueSeeds ${corpusJson})
    list(APPEND pictureSeeds ${corpusPng})
else()
    message(STATUS "no shared corpus at ${CORPUS_DIR}; seeding from the project's data only")
endif()
list(FILTER catalogueSeeds EXCLUDE REGEX "/README[^/]*$")
list(FILTER pictureSeeds EXCLUDE REGEX "/README[^/]*$")
file(COPY ${catalogueSeeds} DESTINATION "${SEEDS_DIR}/catalogue")
file(COPY ${pictureSeeds} DESTINATION "${SEEDS_DIR}/picture")
list(LENGTH catalogueSeeds catalogueCount)
list(LENGTH pictureSeeds pictureCount)
message(STATUS "fuzz seeds: ${catalogueCount} catalogues, ${pictureCount} pictures")
