/*
 * Tests the world's building blocks: the settings a new world starts with, the rule for a spring's
 * rest length, what the point, spring and triangle constructors register, and the cascade when
 * objects are deleted. Deleting a spring punctures both ends, strips their triangles and cuts
 * their water link; deleting a point also takes all its springs. Further tests check that
 * destroying a world returns every object to its pool, that pool addresses follow creation order
 * and repeat from one world to the next, and that long runs of smashing keep the containers
 * consistent.
 */
#include "sim/world.h"

#include "sim/material.h"
#include "sim/storage/pool.h"
#include "tests/support/textShip.h"
#include "tests/support/worldChecks.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace
{
class worldTest : public ::testing::Test
{
protected:
    // Only the hull material is flagged; wood keeps its defaults.
    void SetUp() override
    {
        hull.isHull = true;
        hull.colour = vec3(0.5f, 0.5f, 0.5f);
    }
    void TearDown() override { delete w; }

    material wood;
    material hull;
    world* w = new world(vec2(0, -9.8f), 4, 0.01);
};

// Copies the world's point list in its own order, so tests can compare orders.
std::vector<point*> pointsOf(world* w) { return {w->points.begin(), w->points.end()}; }
} // namespace

// Only gravity, buoyancy and strength come from the arguments; everything else starts at the same
// defaults.
TEST_F(worldTest, newWorldStartsWithDefaultSettingsWhateverItsArguments)
{
    world other(vec2(1, 2), 7, 3);
    for (world* x : {w, &other})
    {
        EXPECT_EQ(x->time, 0);
        EXPECT_EQ(x->waterPressure, 0.3);
        EXPECT_EQ(x->waveHeight, 1.0);
        EXPECT_EQ(x->oceanDepth, 150.0);
        EXPECT_FALSE(x->highlightStress);
        EXPECT_FALSE(x->quickWaterFix);
        EXPECT_TRUE(x->points.empty() && x->springs.empty() && x->ships.empty());
    }
    EXPECT_EQ(other.gravity, vec2(1, 2));
    EXPECT_EQ(other.buoyancy, 7);
    EXPECT_EQ(other.strength, 3);
}

// A given rest length of exactly -1 means "measure it"; the length is then a float distance, hence
// sqrt(2.0f) compared exactly.
TEST_F(worldTest, restLengthIsTheDistanceOnlyForMinusOne)
{
    struct restCase
    {
        vec2 b;
        double given, expected;
    };
    const restCase cases[] = {
        {{1, 0}, -1, 1},                  // measured: horizontal neighbour
        {{1, 1}, -1, std::sqrt(2.0f)},    // measured: diagonal neighbour, float length
        {{1, 0}, 0, 0},                   // explicit zero is kept
        {{3, 4}, 2.5, 2.5},               // explicit value is kept
        {{3, 4}, -1.0000001, -1.0000001}, // only exactly -1 means "measure"
    };
    for (const restCase& c : cases)
    {
        SCOPED_TRACE(c.given);
        point* a = new point(w, vec2(0, 0), &wood, 1);
        point* b = new point(w, c.b, &wood, 1);
        spring* s = new spring(w, a, b, &wood, c.given);
        EXPECT_EQ(s->restLength, c.expected);
        // Each new spring is appended to the end of the world's spring list.
        EXPECT_EQ(w->springs.back(), s);
    }
}

// The points and the triangle are left for the world's destruction in TearDown to free.
TEST_F(worldTest, constructorsRegisterWhereTheyShould)
{
    ship* s = new ship(w);
    point* a = new point(w, vec2(1, 2), &wood, 1);
    point* b = new point(w, vec2(2, 2), &hull, 0);
    point* c = new point(w, vec2(1, 3), &wood, 1);
    EXPECT_EQ(a->position, a->previousPosition);
    EXPECT_EQ(a->force, vec2());
    EXPECT_EQ(a->water, 0);
    EXPECT_FALSE(a->leaking);
    EXPECT_EQ(a->currentPosition(), vec2(1, 2));
    EXPECT_TRUE(s->points.empty()); // a point joins no ship by itself
    triangle* t = new triangle(s, a, b, c);
    // The triangle is recorded in each corner's set but not in the ship's list; deleting it must
    // clear all three corners.
    EXPECT_TRUE(s->triangles.empty()); // nor does a triangle
    for (point* p : {a, b, c})
        EXPECT_TRUE(p->triangles.count(t));
    EXPECT_EQ(pointsOf(w), (std::vector<point*>{a, b, c}));
    EXPECT_EQ(w->ships[0], s);
    delete t;
    for (point* p : {a, b, c})
        EXPECT_TRUE(p->triangles.empty());
}

// Breaking the middle vertical spring of a 3 x 2 block: both ends leak and
// lose every triangle they touch, also those not along the broken edge.
TEST_F(worldTest, breakingASpringPuncturesBothEndsAndCutsTheirLink)
{
    // The indices below rely on the order in which buildTextShip creates points; the two ASSERTs
    // check it.
    ship* s = buildTextShip(w, {"###", "###"}, {{'#', &wood}});
    point* top = w->points[3];    // column 1, row 1
    point* bottom = w->points[2]; // column 1, row 0
    ASSERT_EQ(top->position, vec2(0, 1));
    ASSERT_EQ(bottom->position, vec2(0, 0));
    spring* between = nullptr;
    for (spring* sp : w->springs)
        if ((sp->a == top && sp->b == bottom) || (sp->a == bottom && sp->b == top))
            between = sp;
    ASSERT_NE(between, nullptr);
    // Every spring but the broken one, in list order, to compare with after the break.
    std::vector<spring*> others;
    for (spring* sp : w->springs)
        if (sp != between)
            others.push_back(sp);
    ASSERT_EQ(s->triangles.size(), 8u);

    delete between;

    EXPECT_TRUE(top->leaking && bottom->leaking);
    EXPECT_TRUE(top->triangles.empty() && bottom->triangles.empty());
    for (triangle* t : s->triangles)
        for (point* corner : {t->a, t->b, t->c})
            EXPECT_TRUE(corner != top && corner != bottom);
    EXPECT_EQ(s->triangles.size(), 0u); // in a 3 x 2 block every triangle touches the middle column
    EXPECT_FALSE(s->waterLinks[top].count(bottom));
    EXPECT_FALSE(s->waterLinks[bottom].count(top));
    // Only the link is cut; both points keep their entry in the map.
    EXPECT_TRUE(s->waterLinks.count(top) && s->waterLinks.count(bottom)); // entries stay
    // The other springs keep their order.
    EXPECT_EQ(std::vector<spring*>(w->springs.begin(), w->springs.end()), others);
    expectConsistent(w);
}

