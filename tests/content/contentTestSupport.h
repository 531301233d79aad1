#pragma once
// Helpers for the content tests: captured standard output, a scratch folder
// that becomes the working folder, and small pictures written on the spot.

#include "sim/material.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>
#include <wx/colour.h>
#include <wx/image.h>

// Collects what is written to std::cout while it lives.
class capturedOutput
{
public:
    capturedOutput() : previous(std::cout.rdbuf(text.rdbuf())) {}
    ~capturedOutput() { std::cout.rdbuf(previous); }
    std::string str() const { return text.str(); }

private:
    std::ostringstream text;
    std::streambuf* previous;
};

// A fresh folder that is the working folder for the test's lifetime.
class scratchFolder
{
public:
    scratchFolder() : previous(std::filesystem::current_path())
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "flotsim-content-XXXXXX").string();
        path = mkdtemp(pattern.data());
        std::filesystem::current_path(path);
    }
    ~scratchFolder()
    {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(path);
    }
    void write(const std::string& name, const std::string& content) const
    {
        std::filesystem::create_directories((path / name).parent_path());
        std::ofstream(path / name, std::ios::binary) << content;
    }

    std::filesystem::path path;

private:
    std::filesystem::path previous;
};

inline material* makeMaterial(unsigned char r, unsigned char g, unsigned char b, bool isHull = false)
{
    material* m = new material;
    m->colour = vec3(r / 255.0f, g / 255.0f, b / 255.0f);
    m->isHull = isHull;
    return m;
}

// A picture from rows of text, top row first: each character a colour of
// the legend, any other character white.
inline void writePicture(const std::string& file, const std::vector<std::string>& rows,
                         const std::map<char, wxColour>& legend, wxBitmapType type = wxBITMAP_TYPE_PNG)
{
    const int height = static_cast<int>(rows.size());
    const int width = height ? static_cast<int>(rows[0].size()) : 0;
    wxImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            auto c = legend.find(rows[y][x]);
            const wxColour colour = c == legend.end() ? *wxWHITE : c->second;
            image.SetRGB(x, y, colour.Red(), colour.Green(), colour.Blue());
        }
    ASSERT_TRUE(image.SaveFile(file, type));
}
