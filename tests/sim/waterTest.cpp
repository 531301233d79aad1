/*
 * Tests the ship's three water steps (admitWater for inflow through leaking points, flowWaterDown
 * for flow along water links to lower neighbours, levelWater for sharing from full points), then
 * their combined effect over many steps and through whole-world updates. The fixture builds bare
 * points and links into one ship by hand, so each case controls exactly which points and links
 * exist. Cases inside a loop delete their points at the end so the next case starts from an empty
 * ship.
 */
#include "sim/material.h"
#include "sim/world.h"
#include "tests/support/textShip.h"
#include "tests/support/worldChecks.h"

#include <gtest/gtest.h>
#include <random>

namespace
{
// Step length for every test; each expected amount below scales with it.
constexpr double DT = 0.02;

class waterTest : public ::testing::Test
{
protected:
    // A flat sea at y = 0, so depth is simply -y; cases that need a wave set the height
    // themselves.
    void SetUp() override { w->waveHeight = 0; }
    void TearDown() override { delete w; }

    // The point constructor joins no ship, so the point is added to the ship's set here; otherwise
    // the ship's water steps would never visit it.
    point* addPoint(vec2 position, double water = 0, bool leaking = false)
    {
        point* p = new point(w, position, &wood, 1);
        p->water = water;
        p->leaking = leaking;
        s->points.insert(p);
        return p;
    }
    // Water moves only along water links, and both directions are entered so that either end can
    // pass water to the other.
    void link(point* a, point* b)
    {
        s->springs.insert(new spring(w, a, b, &wood));
        s->waterLinks[a].insert(b);
        s->waterLinks[b].insert(a);
    }

    material wood;
    world* w = new world(vec2(0, -9.8f), 4, 0.01);
    ship* s = new ship(w);
};
} // namespace

// Expected amounts follow water += dt x 0.3 x (pressure - water), with 0.3 the world's default
// rate: at depth 10 from empty that is 0.02 x 0.3 x 9.8 = 0.0588.
TEST_F(waterTest, inflowRelaxesLeakingPointsTowardTheSeaPressure)
{
    // Sea pressure is 0.1 x |g| x depth below y = 0: 9.8 at depth 10.
    const double pressureAt10 = 0.1 * static_cast<double>(9.8f) * 10;
    struct inflowCase
    {
        const char* what;
        float y;
        bool leaking;
        double water;
        double waveHeight;
        double expected;
    };
    // In the crest case y = 0.1 lies under the 0.46 crest, so the point takes part, yet it is
    // above still water; the expected 1 - 0.006 is what relaxing toward a pressure of zero gives.
    // The drain case: depth 1 gives 0.98, so 1.2 drops by 0.006 x 0.22.
    const inflowCase cases[] = {
        {"leaking at depth 10 gains dt x pressure rate x 9.8", -10, true, 0, 0, DT * 0.3 * pressureAt10},
        {"not leaking takes in nothing however deep", -100, false, 0, 0, 0},
        {"leaking above the surface keeps its water", 5, true, 0.7, 0, 0.7},
        {"holding exactly 1.5 takes in no more", -10, true, 1.5, 0, 1.5},
        {"just under 1.5 still takes in", -10, true, 1.4, 0, 1.4 + DT * 0.3 * (pressureAt10 - 1.4)},
        {"deeper than its pressure: drains toward it", -1, true, 1.2, 0, 1.2 + DT * 0.3 * (0.98 - 1.2)},
        {"under a crest but above still water: drains", 0.1f, true, 1, 1, 1 - DT * 0.3},
    };
    for (const inflowCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        w->waveHeight = c.waveHeight;
        point* p = addPoint(vec2(10, c.y), c.water, c.leaking); // x = 10: a crest of 0.46 at time 0
        s->admitWater(DT);
        EXPECT_NEAR(p->water, c.expected, 1e-9);
        // Deleting the point also takes it out of the ship, which the next case reuses.
        delete p;
    }
}

// The rate scales with the world's waterPressure: 0.02 x 0.6 x 9.8 = 0.1176.
TEST_F(waterTest, inflowRateFollowsWaterPressure)
{
    w->waterPressure = 0.6;
    point* p = addPoint(vec2(0, -10), 0, true);
    s->admitWater(DT);
    EXPECT_NEAR(p->water, DT * 0.6 * 0.1 * static_cast<double>(9.8f) * 10, 1e-9);
}

// The amount moved is 0.5 x dt times how steeply the link points down (1 straight down, sqrt(0.5)
// at 45 degrees, 0 level), capped at what the upper point holds: 0.004 is below the 0.01 a
// straight drop would move, so all of it goes.
TEST_F(waterTest, downhillFlowRunsOnlyToLowerNeighbours)
{
    struct slopeCase
    {
        const char* what;
        vec2 lowerOffset;
        double upperWater;
        double moved;
    };
    const slopeCase cases[] = {
        {"straight down", {0, -1}, 1, 0.5 * DT},
        {"45 degrees down", {1, -1}, 1, 0.5 * DT * std::sqrt(0.5)},
        {"horizontal", {1, 0}, 1, 0},
        {"never more than it holds", {0, -1}, 0.004, 0.004},
        {"nothing to give", {0, -1}, 0, 0},
    };
    for (const slopeCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        point* upper = addPoint(vec2(0, 5), c.upperWater);
        point* lower = addPoint(vec2(0, 5) + c.lowerOffset, 0);
        link(upper, lower);
        s->flowWaterDown(DT);
        EXPECT_NEAR(upper->water, c.upperWater - c.moved, 1e-7);
        EXPECT_NEAR(lower->water, c.moved, 1e-7);
        EXPECT_GE(upper->water, 0);
        delete upper;
        delete lower;
    }
}

