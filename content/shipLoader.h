#pragma once
// Ship pictures: a PNG picture becomes one ship. Every pixel whose colour is
// exactly a material's colour becomes a point of that material, one world
// unit per pixel, the picture centred on x = 0 with its bottom row at y = 0;
// neighbouring points (eight-neighbourhood) are joined by springs and covered
// by drawing triangles.

#include "sim/vec.h"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

class material;
class ship;
class world;

// Pictures declaring more pixels than this are refused before they are
// decoded: a fully painted picture costs about a kilobyte per pixel once
// built, so this bounds a ship to a few gigabytes at worst.
constexpr std::uint64_t MAX_SHIP_PIXELS = 4096ull * 1024;

// A ship picture read into memory: red, green and blue bytes per pixel, rows
// from the top, as the file holds them; transparency is dropped.
struct shipPicture
{
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb; // width * height * 3 bytes
};

// Which material each pixel colour is: the exact colour, later materials
// replacing earlier ones of the same colour. Each distinct byte triple of
// a picture is looked up once.
class colourMatcher
{
public:
    explicit colourMatcher(const std::vector<material*>& materials);
    material* find(unsigned char r, unsigned char g, unsigned char b); // nullptr: no material

private:
    std::map<vec3, material*> byColour;
    std::unordered_map<std::uint32_t, material*> byBytes;
};

// Reads the PNG picture at path, the path's bytes given to the system as
// they are. A file that cannot be opened, is not a readable PNG picture or
// is too large prints one "Error: ..." line naming the file and gives false,
// leaving picture as it was.
bool readShipPicture(const std::string& path, shipPicture& picture);

// Adds one ship built from the picture to the world and prints
// "Loaded ship "path": P points, S springs.". Later materials win when two
// share a colour.
ship* buildShip(world& w, const std::vector<material*>& materials, const shipPicture& picture,
                const std::string& path);

// Reads the picture and adds its ship to the world. A picture that cannot be
// read prints its error line and still adds a ship, without points, with its
// "Loaded ship" line.
ship* loadShipPicture(world& w, const std::vector<material*>& materials, const std::string& path);
