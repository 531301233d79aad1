#include "sim/material.h"
#include "sim/world.h"
#include "tests/support/textShip.h"
#include "tests/support/worldChecks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
constexpr double DT = 0.02;
// Under the sea surface a point keeps this share of its motion per step.
const double DRAG_KEEP = std::pow(0.6, DT);

class dynamicsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        hull.isHull = true;
        w->waveHeight = 0; // a flat sea at y = 0 unless a test wants waves
    }
    void TearDown() override { delete w; }

    point* pointAt(vec2 position, material* m = nullptr)
    {
        m = m ? m : &wood;
        return new point(w, position, m, m->isHull ? 0.0 : 1.0);
    }

    material wood; // mass 1, non-hull
    material hull; // mass 1, hull
    world* w = new world(vec2(0, -9.8f), 4, 0.01);
};
} // namespace

// One Verlet step of a single point, worked out by hand with mass 1 and
// dt 0.02: gravity alone moves a resting point by -9.8 x 0.0004.
TEST_F(dynamicsTest, pointStepFollowsWeightBuoyancyAndDrag)
{
    struct stepCase
    {
        const char* what;
        float y, previousY;
        bool isHull;
        double water;
        double expectedY;
    };
    const stepCase cases[] = {
        {"dry point in the air falls with g", 10, 10, false, 0, 10 - 0.00392},
        {"dry wood under water rises with 3 g, slowed by drag", -10, -10, false, 0,
         -10 + 0.01176 * DRAG_KEEP},
        {"full wood under water sinks with its plain weight", -10, -10, false, 1, -10 - 0.00392 * DRAG_KEEP},
        {"water beyond 1 weighs no more than 1", -10, -10, false, 3, -10 - 0.00392 * DRAG_KEEP},
        {"half-full wood under water rises with g", -10, -10, false, 0.5, -10 + 0.00392 * DRAG_KEEP},
        {"hull under water sinks with its weight", -10, -10, true, 0, -10 - 0.00392 * DRAG_KEEP},
        {"wet hull weighs no more than dry hull", 10, 10, true, 1, 10 - 0.00392},
        {"on the surface: no buoyancy, and rising out: no drag", 0, -1, false, 0, 0 + 1 - 0.00392},
        {"just under the surface: buoyancy", -0.001f, -1.001f, false, 0, -0.001f + 1 + 0.01176},
        {"keeps its velocity in the air", 10, 9, false, 0, 11 - 0.00392},
    };
    for (const stepCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        point* p = pointAt(vec2(0, c.y), c.isHull ? &hull : &wood);
        p->previousPosition = vec2(0, c.previousY);
        p->water = c.water;
        p->update(DT);
        EXPECT_NEAR(p->position.y, c.expectedY, 2e-6);
        EXPECT_EQ(p->position.x, 0);
        EXPECT_EQ(p->previousPosition, vec2(0, c.y));
        EXPECT_EQ(p->force, vec2(0, 0));
        delete p;
    }
}

TEST_F(dynamicsTest, heavierMaterialFallsAtTheSameRate)
{
    material lead;
    lead.mass = 50;
    point* light = pointAt(vec2(0, 10));
    point* heavy = pointAt(vec2(5, 10), &lead);
    for (int i = 0; i < 10; ++i)
        w->update(DT);
    EXPECT_NEAR(light->position.y, heavy->position.y, 1e-5);
    EXPECT_LT(light->position.y, 10);
}

TEST_F(dynamicsTest, seaFloorStopsAPointExactlyAndKeepsItsPreviousPosition)
{
    w->oceanDepth = 5;
    point* p = pointAt(vec2(2, -4.9f), &hull);
    p->previousPosition = vec2(2, -3.9f);
    p->update(DT);
    EXPECT_EQ(p->position, vec2(2, -5));
    EXPECT_EQ(p->previousPosition, vec2(2, -4.9f));
    for (int i = 0; i < 100; ++i)
        w->update(DT);
    EXPECT_EQ(p->position.y, -5);
}

