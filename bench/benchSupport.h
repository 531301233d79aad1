#pragma once
// What the benchmark programs share: timing, medians and solid test ships.

#include "sim/material.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>
#include <wx/image.h>

using benchClock = std::chrono::steady_clock;

inline double millisecondsSince(benchClock::time_point start)
{
    return std::chrono::duration<double, std::milli>(benchClock::now() - start).count();
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The one material of the solid test ships: mid grey.
inline material solidMaterial()
{
    material grey;
    grey.name = "Grey";
    grey.colour = vec3(0x80 / 255.0f, 0x80 / 255.0f, 0x80 / 255.0f);
    return grey;
}

// A solid rectangle of that material, as a picture on disk.
inline std::string writeSolidPicture(const std::filesystem::path& folder, int width, int height)
{
    wxImage image(width, height);
    unsigned char* rgb = image.GetData();
    std::fill(rgb, rgb + static_cast<std::size_t>(width) * height * 3, 0x80);
    const std::string path =
        (folder / ("solid-" + std::to_string(width) + "x" + std::to_string(height) + ".png")).string();
    image.SaveFile(wxString(path.c_str(), *wxConvCurrent), wxBITMAP_TYPE_PNG);
    return path;
}