// The full point passes 16 % of the difference; the dry one does not share,
// so the outcome is the same whichever of the two is visited first.
TEST_F(waterTest, sharingEvensOutFromFullPointsInEitherOrder)
{
    // Run with both creation orders because points are visited in that order.
    for (bool fullFirst : {true, false})
    {
        SCOPED_TRACE(fullFirst ? "full point made first" : "dry point made first");
        point* first = addPoint(vec2(0, 5), fullFirst ? 1 : 0);
        point* second = addPoint(vec2(1, 5), fullFirst ? 0 : 1);
        link(first, second);
        s->levelWater(DT);
        point* full = fullFirst ? first : second;
        point* dry = fullFirst ? second : first;
        EXPECT_NEAR(full->water, 0.84, 1e-12);
        EXPECT_NEAR(dry->water, 0.16, 1e-12);
        delete first;
        delete second;
    }
}

// Neither point is full, so nothing moves, although 0.99 is far above 0.2.
TEST_F(waterTest, pointsBelowFullDoNotShare)
{
    point* a = addPoint(vec2(0, 5), 0.99);
    point* b = addPoint(vec2(1, 5), 0.2);
    link(a, b);
    s->levelWater(DT);
    EXPECT_EQ(a->water, 0.99);
    EXPECT_EQ(b->water, 0.2);
}

// A second, dry ship proves that water never crosses from one ship to another; the fixed seed
// makes the random fill repeat.
TEST_F(waterTest, flowAndSharingConserveEachShipsWater)
{
    delete s;
    s = buildBlock(w, 12, 8, &wood);
    ship* other = buildBlock(w, 3, 3, &wood);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> amount(0, 2);
    for (point* p : s->points)
        p->water = amount(random);
    const double before = totalWater(s);
    for (int i = 0; i < 50; ++i)
    {
        s->flowWaterDown(DT);
        s->levelWater(DT);
    }
    EXPECT_NEAR(totalWater(s), before, 1e-9);
    EXPECT_EQ(totalWater(other), 0);
    for (point* p : s->points)
        EXPECT_GE(p->water, 0);
}

// The topmost point is found by its height, since the block's point order is not assumed here.
TEST_F(waterTest, waterRunsToTheBottomOfADryShip)
{
    delete s;
    s = buildBlock(w, 3, 6, &wood);
    point* top = nullptr;
    for (point* p : s->points)
        if (!top || p->position.y > top->position.y)
            top = p;
    top->water = 1;
    for (int i = 0; i < 200; ++i)
    {
        for (int r = 0; r < 4; ++r)
        {
            s->flowWaterDown(DT);
            s->levelWater(DT);
        }
    }
    double bottomRow = 0;
    double topRow = 0;
    for (point* p : s->points)
    {
        // Exact comparisons of y, as the test relies on the block's rows sitting at whole-number
        // heights 0 to 5.
        if (p->position.y == 0)
            bottomRow += p->water;
        if (p->position.y == 5)
            topRow += p->water;
    }
    EXPECT_GT(bottomRow, 0.5);
    EXPECT_LT(topRow, 0.01);
    EXPECT_NEAR(totalWater(s), 1, 1e-9);
}

// Water moves only along links, and breaking a spring cuts its link. (Which
// springs carry water, hull to hull none, is the loader's rule and tested
// there.)
TEST_F(waterTest, brokenSpringsCarryNoWater)
{
    // Built by hand so that the only link between the two points is the one the spring's deletion
    // must cut.
    ship* pair = new ship(w);
    point* upper = new point(w, vec2(30, 6), &wood, 1);
    point* lower = new point(w, vec2(30, 5), &wood, 1);
    pair->points.insert(upper);
    pair->points.insert(lower);
    spring* joint = new spring(w, upper, lower, &wood);
    pair->springs.insert(joint);
    pair->waterLinks[upper].insert(lower);
    pair->waterLinks[lower].insert(upper);
    upper->water = 1;
    // Deleting the spring before any step; if its link stayed, the upper point's water would run
    // down.
    delete joint; // breaking cuts the link

    for (int i = 0; i < 5; ++i)
        pair->update(DT);
    EXPECT_EQ(upper->water, 1);
    EXPECT_EQ(lower->water, 0);
    expectConsistent(w);
}

// A holed block under the sea fills up through its leaks and sinks.
TEST_F(waterTest, holedBlockFillsAndSinks)
{
    // The block starts below the surface, and SetUp keeps the sea flat.
    delete s;
    s = buildBlock(w, 10, 4, &wood);
    for (int i = 0; i < 100; ++i)
        w->update(DT);
    EXPECT_GT(totalWater(s), 0) << "the outline leaks from the start";
    // Starting at 0 means the check only passes if some point really went below -20.
    float lowest = 0;
    for (int i = 0; i < 5000; ++i)
        w->update(DT);
    for (point* p : s->points)
        lowest = std::min(lowest, p->position.y);
    EXPECT_LT(lowest, -20);
    expectConsistent(w);
}