namespace
{
// Puts a ship's bottom row on the sea floor at rest.
void lowerOntoFloor(ship* s, double depth)
{
    for (point* p : s->points)
    {
        p->position.y -= static_cast<float>(depth);
        p->previousPosition = p->position;
    }
}

float highestY(world& sea)
{
    float top = -1e30f;
    for (point* p : sea.points)
        top = std::max(top, p->position.y);
    return top;
}
} // namespace

// A wreck lies on the sea floor at depth 150 and the depth is then lowered
// between steps, as the settings do: whatever the new floor overtakes is set
// on it at rest, instead of being shot up by the whole rise in one step.
TEST_F(dynamicsTest, raisedFloorSetsAWreckOnItAtRest)
{
    struct wreckCase
    {
        const char* what;
        std::vector<std::string> rows;
        double newDepth;
    };
    const wreckCase cases[] = {
        {"a flat plank", {"hhhhhhhhhh"}, 50},
        {"a hull three rows deep", {"hhhhhhh", "hLLLLLh", "hhhhhhh"}, 50},
        {"a small rise", {"hhhhhhh", "hLLLLLh", "hhhhhhh"}, 147.5},
    };
    material lead;
    lead.mass = 11;
    lead.isHull = true;
    for (const wreckCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        world sea(vec2(0, -9.8f), 4, 0.01);
        sea.waveHeight = 0;
        lowerOntoFloor(buildTextShip(&sea, c.rows, {{'h', &hull}, {'L', &lead}}), 150);
        for (int i = 0; i < 50; ++i)
            sea.update(DT);
        ASSERT_LT(highestY(sea), -150 + static_cast<float>(c.rows.size())); // lying on the floor

        sea.oceanDepth = c.newDepth;
        const float floorY = static_cast<float>(-c.newDepth);
        for (int i = 0; i < 100; ++i)
        {
            sea.update(DT);
            SCOPED_TRACE(testing::Message() << "step " << i + 1 << " after the floor rose");
            for (point* p : sea.points)
            {
                ASSERT_GE(p->position.y, floorY - 0.01f);
                ASSERT_LE(p->position.y, floorY + 0.01f) << "above the floor";
                ASSERT_LT(std::abs(p->position.y - p->previousPosition.y), 0.001f) << "moving up or down";
            }
        }
        expectConsistent(&sea);
    }
}

// Where the depth a step finds is the depth of the step before, floor contacts
// stay as they are, even if the depth was changed and changed back between
// the steps: a point pushed under the floor keeps its upward bounce.
TEST_F(dynamicsTest, floorAtItsFormerDepthLeavesContactsAlone)
{
    w->oceanDepth = 5;
    point* p = pointAt(vec2(2, -5), &hull);
    w->update(DT);
    p->position = vec2(2, -5.5f);
    p->previousPosition = vec2(2, -5.5f);
    w->oceanDepth = 1; // and back before the step
    w->oceanDepth = 5;
    w->update(DT);
    EXPECT_EQ(p->position, vec2(2, -5));
    EXPECT_EQ(p->previousPosition, vec2(2, -5.5f));

    // A hull set down half a unit under the floor, so that its bottom row
    // bounces, stepped with the depth untouched and with it written and
    // rewritten between steps: bit for bit the same.
    std::vector<vec2> trace[2];
    for (int rewritten = 0; rewritten < 2; ++rewritten)
    {
        world sea(vec2(0, -9.8f), 4, 0.01);
        sea.waveHeight = 0;
        sea.oceanDepth = 20;
        lowerOntoFloor(buildBlock(&sea, 6, 3, &hull), 20.5);
        for (int i = 0; i < 60; ++i)
        {
            if (rewritten && i % 2 == 0)
            {
                sea.oceanDepth = 10;
                sea.oceanDepth = 20;
            }
            sea.update(DT);
            for (point* q : sea.points)
            {
                trace[rewritten].push_back(q->position);
                trace[rewritten].push_back(q->previousPosition);
            }
        }
    }
    ASSERT_EQ(trace[0].size(), trace[1].size());
    EXPECT_EQ(std::memcmp(trace[0].data(), trace[1].data(), trace[0].size() * sizeof(vec2)), 0);
}

