# Writes a C++ source that holds the application icons' PNG files as bytes,
# so that the program's windows show the icon wherever it runs from, in the
# build tree or installed.
#   cmake -DICON_DIR=packaging/icons -DOUTPUT=windowIcons.cpp -P embed-icons.cmake
# ICON_DIR has the hicolor layout SIZExSIZE/apps/NAME.png.
file(GLOB icons RELATIVE ${ICON_DIR} ${ICON_DIR}/*/apps/*.png)
list(SORT icons COMPARE NATURAL)
set(arrays "")
set(entries "")
set(number 0)
foreach(icon ${icons})
    file(READ ${ICON_DIR}/${icon} hex HEX)
    # 24 bytes a line
    string(LENGTH "${hex}" length)
    set(bytes "")
    foreach(start RANGE 0 ${length} 48)
        string(SUBSTRING "${hex}" ${start} 48 line)
        if(NOT line STREQUAL "")
            string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," line "${line}")
            string(APPEND bytes "    ${line}\n")
        endif()
    endforeach()
    string(APPEND arrays "// ${icon}\nconst unsigned char ICON_${number}[] = {\n${bytes}};\n")
    string(APPEND entries "    {ICON_${number}, sizeof ICON_${number}},\n")
    math(EXPR number "${number} + 1")
endforeach()
file(WRITE ${OUTPUT}.new "// Made by packaging/embed-icons.cmake from packaging/icons; not to be edited.
#include \"app/windowIcons.h\"

namespace
{
${arrays}} // namespace

const embeddedPicture WINDOW_ICONS[] = {
${entries}};
const std::size_t WINDOW_ICON_COUNT = ${number};
")
# Unchanged icons leave the source, and so the program, as they were.
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
