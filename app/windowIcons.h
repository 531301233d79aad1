#pragma once
// The application icon in every size it is drawn for: the PNG files of
// packaging/icons, built into the program so that its windows show the icon
// wherever it runs from.

#include <cstddef>

struct embeddedPicture
{
    const unsigned char* bytes;
    std::size_t size;
};

extern const embeddedPicture WINDOW_ICONS[];
extern const std::size_t WINDOW_ICON_COUNT;