TEST_F(dynamicsTest, seaSurfaceFollowsTheTwoWaves)
{
    w->waveHeight = 1;
    EXPECT_NEAR(w->seaSurfaceAt(0), 0, 1e-12);
    EXPECT_NEAR(w->seaSurfaceAt(10), std::sin(1.0) * 0.5 + std::sin(3.0) * 0.3, 1e-12);
    w->time = 2;
    EXPECT_NEAR(w->seaSurfaceAt(0), std::sin(2.0) * 0.5 + std::sin(-2.2) * 0.3, 1e-12);
    w->waveHeight = 2.5;
    EXPECT_NEAR(w->seaSurfaceAt(0), 2.5 * (std::sin(2.0) * 0.5 + std::sin(-2.2) * 0.3), 1e-12);

    // Never beyond the sum of the two amplitudes.
    for (double t = 0; t < 30; t += 0.37)
        for (double x = -200; x < 200; x += 1.3)
        {
            w->time = t;
            EXPECT_LE(std::abs(w->seaSurfaceAt(x)), 0.8 * 2.5);
        }

    w->waveHeight = 0;
    for (double t : {0.0, 1.0, 123.4})
    {
        w->time = t;
        EXPECT_EQ(w->seaSurfaceAt(-7), 0);
        EXPECT_EQ(w->seaSurfaceAt(31), 0);
    }
}

TEST_F(dynamicsTest, worldStepAdvancesTheClock)
{
    w->update(DT);
    w->update(DT);
    EXPECT_DOUBLE_EQ(w->time, 2 * DT);
}

// Masses 1 (a) and 3 (b), rest length 1, ends 2 apart: the correction moves
// a by 3/3.4 and b by 1/3.4 of the error, overshooting the rest length.
TEST_F(dynamicsTest, springCorrectionSharesTheErrorByMass)
{
    material heavy;
    heavy.mass = 3;
    point* a = pointAt(vec2(0, 0));
    point* b = pointAt(vec2(2, 0), &heavy);
    spring* s = new spring(w, a, b, &wood, 1);
    s->update();
    EXPECT_FLOAT_EQ(a->position.x, 15.0f / 17);
    EXPECT_FLOAT_EQ(b->position.x, 2 - 5.0f / 17);
    EXPECT_EQ(a->position.y, 0);
    EXPECT_EQ(b->position.y, 0);

    // Compressed: the ends are pushed apart along the spring.
    a->position = vec2(0, 0);
    b->position = vec2(0, 0.5f);
    s->update();
    EXPECT_FLOAT_EQ(a->position.y, -0.5f * 15 / 17);
    EXPECT_FLOAT_EQ(b->position.y, 0.5f + 0.5f * 5 / 17);
}

TEST_F(dynamicsTest, springWithCoincidentEndsIsLeftAlone)
{
    point* a = pointAt(vec2(1, 1));
    point* b = pointAt(vec2(1, 1));
    spring* s = new spring(w, a, b, &wood, 1);
    s->update();
    EXPECT_EQ(a->position, vec2(1, 1));
    EXPECT_EQ(b->position, vec2(1, 1));
    w->update(DT);
    expectConsistent(w);
}

TEST_F(dynamicsTest, overstretchedOnlyStrictlyBeyondTheLimit)
{
    material rope;
    rope.strength = 1;
    w->strength = 0.5; // a rope spring breaks beyond 1.5 times its rest length
    struct stretchCase
    {
        float length;
        double restLength;
        bool breaks;
    };
    const stretchCase cases[] = {
        {3, 2, false},      // exactly at the limit
        {3.0001f, 2, true}, // just past it
        {1, 2, false},      // compressed
        {0, 0, false},      // rest length 0, ends together
        {0.001f, 0, true},  // rest length 0, ends apart: no stretch is allowed
    };
    for (const stretchCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.length << " over " << c.restLength);
        point* a = pointAt(vec2(0, 5));
        point* b = pointAt(vec2(c.length, 5));
        spring* s = new spring(w, a, b, &rope, c.restLength);
        EXPECT_EQ(s->isOverstretched(), c.breaks);
        delete a;
        delete b;
    }
}

