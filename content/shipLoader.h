#pragma once
// Ship pictures: a PNG picture becomes one ship. Every pixel whose colour is
// exactly a material's colour becomes a point of that material, one world
// unit per pixel, the picture centred on x = 0 with its bottom row at y = 0;
// neighbouring points (eight-neighbourhood) are joined by springs and covered
// by drawing triangles.

#include <cstdint>
#include <string>
#include <vector>

class material;
class ship;
class world;

// Pictures declaring more pixels than this are refused before they are
// decoded: a fully painted picture costs about a kilobyte per pixel once
// built, so this bounds a ship to a few gigabytes at worst.
constexpr std::uint64_t MAX_SHIP_PIXELS = 4096ull * 1024;

// Adds one ship built from the picture at path to the world and prints
// "Loaded ship ..." with its point and spring counts. A picture that cannot
// be read, or is too large, prints a line saying so and gives a ship
// without points. Later materials win when two share a colour.
ship* loadShipPicture(world& w, const std::vector<material*>& materials, const std::string& path);
