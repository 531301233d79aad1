#include "content/materials.h"
#include "content/shipLoader.h"

#include "sim/world.h"
#include "tests/content/contentTestSupport.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <numeric>
#include <unordered_map>
#include <vector>

namespace
{
constexpr int FLOAT_STEPS = 500; // ten simulated seconds

// The shipped catalogue, every element of it a usable material.
struct shippedCatalogue
{
    std::vector<std::unique_ptr<material>> owned;
    std::vector<material*> list;
};

void readShippedCatalogue(shippedCatalogue& c)
{
    const Json::Value catalogue = readJsonFile(FLOTSIM_DATA_DIR "/materials.json");
    ASSERT_TRUE(catalogue.isArray());
    capturedOutput out;
    for (const Json::Value& element : catalogue)
    {
        material* m = materialFromJson(element);
        ASSERT_NE(m, nullptr) << out.str();
        c.owned.emplace_back(m);
        c.list.push_back(m);
    }
}

// The sizes of the world's pieces, largest first: points joined by springs,
// directly or through others, are one piece.
std::vector<std::size_t> pieceSizes(world& w)
{
    std::unordered_map<point*, std::size_t> index;
    for (point* p : w.points)
        index.emplace(p, index.size());
    std::vector<std::size_t> root(index.size());
    std::iota(root.begin(), root.end(), std::size_t{0});
    auto find = [&root](std::size_t i)
    {
        while (root[i] != i)
            i = root[i] = root[root[i]];
        return i;
    };
    for (spring* s : w.springs)
        root[find(index.at(s->a))] = find(index.at(s->b));
    std::vector<std::size_t> count(root.size(), 0);
    for (std::size_t i = 0; i < root.size(); ++i)
        ++count[find(i)];
    std::vector<std::size_t> sizes;
    for (std::size_t n : count)
        if (n > 0)
            sizes.push_back(n);
    std::sort(sizes.rbegin(), sizes.rend());
    return sizes;
}

// The shipped catalogue and start-up ship: every material is usable, and the
// ship settles into the sea and stays upright and afloat for the first
// seconds, its deck above the water and hardly any water inside.
TEST(sampleShipsTest, startUpShipFloatsUpright)
{
    shippedCatalogue catalogue;
    ASSERT_NO_FATAL_FAILURE(readShippedCatalogue(catalogue));
    EXPECT_GE(catalogue.list.size(), 8u);

    world w(vec2(0, -9.8f), 4, 0.01);
    capturedOutput out;
    ship* s = loadShipPicture(w, catalogue.list, FLOTSIM_DATA_DIR "/ship.png");
    ASSERT_GT(s->points.size(), 2000u);
    const std::size_t springs = w.springs.size();
    for (int i = 0; i < FLOAT_STEPS; ++i)
        w.update(0.02);

    double lowest = 0, highest = 0, sumX = 0, sumY = 0, water = 0;
    for (point* p : w.points)
    {
        lowest = std::min<double>(lowest, p->position.y);
        highest = std::max<double>(highest, p->position.y);
        sumX += p->position.x;
        sumY += p->position.y;
        water += p->water;
    }
    const double n = static_cast<double>(w.points.size());
    double sxy = 0, sxx = 0;
    for (point* p : w.points)
    {
        sxy += (p->position.x - sumX / n) * (p->position.y - sumY / n);
        sxx += (p->position.x - sumX / n) * (p->position.x - sumX / n);
    }
    EXPECT_LT(lowest, -2);                 // it sits in the water...
    EXPECT_GT(lowest, -30);                // ...not on its way down
    EXPECT_GT(sumY / n, 0);                // most of it above the sea
    EXPECT_LT(std::abs(sxy / sxx), 0.05);  // level: no list beyond about 3 degrees
    EXPECT_LT(water, 0.02 * n);            // dry inside
    EXPECT_GT(w.springs.size(), springs * 99 / 100); // whole
}

// The breaking barge, left alone on the default sea: it floats in one piece
// at first, then its weld seam gives way and it breaks into two big pieces
// within seconds (the two halves part after about six).
TEST(sampleShipsTest, breakingBargeFloatsThenBreaksInTwo)
{
    shippedCatalogue catalogue;
    ASSERT_NO_FATAL_FAILURE(readShippedCatalogue(catalogue));
    world w(vec2(0, -9.8f), 4, 0.01);
    capturedOutput out;
    ship* s = loadShipPicture(w, catalogue.list, FLOTSIM_DATA_DIR "/ships/breaking-barge.png");
    const std::size_t n = s->points.size();
    ASSERT_GT(n, 3000u) << out.str();
    ASSERT_LT(n, 20000u);

    constexpr int SETTLE_STEPS = 100; // two simulated seconds
    constexpr int MOST_STEPS = 1500;  // thirty simulated seconds
    constexpr int CHECK_EVERY = 25;
    for (int i = 0; i < SETTLE_STEPS; ++i)
        w.update(0.02);
    std::size_t afloat = 0;
    for (point* p : w.points)
        afloat += p->position.y > -20;
    EXPECT_GT(afloat, n * 9 / 10);       // floating, not sinking at once
    EXPECT_EQ(pieceSizes(w).front(), n); // still in one piece

    int steps = SETTLE_STEPS;
    std::vector<std::size_t> pieces = pieceSizes(w);
    while (steps < MOST_STEPS && (pieces.size() < 2 || pieces[1] * 10 <= n))
    {
        for (int i = 0; i < CHECK_EVERY; ++i)
            w.update(0.02);
        steps += CHECK_EVERY;
        pieces = pieceSizes(w);
    }
    ASSERT_GE(pieces.size(), 2u);
    EXPECT_GT(pieces[1] * 10, n) << "no second piece of a tenth of the ship in " << steps << " steps";
    EXPECT_GE(steps, 200) << "broke at once instead of after a few seconds";
}
} // namespace
