#include "content/shipLoader.h"

#include "sim/material.h"
#include "sim/world.h"

#include <array>
#include <cstddef>
#include <fstream>
#include <iostream>
#include <map>
#include <unordered_map>
#include <wx/image.h>
#include <wx/log.h>

namespace
{
constexpr float COLOUR_BYTE_SCALE = 255; // the same rule turns catalogue colours into components

// Neighbours in grid coordinates (y up): right, lower right, below, lower
// left, left. Springs go to the first four; triangles use consecutive pairs.
// Over all points this joins every pair of eight-neighbourhood neighbours once.
constexpr std::array<int, 5> NEIGHBOUR_DX = {1, 1, 0, -1, -1};
constexpr std::array<int, 5> NEIGHBOUR_DY = {0, -1, -1, -1, 0};

constexpr unsigned char PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

enum class pictureHeader
{
    fits,
    tooLarge,
    notPng,
};

std::uint32_t bigEndian32(const unsigned char* bytes)
{
    return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8) |
           std::uint32_t(bytes[3]);
}

// The picture's size from the header chunk that opens every PNG file, so
// that a small file declaring an enormous picture is refused before the
// decoder reserves memory for it.
pictureHeader readPictureHeader(const std::string& path, std::uint64_t& pixels)
{
    std::ifstream file(path, std::ios::binary);
    unsigned char head[24] = {};
    if (!file.read(reinterpret_cast<char*>(head), sizeof head))
        return pictureHeader::notPng;
    for (std::size_t i = 0; i < sizeof PNG_SIGNATURE; ++i)
        if (head[i] != PNG_SIGNATURE[i])
            return pictureHeader::notPng;
    if (head[12] != 'I' || head[13] != 'H' || head[14] != 'D' || head[15] != 'R')
        return pictureHeader::notPng;
    pixels = std::uint64_t(bigEndian32(head + 16)) * bigEndian32(head + 20);
    return pixels > MAX_SHIP_PIXELS ? pictureHeader::tooLarge : pictureHeader::fits;
}

// Reads the picture into image, or says on standard output why not.
bool readPicture(const std::string& path, wxImage& image)
{
    std::uint64_t pixels = 0;
    switch (readPictureHeader(path, pixels))
    {
    case pictureHeader::notPng:
        std::cout << "Error: could not read ship picture \"" << path << "\": not a PNG picture\n";
        return false;
    case pictureHeader::tooLarge:
        std::cout << "Error: ship picture \"" << path << "\" has " << pixels << " pixels, more than the limit of "
                  << MAX_SHIP_PIXELS << "; not loaded\n";
        return false;
    case pictureHeader::fits:
        break;
    }
    // The toolkit would report a broken file in a dialog; the line below says
    // it instead.
    wxLogNull quiet;
    if (!image.LoadFile(wxString(path.c_str(), *wxConvCurrent), wxBITMAP_TYPE_PNG, -1) || !image.IsOk())
    {
        std::cout << "Error: could not read ship picture \"" << path << "\": damaged or unsupported PNG\n";
        return false;
    }
    return true;
}

// Which material each pixel colour is: the exact colour, later materials
// replacing earlier ones of the same colour. Each distinct byte triple of
// the picture is looked up once.
class colourMatcher
{
public:
    explicit colourMatcher(const std::vector<material*>& materials)
    {
        for (material* m : materials)
            byColour[m->colour] = m;
    }

    material* find(unsigned char r, unsigned char g, unsigned char b)
    {
        const std::uint32_t key = (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | b;
        auto cached = byBytes.find(key);
        if (cached != byBytes.end())
            return cached->second;
        const vec3 colour(r / COLOUR_BYTE_SCALE, g / COLOUR_BYTE_SCALE, b / COLOUR_BYTE_SCALE);
        auto found = byColour.find(colour);
        material* m = found == byColour.end() ? nullptr : found->second;
        byBytes.emplace(key, m);
        return m;
    }

private:
    std::map<vec3, material*> byColour;
    std::unordered_map<std::uint32_t, material*> byBytes;
};

// The points of the picture by grid cell, x from the left, y from the bottom
// row up; cells outside the picture read as empty.
class pixelGrid
{
public:
    pixelGrid(int width, int height)
        : width(width), height(height), cells(static_cast<std::size_t>(width) * height, nullptr)
    {
    }
    point* at(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return nullptr;
        return cells[index(x, y)];
    }
    void set(int x, int y, point* p) { cells[index(x, y)] = p; }

