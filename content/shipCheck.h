#pragma once
// The ship check: what a ship picture will do on the sea, worked out from the
// picture and the catalogue before a single step is taken. It tells a painter
// why a ship will sink or flood (warnings) and what tends to make ships sag,
// wobble or fall apart (hints).
//
// Lift follows the sea's rule: only a dry non-hull point is lifted, by
// Buoyancy times its mass while it is under water; a hull point and an empty
// pixel give nothing. A ship upright on still water therefore settles where
// Buoyancy times the non-hull mass below the waterline equals its whole mass.
// Each row of points counts as a slab one unit deep centred on the row, so the
// draft falls between rows where the balance does.

#include <cstddef>
#include <string>
#include <vector>

class material;
struct shipPicture;

// A pixel of the picture: x from the left, y from the top, both from 0, as
// paint programs count.
struct picturePixel
{
    int x = -1;
    int y = -1;
};

struct materialCount
{
    const material* mat = nullptr;
    std::size_t points = 0;
};

// Pixels of one colour that is no material's but lies within a few steps of
// one: most likely meant as that material.
struct nearMissColour
{
    unsigned char red = 0, green = 0, blue = 0;
    std::size_t pixels = 0;
    const material* misses = nullptr; // the nearest material
    picturePixel first;               // the first such pixel, row by row from the top
};

enum class shipWarning
{
    noCatalogued, // no pixel has a material's colour: no ship at all
    nearMisses,   // pixels left empty that were likely meant as a material
    sinks,        // Buoyancy times the non-hull mass is less than the whole mass
    leaksBelow,   // non-hull points on the outline under the waterline
    hollow,       // empty spaces enclosed by the ship
};

enum class shipHint
{
    lowFreeboard, // the lowest leak lies within reach of the waves
    massRatio,    // neighbouring regions more than twice each other's mass
    tallBlock,    // a column of one material standing high above the water
    thinParts,    // parts one pixel thick
    pieces,       // points that no spring joins to the rest
};

struct shipCheck
{
    int width = 0;
    int height = 0;
    double buoyancy = 0;   // the world's, at the time of the check
    double waveHeight = 0; // likewise
    std::size_t points = 0;
    std::vector<materialCount> pointsPerMaterial; // catalogue order, those with points
    std::vector<nearMissColour> nearMisses;       // most pixels first

    double mass = 0;        // of all points
    double liftingMass = 0; // of the non-hull points
    bool floats = false;
    double draft = 0;        // floats: from the lowest point down to still water
    double waterlineRow = 0; // floats: the waterline in picture rows from the top

    std::size_t leaks = 0;      // points that let the sea in
    std::size_t leaksBelow = 0; // floats: of them, those under the waterline
    picturePixel lowestLeak;    // the lowest leak (the leftmost of the lowest row)
    double freeboard = 0;       // floats: height of the lowest leak above the waterline

    std::vector<std::size_t> hollowSizes; // pixels in each enclosed space, largest first
    picturePixel firstHollow;             // the first enclosed pixel, row by row from the top

    // Hints: their figures, and which of them apply.
    std::vector<shipHint> hints;
    std::size_t heavyJoins = 0; // springs across a mass ratio above MASS_RATIO_HINT
    picturePixel heavyJoinAt;
    const material* heavySide = nullptr;
    const material* lightSide = nullptr;
    int tallestRows = 0; // rows of one material above the waterline in one column
    picturePixel tallestTop;
    const material* tallestMaterial = nullptr;
    std::size_t thinPoints = 0; // points with no neighbour on both sides, across or up and down
    picturePixel firstThin;
    std::vector<std::size_t> pieceSizes; // points per piece, largest first
};

// Hint thresholds.
constexpr double MASS_RATIO_HINT = 2;      // neighbours heavier than this times each other wobble
constexpr int TALL_BLOCK_ROWS = 12;        // rows of one material above the water that start to shake
constexpr int TALL_BLOCK_WIDTH = 5;        // a block is at least this wide; narrower is a mast or plating
constexpr double DROP_IN_DIP = 3;          // how far a ship dips below its draft as it drops in
constexpr double WAVE_REACH = 0.8;         // the crest height per unit of Wave Height
constexpr int NEAR_MISS_STEPS = 8;         // colour steps per channel that still count as a near miss
constexpr std::size_t NEAR_MISS_SHOWN = 6; // near-miss colours named one by one

// Checks a picture against the catalogue (later materials win a shared
// colour, as in the loader) at the given world settings.
shipCheck checkShip(const shipPicture& picture, const std::vector<material*>& materials, double buoyancy,
                    double waveHeight);

std::vector<shipWarning> warningsOf(const shipCheck& check);

// The whole report, several lines, each ending in a line feed; its last line
// is the summary.
std::string shipReport(const shipCheck& check, const std::string& path);
// One line without a line feed: the file, whether it floats, how many
// warnings and hints.
std::string shipSummary(const shipCheck& check, const std::string& path);
// The line that refuses a picture without any catalogued colour, naming the
// file and its near-miss colours; without a line feed.
std::string noCataloguedColourLine(const shipCheck& check, const std::string& path);
