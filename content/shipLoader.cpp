#include "content/shipLoader.h"

#include "sim/material.h"
#include "sim/world.h"

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <unordered_map>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/wfstream.h>

namespace
{
constexpr float COLOUR_BYTE_SCALE = 255; // the same rule turns catalogue colours into components

// Neighbours in grid coordinates (y up): right, lower right, below, lower
// left, left. Springs go to the first four; triangles use consecutive pairs.
// Over all points this joins every pair of eight-neighbourhood neighbours once.
constexpr std::array<int, 5> NEIGHBOUR_DX = {1, 1, 0, -1, -1};
constexpr std::array<int, 5> NEIGHBOUR_DY = {0, -1, -1, -1, 0};

constexpr unsigned char PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::uint64_t CHUNK_HEADER_BYTES = 8;        // length, type
constexpr std::uint64_t CHUNK_OVERHEAD = 12;           // length, type, CRC
constexpr std::uint32_t MAX_CHUNK_LENGTH = 0x7FFFFFFF; // the largest length a PNG chunk may declare
constexpr char DAMAGED[] = "damaged or unsupported PNG";

std::uint32_t bigEndian32(const unsigned char* bytes)
{
    return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) |
           (std::uint32_t(bytes[2]) << 8) | std::uint32_t(bytes[3]);
}

struct fileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};

void reportUnreadable(const std::string& path, const std::string& reason)
{
    std::cout << "Error: could not read ship picture \"" << path << "\": " << reason << "\n";
}

// Whether every chunk, up to the end chunk, lies whole within the file's size
// bytes. The decoder takes a chunk's declared length on trust and reads on
// until it is used up, so a small file declaring a huge chunk would have it
// decode far past the end of the file. A file that ends cleanly between two
// chunks passes this walk; the decoder's next read then falls short.
bool chunksWithinFile(std::FILE* file, std::uint64_t size)
{
    std::uint64_t at = sizeof PNG_SIGNATURE;
    while (at < size)
    {
        unsigned char header[CHUNK_HEADER_BYTES];
        if (size - at < CHUNK_OVERHEAD || std::fseek(file, static_cast<long>(at), SEEK_SET) != 0 ||
            std::fread(header, 1, sizeof header, file) != sizeof header)
            return false;
        const std::uint32_t length = bigEndian32(header);
        if (length > MAX_CHUNK_LENGTH || length > size - at - CHUNK_OVERHEAD)
            return false;
        if (std::memcmp(header + 4, "IEND", 4) == 0)
            return true;
        at += CHUNK_OVERHEAD + length;
    }
    return true;
}

// The file as the toolkit's PNG reader sees it. That reader never looks at
// how many bytes a read got, and the stream clears the buffer before it
// reads, so at the end of the file the decoder is handed zero bytes as if
// the file held them, and decodes on. A read the file cannot fill is
// remembered here, and the picture is refused whatever the decoder made of
// it.
class pictureStream : public wxFFileInputStream
{
public:
    explicit pictureStream(std::FILE* file) : wxFFileInputStream(file) {}
    bool readPastTheEnd() const { return pastTheEnd; }

protected:
    std::size_t OnSysRead(void* buffer, std::size_t size) override
    {
        const std::size_t got = wxFFileInputStream::OnSysRead(buffer, size);
        pastTheEnd = pastTheEnd || got < size;
        return got;
    }

private:
    bool pastTheEnd = false;
};

// Reads the picture into image, or says on standard output why not. The
// header chunk that opens every PNG file gives the picture's size, so a
// small file declaring an enormous picture is refused before the decoder
// reserves memory for it.
bool decodePicture(const std::string& path, wxImage& image)
{
    std::unique_ptr<std::FILE, fileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
    {
        std::cout << "Error: could not open ship picture \"" << path << "\": " << std::strerror(errno)
                  << "\n";
        return false;
    }
    unsigned char head[24] = {};
    const std::size_t got = std::fread(head, 1, sizeof head, file.get());
    if (got < sizeof head && std::ferror(file.get()))
    {
        reportUnreadable(path, std::strerror(errno)); // a folder, for one
        return false;
    }
    if (got < sizeof head || std::memcmp(head, PNG_SIGNATURE, sizeof PNG_SIGNATURE) != 0 ||
        std::memcmp(head + 12, "IHDR", 4) != 0)
    {
        reportUnreadable(path, "not a PNG picture");
        return false;
    }
    const std::uint64_t pixels = std::uint64_t(bigEndian32(head + 16)) * bigEndian32(head + 20);
    if (pixels > MAX_SHIP_PIXELS)
    {
        std::cout << "Error: ship picture \"" << path << "\" has " << pixels
                  << " pixels, more than the limit of " << MAX_SHIP_PIXELS << "; not loaded\n";
        return false;
    }
    long size = -1;
    if (std::fseek(file.get(), 0, SEEK_END) != 0 || (size = std::ftell(file.get())) < 0)
    {
        reportUnreadable(path, std::strerror(errno));
        return false;
    }
    if (!chunksWithinFile(file.get(), static_cast<std::uint64_t>(size)))
    {
        reportUnreadable(path, DAMAGED);
        return false;
    }
    // The toolkit reads from the file already open, so no second conversion
    // of the name can miss it; it would report a broken file in a dialog,
    // and the line below says it instead.
    if (std::fseek(file.get(), 0, SEEK_SET) != 0)
    {
        reportUnreadable(path, std::strerror(errno));
        return false;
    }
    pictureStream stream(file.release());
    wxLogNull quiet;
    if (!stream.IsOk() || !image.LoadFile(stream, wxBITMAP_TYPE_PNG, -1) || !image.IsOk() ||
        stream.readPastTheEnd())
    {
        reportUnreadable(path, DAMAGED);
        return false;
    }
    return true;
}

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
std::size_t makePoints(const shipPicture& picture, const std::vector<material*>& materials, ship& s,
                       pixelGrid& grid)
{
    colourMatcher matcher(materials);
    const unsigned char* rgb = picture.rgb.data();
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

colourMatcher::colourMatcher(const std::vector<material*>& materials)
{
    for (material* m : materials)
        byColour[m->colour] = m;
}

material* colourMatcher::find(unsigned char r, unsigned char g, unsigned char b)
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

bool readShipPicture(const std::string& path, shipPicture& picture)
{
    wxImage image;
    if (!decodePicture(path, image))
        return false;
    picture.width = image.GetWidth();
    picture.height = image.GetHeight();
    const unsigned char* rgb = image.GetData();
    picture.rgb.assign(rgb, rgb + static_cast<std::size_t>(picture.width) * picture.height * 3);
    return true;
}

ship* buildShip(world& w, const std::vector<material*>& materials, const shipPicture& picture,
                const std::string& path)
{
    ship* s = new ship(&w);
    pixelGrid grid(picture.width, picture.height);
    const std::size_t points = makePoints(picture, materials, *s, grid);
    const std::size_t springs = makeSprings(*s, grid);
    s->shrinkToFit();
    std::cout << "Loaded ship \"" << path << "\": " << points << " points, " << springs << " springs.\n";
    return s;
}

ship* loadShipPicture(world& w, const std::vector<material*>& materials, const std::string& path)
{
    shipPicture picture;
    readShipPicture(path, picture);
    return buildShip(w, materials, picture, path);
}