TEST_F(worldTest, destroyingAPointTakesItsSpringsAndPuncturesTheirFarEnds)
{
    // Leaks are cleared first so that any leaking point afterwards was punctured by the deletion.
    ship* s = buildBlock(w, 3, 3, &wood);
    for (point* p : w->points)
        p->leaking = false;
    point* centre = w->points[4];
    ASSERT_EQ(centre->position, vec2(0, 1));
    std::vector<point*> neighbours, rest;
    for (point* p : w->points)
        if (p != centre)
            rest.push_back(p);
    for (spring* sp : w->springs)
        if (sp->a == centre)
            neighbours.push_back(sp->b);
        else if (sp->b == centre)
            neighbours.push_back(sp->a);
    // The centre of a 3 x 3 block is linked to all eight other points.
    ASSERT_EQ(neighbours.size(), 8u);
    const std::size_t springsBefore = w->springs.size();

    delete centre;

    // Exactly the centre's eight springs go, no more.
    EXPECT_EQ(w->springs.size(), springsBefore - 8);
    for (spring* sp : w->springs)
        EXPECT_TRUE(sp->a != centre && sp->b != centre);
    for (point* n : neighbours)
    {
        EXPECT_TRUE(n->leaking);
        EXPECT_TRUE(n->triangles.empty());
    }
    EXPECT_EQ(pointsOf(w), rest); // the others keep their order
    EXPECT_FALSE(s->points.count(centre));
    EXPECT_FALSE(s->waterLinks.count(centre));
    expectConsistent(w);
}

TEST_F(worldTest, destroyingAWorldFreesEverything)
{
    // Live counts before the inner world exists; objects of the fixture's world are included on
    // both sides.
    const std::size_t points = pointPool().live();
    const std::size_t springs = springPool().live();
    const std::size_t triangles = trianglePool().live();
    {
        world other(vec2(0, -9.8f), 4, 0.01);
        buildBlock(&other, 20, 10, &wood);
        buildTextShip(&other, {"#.#", "###"}, {{'#', &hull}});
        other.smash(vec2(0, 5));
        for (int i = 0; i < 5; ++i)
            other.update(0.02);
        // Proves the inner world really took objects from the pools, so equal counts afterwards
        // mean they were returned.
        EXPECT_GT(pointPool().live(), points);
        EXPECT_GT(trianglePool().live(), triangles);
    }
    EXPECT_EQ(pointPool().live(), points);
    EXPECT_EQ(springPool().live(), springs);
    EXPECT_EQ(trianglePool().live(), triangles);
}

// Objects come from their pools in creation order, so ordering by address is
// ordering by creation, and a world made after another was destroyed is laid
// out in exactly the same memory.
TEST_F(worldTest, addressOrderIsCreationOrderInEveryWorld)
{
    // Setting w to null keeps TearDown's delete harmless and leaves no other world's objects in
    // the pools.
    delete w;
    w = nullptr;
    auto layout = [this]()
    {
        world* x = new world(vec2(0, -9.8f), 4, 0.01);
        buildBlock(x, 7, 5, &wood);
        std::vector<point*> order = pointsOf(x);
        std::vector<spring*> springs(x->springs.begin(), x->springs.end());
        EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
        EXPECT_TRUE(std::is_sorted(springs.begin(), springs.end()));
        delete x;
        return order;
    };
    const std::vector<point*> first = layout();
    // The second world, made after the first was deleted, gets the same addresses in the same
    // order.
    EXPECT_EQ(layout(), first);
}

// A long run of smashing and breaking keeps every container consistent.
TEST_F(worldTest, cascadeKeepsTheWorldConsistentUnderSmashingAndBreaking)
{
    material brittle;
    // The material strength is a percentage stretch scaled by the world's strength.
    brittle.strength = 0.5f; // breaks at 0.5 % stretch with world strength 0.01
    buildBlock(w, 30, 12, &brittle);
    buildTextShip(w, {"HHHH", "H..H", "HHHH"}, {{'H', &hull}});
    const std::size_t springsAtFirst = w->springs.size();
    for (int step = 0; step < 150; ++step)
    {
        // Smashes cycle x over -15 to 14 and y over 0 to 11, across the block; every seventh step
        // a grab pulls toward a far corner to stretch springs.
        if (step % 10 == 0)
            w->smash(vec2(static_cast<float>(step % 30 - 15), static_cast<float>(step % 12)));
        if (step % 7 == 0)
            w->grab(vec2(40, 20));
        w->update(0.02);
    }
    // Proves the run actually broke something, so the consistency check tested the cascade.
    EXPECT_LT(w->springs.size(), springsAtFirst) << "neither the smashes nor the stretching took a spring";
    expectConsistent(w);
}