// A strong spring props p0 and p2 twenty apart while the weak chain
// p0-p1-p2 wants them two apart: after the sweeps both chain springs, which
// sit next to each other in the array, are overstretched and must both go.
TEST_F(dynamicsTest, neighbouringOverstretchedSpringsBreakInTheSameStep)
{
    material weak;
    weak.strength = 0; // breaks at any stretch
    material strong;   // allows ten times its rest length
    point* p0 = pointAt(vec2(0, 50));
    point* p1 = pointAt(vec2(1, 50));
    point* p2 = pointAt(vec2(2, 50));
    new spring(w, p0, p1, &weak, 1);
    new spring(w, p1, p2, &weak, 1);
    spring* prop = new spring(w, p0, p2, &strong, 20);
    w->update(DT);
    ASSERT_EQ(w->springs.size(), 1u);
    EXPECT_EQ(w->springs.front(), prop);
    EXPECT_TRUE(p0->leaking && p1->leaking && p2->leaking);
    expectConsistent(w);
}

TEST_F(dynamicsTest, smashRemovesOnlyPointsStrictlyInsideTheRadius)
{
    // A row of points at these distances to the right of the smash position,
    // joined by springs in a chain.
    const float distances[] = {0.49f, 0.5f, 1.0f, 1.5f};
    const bool removed[] = {true, false, false, false};
    ship* s = new ship(w);
    point* row[4];
    for (int i = 0; i < 4; ++i)
    {
        row[i] = pointAt(vec2(10 + distances[i], 3));
        s->points.insert(row[i]);
    }
    for (int i = 0; i < 3; ++i)
        s->springs.insert(new spring(w, row[i], row[i + 1], &wood));
    point* far = pointAt(vec2(-10, 3));

    w->smash(vec2(10, 3));

    std::set<point*> left(w->points.begin(), w->points.end());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(left.count(row[i]) == 0, removed[i]) << distances[i];
    EXPECT_EQ(left.count(far), 1u);
    EXPECT_EQ(w->springs.size(), 2u);
    EXPECT_TRUE(row[1]->leaking);  // its spring to the smashed point went
    EXPECT_FALSE(row[2]->leaking); // untouched
    EXPECT_FALSE(far->leaking);
    expectConsistent(w);
}

TEST_F(dynamicsTest, grabPullsEveryPointTowardThePosition)
{
    point* p = pointAt(vec2(3, 4));
    point* onTop = pointAt(vec2(0, 0));
    point* farAway = pointAt(vec2(1000, 0));
    w->grab(vec2(0, 0));
    const double pull = 50000 / std::sqrt(5.1);
    EXPECT_FLOAT_EQ(p->force.x, static_cast<float>(-0.6 * pull));
    EXPECT_FLOAT_EQ(p->force.y, static_cast<float>(-0.8 * pull));
    // No direction to pull a point that is exactly there: no pull, no NaN.
    EXPECT_EQ(onTop->force, vec2(0, 0));
    EXPECT_FLOAT_EQ(farAway->force.x, static_cast<float>(-50000 / std::sqrt(1000.1)));

    // The pull acts in the next step and is gone after it.
    const float before = p->position.x;
    w->update(DT);
    EXPECT_LT(p->position.x, before);
    EXPECT_EQ(p->force, vec2(0, 0));
    EXPECT_TRUE(std::isfinite(onTop->position.y));
}

TEST_F(dynamicsTest, blockFloatsAndHullBlockSinks)
{
    ship* floating = buildBlock(w, 6, 3, &wood);
    ship* sinking = buildBlock(w, 6, 3, &hull);
    for (point* p : sinking->points)
    {
        p->position.x += 20;
        p->previousPosition.x += 20;
    }
    for (int i = 0; i < 500; ++i)
        w->update(DT);
    for (point* p : floating->points)
        EXPECT_GT(p->position.y, -3) << "a dry wooden block floats near the surface";
    for (point* p : sinking->points)
        EXPECT_LT(p->position.y, -20) << "hull material sinks";
    expectConsistent(w);
}
