# Compresses a file the way Debian packages want their manual pages and
# changelogs: best compression, no name or time stamp in the header, so the
# same input always gives the same bytes.
#   cmake -DINPUT=file -DOUTPUT=file.gz -P gzip-file.cmake
execute_process(COMMAND gzip -9 --no-name --stdout ${INPUT} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${INPUT}: ${status}")
endif()
