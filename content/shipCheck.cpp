#include "content/shipCheck.h"

#include "content/shipLoader.h"
#include "sim/material.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iomanip>
#include <map>
#include <sstream>
#include <unordered_map>

namespace
{
constexpr int COLOUR_BYTE_MAX = 255;

// Picture steps to the neighbours that the loader joins a point to with a
// spring (y down): right, lower right, below, lower left.
constexpr int SPRING_DX[4] = {1, 1, 0, -1};
constexpr int SPRING_DY[4] = {0, 1, 1, 1};
// The four sides, which decide the outline.
constexpr int SIDE_DX[4] = {1, 0, -1, 0};
constexpr int SIDE_DY[4] = {0, -1, 0, 1};

std::uint32_t colourKey(unsigned char r, unsigned char g, unsigned char b)
{
    return (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | b;
}

struct colourBytes
{
    int r, g, b;
};

colourBytes bytesOf(const material* m)
{
    auto byte = [](float c) { return static_cast<int>(std::lround(c * COLOUR_BYTE_MAX)); };
    return {byte(m->colour.x), byte(m->colour.y), byte(m->colour.z)};
}

// The material a colour was most likely meant as: the nearest one within
// NEAR_MISS_STEPS in every channel (by the sum of the steps; the earlier in
// the catalogue on a tie), as the loader would give its exact colour.
class nearMissFinder
{
public:
    nearMissFinder(const std::vector<material*>& materials, colourMatcher& matcher)
    {
        for (material* m : materials)
        {
            const colourBytes c = bytesOf(m);
            if (c.r < 0 || c.r > COLOUR_BYTE_MAX || c.g < 0 || c.g > COLOUR_BYTE_MAX || c.b < 0 ||
                c.b > COLOUR_BYTE_MAX)
                continue;
            material* winner = matcher.find(static_cast<unsigned char>(c.r), static_cast<unsigned char>(c.g),
                                            static_cast<unsigned char>(c.b));
            if (winner)
                candidates.push_back({winner, c});
        }
    }

    const material* find(unsigned char r, unsigned char g, unsigned char b)
    {
        const std::uint32_t key = colourKey(r, g, b);
        auto cached = found.find(key);
        if (cached != found.end())
            return cached->second;
        const material* best = nullptr;
        int bestSteps = 0;
        for (const candidate& c : candidates)
        {
            const int dr = std::abs(c.bytes.r - r), dg = std::abs(c.bytes.g - g),
                      db = std::abs(c.bytes.b - b);
            if (std::max({dr, dg, db}) > NEAR_MISS_STEPS)
                continue;
            if (!best || dr + dg + db < bestSteps)
            {
                best = c.mat;
                bestSteps = dr + dg + db;
            }
        }
        found.emplace(key, best);
        return best;
    }

private:
    struct candidate
    {
        const material* mat;
        colourBytes bytes;
    };
    std::vector<candidate> candidates;
    std::unordered_map<std::uint32_t, const material*> found;
};

// The material of every pixel, in picture coordinates; outside the picture
// is empty.
class materialGrid
{
public:
    materialGrid(int width, int height)
        : width(width), height(height), cells(static_cast<std::size_t>(width) * height, nullptr)
    {
    }
    const material* at(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return nullptr;
        return cells[index(x, y)];
    }
    std::size_t index(int x, int y) const { return static_cast<std::size_t>(y) * width + x; }

    const int width;
    const int height;
    std::vector<const material*> cells;
};

// Fills the cells, counts the points per material and gathers the near-miss
// colours, pixel by pixel from the top row down.
void readCells(const shipPicture& picture, const std::vector<material*>& materials, materialGrid& grid,
               shipCheck& check)
{
    colourMatcher matcher(materials);
    nearMissFinder nearMisses(materials, matcher);
    std::unordered_map<const material*, std::size_t> perMaterial;
    std::map<std::uint32_t, nearMissColour> missed;
    for (int y = 0; y < grid.height; ++y)
    {
        for (int x = 0; x < grid.width; ++x)
        {
            const unsigned char* pixel = picture.rgb.data() + grid.index(x, y) * 3;
            const material* m = matcher.find(pixel[0], pixel[1], pixel[2]);
            if (m)
            {
                grid.cells[grid.index(x, y)] = m;
                ++perMaterial[m];
                ++check.points;
                continue;
            }
            const material* near = nearMisses.find(pixel[0], pixel[1], pixel[2]);
            if (!near)
                continue;
            nearMissColour& miss = missed[colourKey(pixel[0], pixel[1], pixel[2])];
            if (miss.pixels++ == 0)
            {
                miss.red = pixel[0];
                miss.green = pixel[1];
                miss.blue = pixel[2];
                miss.misses = near;
                miss.first = {x, y};
            }
        }
    }
    for (const material* m : materials)
    {
        auto counted = perMaterial.find(m);
        if (counted == perMaterial.end())
            continue;
        check.pointsPerMaterial.push_back({m, counted->second});
        perMaterial.erase(counted); // a material listed twice is counted once
    }
    for (auto& [key, miss] : missed)
        check.nearMisses.push_back(miss);
    std::stable_sort(check.nearMisses.begin(), check.nearMisses.end(),
                     [](const nearMissColour& a, const nearMissColour& b) { return a.pixels > b.pixels; });
}

// The loader lets the sea in at a non-hull point with an empty side, but
// only where it starts a spring (a point to its right, lower right, below or
// lower left).
bool leaksAt(const materialGrid& grid, int x, int y)
{
    const material* m = grid.at(x, y);
    if (!m || m->isHull)
        return false;
    bool startsSpring = false, emptySide = false;
    for (int i = 0; i < 4; ++i)
    {
        startsSpring = startsSpring || grid.at(x + SPRING_DX[i], y + SPRING_DY[i]);
        emptySide = emptySide || !grid.at(x + SIDE_DX[i], y + SIDE_DY[i]);
    }
    return startsSpring && emptySide;
}

// Upright on still water: the draft where Buoyancy times the non-hull mass
// under water carries the whole mass. Rows of points are slabs one deep.
void workOutLift(const materialGrid& grid, shipCheck& check)
{
    int lowestRow = -1, highestRow = grid.height;
    std::vector<double> liftingPerRow(grid.height, 0);
    for (int y = 0; y < grid.height; ++y)
        for (int x = 0; x < grid.width; ++x)
            if (const material* m = grid.at(x, y))
            {
                check.mass += m->mass;
                if (!m->isHull)
                {
                    check.liftingMass += m->mass;
                    liftingPerRow[y] += m->mass;
                }
                lowestRow = std::max(lowestRow, y);
                highestRow = std::min(highestRow, y);
            }
    if (check.points == 0 || !(check.buoyancy * check.liftingMass >= check.mass))
        return;
    check.floats = true;
    const double needed = check.mass / check.buoyancy; // non-hull mass under water
    double below = 0;
    for (int y = lowestRow; y >= highestRow; --y)
    {
        const double row = liftingPerRow[y];
        if (row > 0 && below + row >= needed)
        {
            check.draft = std::max(0.0, lowestRow - y - 0.5 + (needed - below) / row);
            break;
        }
        below += row;
    }
    check.waterlineRow = lowestRow - check.draft;
}

void findLeaks(const materialGrid& grid, shipCheck& check)
{
    double lowestRow = -1;
    for (int y = 0; y < grid.height; ++y)
        for (int x = 0; x < grid.width; ++x)
        {
            if (!leaksAt(grid, x, y))
                continue;
            ++check.leaks;
            if (check.floats && y > check.waterlineRow) // lower than the waterline
                ++check.leaksBelow;
            if (y > lowestRow)
            {
                lowestRow = y;
                check.lowestLeak = {x, y};
            }
        }
    if (check.leaks > 0 && check.floats)
        check.freeboard = check.waterlineRow - lowestRow;
}

// Labels the cells reachable from the start through cells that pass, across
// sides only or also across corners; returns how many it labelled.
template <class Passes>
std::size_t flood(const materialGrid& grid, std::vector<int>& label, int x0, int y0, int mark, bool corners,
                  Passes passes)
{
    std::vector<std::pair<int, int>> open = {{x0, y0}};
    label[grid.index(x0, y0)] = mark;
    std::size_t count = 0;
    while (!open.empty())
    {
        const auto [x, y] = open.back();
        open.pop_back();
        ++count;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
            {
                const int nx = x + dx, ny = y + dy;
                if ((dx == 0 && dy == 0) || (!corners && dx != 0 && dy != 0) || nx < 0 || ny < 0 ||
                    nx >= grid.width || ny >= grid.height)
                    continue;
                int& l = label[grid.index(nx, ny)];
                if (l != 0 || !passes(grid.at(nx, ny)))
                    continue;
                l = mark;
                open.emplace_back(nx, ny);
            }
    }
    return count;
}

// Empty pixels that the sea around the picture cannot reach through other
// empty pixels. Empty pixels meet across sides only: two points touching at
// a corner are joined by a spring, which closes the gap.
void findHollows(const materialGrid& grid, shipCheck& check)
{
    const auto empty = [](const material* m) { return m == nullptr; };
    std::vector<int> label(grid.cells.size(), 0);
    constexpr int OUTSIDE = -1;
    for (int x = 0; x < grid.width; ++x)
        for (int y : {0, grid.height - 1})
            if (!grid.at(x, y) && label[grid.index(x, y)] == 0)
                flood(grid, label, x, y, OUTSIDE, false, empty);
    for (int y = 0; y < grid.height; ++y)
        for (int x : {0, grid.width - 1})
            if (!grid.at(x, y) && label[grid.index(x, y)] == 0)
                flood(grid, label, x, y, OUTSIDE, false, empty);
    int mark = 0;
    for (int y = 0; y < grid.height; ++y)
        for (int x = 0; x < grid.width; ++x)
            if (!grid.at(x, y) && label[grid.index(x, y)] == 0)
            {
                if (check.hollowSizes.empty())
                    check.firstHollow = {x, y};
                check.hollowSizes.push_back(flood(grid, label, x, y, ++mark, false, empty));
            }
    std::stable_sort(check.hollowSizes.rbegin(), check.hollowSizes.rend());
}

// Points joined by springs, directly or through others, float as one piece.
void findPieces(const materialGrid& grid, shipCheck& check)
{
    const auto filled = [](const material* m) { return m != nullptr; };
    std::vector<int> label(grid.cells.size(), 0);
    int mark = 0;
    for (int y = 0; y < grid.height; ++y)
        for (int x = 0; x < grid.width; ++x)
            if (grid.at(x, y) && label[grid.index(x, y)] == 0)
                check.pieceSizes.push_back(flood(grid, label, x, y, ++mark, true, filled));
    std::stable_sort(check.pieceSizes.rbegin(), check.pieceSizes.rend());
}

// A point beside another of its own material across a side lies in a region
// of that material, not in a fine mix of two.
bool inRegion(const materialGrid& grid, int x, int y)
{
    const material* m = grid.at(x, y);
    for (int i = 0; i < 4; ++i)
        if (grid.at(x + SIDE_DX[i], y + SIDE_DY[i]) == m)
            return true;
    return false;
}

// Springs between regions of materials more than MASS_RATIO_HINT times
// each other's mass. A checkerboard of a heavy and a light material, whose
// points have no neighbour of their own material across a side, holds and
// is left out.
void findHeavyJoins(const materialGrid& grid, shipCheck& check)
{
    for (int y = 0; y < grid.height; ++y)
        for (int x = 0; x < grid.width; ++x)
        {
            const material* m = grid.at(x, y);
            if (!m)
                continue;
            for (int i = 0; i < 4; ++i)
            {
                const material* n = grid.at(x + SPRING_DX[i], y + SPRING_DY[i]);
                if (!n)
                    continue;
                const material* heavy = m->mass >= n->mass ? m : n;
                const material* light = heavy == m ? n : m;
                if (!(heavy->mass > MASS_RATIO_HINT * light->mass) || !inRegion(grid, x, y) ||
                    !inRegion(grid, x + SPRING_DX[i], y + SPRING_DY[i]))
                    continue;
                if (check.heavyJoins++ == 0)
                {
                    check.heavyJoinAt = {x, y};
                    check.heavySide = heavy;
                    check.lightSide = light;
                }
            }
        }
}

// The tallest run of one material in one column above the waterline,
// through points in a row of at least TALL_BLOCK_WIDTH of that material: a
// block, not a mast or the side plating.
void findTallBlocks(const materialGrid& grid, shipCheck& check)
{
    if (!check.floats)
        return;
    std::vector<int> rowRun(grid.cells.size(), 0); // points of the same material in the row around each
    for (int y = 0; y < grid.height; ++y)
        for (int x = 0; x < grid.width;)
        {
            int end = x + 1;
            while (end < grid.width && grid.at(end, y) == grid.at(x, y))
                ++end;
            for (int i = x; i < end; ++i)
                rowRun[grid.index(i, y)] = end - x;
            x = end;
        }
    for (int x = 0; x < grid.width; ++x)
    {
        int run = 0;
        for (int y = 0; y < grid.height; ++y)
        {
            const material* m = grid.at(x, y);
            const bool block = m && y < check.waterlineRow && rowRun[grid.index(x, y)] >= TALL_BLOCK_WIDTH;
            run = block && run > 0 && grid.at(x, y - 1) == m ? run + 1 : (block ? 1 : 0);
            if (run > check.tallestRows)
            {
                check.tallestRows = run;
                check.tallestTop = {x, y - run + 1};
                check.tallestMaterial = m;
            }
        }
    }
}

// Points with nothing on both sides across, or above and below.
void findThinParts(const materialGrid& grid, shipCheck& check)
{
    for (int y = 0; y < grid.height; ++y)
        for (int x = 0; x < grid.width; ++x)
        {
            if (!grid.at(x, y))
                continue;
            const bool thinAcross = !grid.at(x - 1, y) && !grid.at(x + 1, y);
            const bool thinUpright = !grid.at(x, y - 1) && !grid.at(x, y + 1);
            if (!thinAcross && !thinUpright)
                continue;
            if (check.thinPoints++ == 0)
                check.firstThin = {x, y};
        }
}

void chooseHints(shipCheck& check)
{
    const bool dryAbove = check.floats && check.leaks > 0 && check.leaksBelow == 0;
    if (dryAbove && check.freeboard < DROP_IN_DIP + WAVE_REACH * std::abs(check.waveHeight))
        check.hints.push_back(shipHint::lowFreeboard);
    if (check.heavyJoins > 0)
        check.hints.push_back(shipHint::massRatio);
    if (check.tallestRows > TALL_BLOCK_ROWS)
        check.hints.push_back(shipHint::tallBlock);
    if (check.thinPoints > 0)
        check.hints.push_back(shipHint::thinParts);
    if (check.pieceSizes.size() > 1)
        check.hints.push_back(shipHint::pieces);
}

} // namespace

shipCheck checkShip(const shipPicture& picture, const std::vector<material*>& materials, double buoyancy,
                    double waveHeight)
{
    shipCheck check;
    check.width = picture.width;
    check.height = picture.height;
    check.buoyancy = buoyancy;
    check.waveHeight = waveHeight;
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgb.size() < static_cast<std::size_t>(picture.width) * picture.height * 3)
        return check;
    materialGrid grid(picture.width, picture.height);
    readCells(picture, materials, grid, check);
    workOutLift(grid, check);
    findLeaks(grid, check);
    findHollows(grid, check);
    findPieces(grid, check);
    findHeavyJoins(grid, check);
    findTallBlocks(grid, check);
    findThinParts(grid, check);
    chooseHints(check);
    return check;
}

std::vector<shipWarning> warningsOf(const shipCheck& check)
{
    std::vector<shipWarning> warnings;
    if (check.points == 0)
        warnings.push_back(shipWarning::noCatalogued);
    if (!check.nearMisses.empty())
        warnings.push_back(shipWarning::nearMisses);
    if (check.points > 0 && !check.floats)
        warnings.push_back(shipWarning::sinks);
    if (check.leaksBelow > 0)
        warnings.push_back(shipWarning::leaksBelow);
    if (!check.hollowSizes.empty())
        warnings.push_back(shipWarning::hollow);
    return warnings;
}