    const int width;
    const int height;

private:
    std::size_t index(int x, int y) const { return static_cast<std::size_t>(x) * height + y; }
    std::vector<point*> cells;
};

// One point per matching pixel, column by column from the left, each column
// from the bottom row up; hull points get no buoyancy of their own.
std::size_t makePoints(const wxImage& image, const std::vector<material*>& materials, ship& s, pixelGrid& grid)
{
    colourMatcher matcher(materials);
    const unsigned char* rgb = image.GetData();
    std::size_t count = 0;
    for (int x = 0; x < grid.width; ++x)
    {
        for (int y = 0; y < grid.height; ++y)
        {
            const int row = grid.height - 1 - y; // pictures count rows from the top
            const unsigned char* pixel = rgb + (static_cast<std::size_t>(row) * grid.width + x) * 3;
            material* m = matcher.find(pixel[0], pixel[1], pixel[2]);
            if (!m)
                continue;
            const vec2 position(static_cast<float>(x - grid.width / 2), static_cast<float>(y));
            point* p = new point(s.parent, position, m, m->isHull ? 0.0 : 1.0);
            grid.set(x, y, p);
            s.points.insert(p);
            ++count;
        }
    }
    return count;
}

// A non-hull point with an empty side (left, right, above or below) is on
// the ship's outline and lets sea water in.
bool onOutline(const pixelGrid& grid, int x, int y)
{
    return !grid.at(x + 1, y) || !grid.at(x, y + 1) || !grid.at(x - 1, y) || !grid.at(x, y - 1);
}

// Springs to the right, lower right, lower and lower left neighbours, with
// their water links, outline leaks and triangles. A spring between hull and
// non-hull takes the non-hull material, so the softer side decides breaking;
// water passes along every spring with a non-hull end.
std::size_t makeSprings(ship& s, const pixelGrid& grid)
{
    std::size_t count = 0;
    for (int x = 0; x < grid.width; ++x)
    {
        for (int y = 0; y < grid.height; ++y)
        {
            point* p = grid.at(x, y);
            if (!p)
                continue;
            for (std::size_t i = 0; i < 4; ++i)
            {
                point* n = grid.at(x + NEIGHBOUR_DX[i], y + NEIGHBOUR_DY[i]);
                if (!n)
                    continue;
                point* m = grid.at(x + NEIGHBOUR_DX[i + 1], y + NEIGHBOUR_DY[i + 1]);
                material* springMaterial = n->mat->isHull ? p->mat : n->mat;
                s.springs.insert(new spring(s.parent, p, n, springMaterial, -1));
                if (!(p->mat->isHull && n->mat->isHull))
                {
                    s.waterLinks[p].insert(n);
                    s.waterLinks[n].insert(p);
                }
                if (!p->mat->isHull && onOutline(grid, x, y))
                    p->leaking = true;
                if (m)
                    s.triangles.insert(new triangle(&s, p, n, m));
                ++count;
            }
        }
    }
    return count;
}
} // namespace

ship* loadShipPicture(world& w, const std::vector<material*>& materials, const std::string& path)
{
    wxImage image;
    const bool readable = readPicture(path, image);
    ship* s = new ship(&w);
    std::size_t points = 0;
    std::size_t springs = 0;
    if (readable)
    {
        pixelGrid grid(image.GetWidth(), image.GetHeight());
        points = makePoints(image, materials, *s, grid);
        springs = makeSprings(*s, grid);
        s->shrinkToFit();
    }
    std::cout << "Loaded ship \"" << path << "\": " << points << " points, " << springs << " springs.\n";
    return s;
}
