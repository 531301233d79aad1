// The world step works on flat arrays with the springs reordered by level,
// split among threads; here it is checked bit for bit against the plainest
// possible step: every object in array order, one operation at a time, on
// one thread. Every check runs with 1, 2, 3 and 8 threads.

#include "sim/engine/stepArrays.h"
#include "sim/material.h"
#include "sim/physics.h"
#include "sim/world.h"
#include "tests/support/stepThreading.h"
#include "tests/support/textShip.h"
#include "tests/support/worldChecks.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr double DT = 0.02;

void referenceStep(world* w, double dt)
{
    w->time += dt;
    for (point* p : w->points)
        p->update(dt);
    // Rigidity 0 is the plain step: fifteen sweeps and nothing else.
    const int sweeps = w->rigidity == 0 ? 15 : physics::springSweeps(w->rigidity);
    for (int pass = 0; pass < sweeps; ++pass)
        for (spring* s : w->springs)
            s->update();
    if (w->rigidity != 0)
        w->calmPieces(dt);
    std::vector<spring*> present(w->springs.begin(), w->springs.end());
    for (spring* s : present)
        if (s->isOverstretched())
            delete s;
    for (ship* s : w->ships)
        s->update(dt);
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Compares everything the step computes; stops at the first difference.
void expectIdentical(world* fast, world* reference, int step)
{
    SCOPED_TRACE(testing::Message() << "after step " << step);
    ASSERT_EQ(fast->points.size(), reference->points.size());
    ASSERT_EQ(fast->springs.size(), reference->springs.size());
    for (std::size_t i = 0; i < fast->points.size(); ++i)
    {
        point* p = fast->points[i];
        point* q = reference->points[i];
        ASSERT_TRUE(sameBits(p->position.x, q->position.x) && sameBits(p->position.y, q->position.y))
            << "point " << i << ": " << p->position.toString() << " vs " << q->position.toString();
        ASSERT_TRUE(sameBits(p->previousPosition.x, q->previousPosition.x) &&
                    sameBits(p->previousPosition.y, q->previousPosition.y));
        ASSERT_TRUE(sameBits(p->water, q->water)) << "point " << i << ": " << p->water << " vs " << q->water;
        ASSERT_EQ(p->leaking, q->leaking);
        ASSERT_EQ(p->triangles.size(), q->triangles.size());
        ASSERT_EQ(p->attachedSprings.size(), q->attachedSprings.size());
    }
    for (std::size_t i = 0; i < fast->springs.size(); ++i)
    {
        ASSERT_EQ(fast->springs[i]->a->slot, reference->springs[i]->a->slot);
        ASSERT_EQ(fast->springs[i]->b->slot, reference->springs[i]->b->slot);
    }
    ASSERT_EQ(fast->ships.size(), reference->ships.size());
    for (std::size_t i = 0; i < fast->ships.size(); ++i)
    {
        ASSERT_EQ(fast->ships[i]->triangles.size(), reference->ships[i]->triangles.size());
        ASSERT_EQ(fast->ships[i]->waterLinks.size(), reference->ships[i]->waterLinks.size());
    }
}

// A scene with several materials of different masses and strengths, a hull
// with an inside, and a second ship.
struct scene
{
    material wood;
    material iron;
    material glass;
    material lead;
    world* w = new world(vec2(0, -9.8f), 4, 0.01);

    scene()
    {
        iron.isHull = true;
        iron.mass = 7.8f;
        iron.strength = 2;
        glass.mass = 2.5f;
        glass.strength = 0.2f; // breaks at 0.2 % stretch
        lead.mass = 11;
        lead.strength = 5;
        const std::map<char, material*> legend = {{'w', &wood}, {'I', &iron}, {'g', &glass}, {'L', &lead}};
        // clang-format off
        buildTextShip(w,
                      {"....gggg....",
                       "...wwwwww...",
                       "IIIIIIIIIIII",
                       "IwwwLLwwwwwI",
                       "IwwwLLwgwwwI",
                       ".IIIIIIIIII."},
                      legend);
        // clang-format on
        ship* raft = buildTextShip(w, {"wwwww", "wLLLw"}, legend);
        shift(raft, 15);
        // Wide enough for levels of dozens of springs, which the sweeps take
        // eight at a time.
        std::vector<std::string> rows(10, std::string(70, 'w'));
        rows[9] = std::string(70, 'L');
        rows[4] = std::string(35, 'g') + std::string(35, 'w');
        shift(buildTextShip(w, rows, legend), 70);
    }
    ~scene() { delete w; }

    static void shift(ship* s, float dx)
    {
        for (point* p : s->points)
        {
            p->position.x += dx;
            p->previousPosition.x += dx;
        }
    }
};

struct pairCase
{
    const char* what;
    std::function<void(world*, int)> beforeStep; // applied to both worlds before every step
    int steps;
    std::function<void(world*, std::size_t springsAtStart)> saysItDid; // the scenario happened
};

void runPair(const pairCase& c, int rigidity)
{
    SCOPED_TRACE(c.what);
    SCOPED_TRACE(testing::Message() << "rigidity " << rigidity);
    scene fast;
    scene reference;
    fast.w->rigidity = rigidity;
    reference.w->rigidity = rigidity;
    const std::size_t springsAtStart = fast.w->springs.size();
    for (int i = 0; i < c.steps; ++i)
    {
        c.beforeStep(fast.w, i);
        c.beforeStep(reference.w, i);
        fast.w->update(DT);
        referenceStep(reference.w, DT);
        expectIdentical(fast.w, reference.w, i);
        if (testing::Test::HasFatalFailure())
            return;
    }
    expectConsistent(fast.w);
    c.saysItDid(fast.w, springsAtStart);
}

double mostWater(world* w)
{
    double most = 0;
    for (point* p : w->points)
        most = std::max(most, p->water);
    return most;
}
} // namespace

// The fast world steps on the parameter's threads. Eight threads on a
// machine with fewer cores take turns at every meeting, so they split only
// what is worth it.
class referenceStepTest : public testing::TestWithParam<threading>
{
protected:
    void SetUp() override { stepWith(GetParam()); }
    void TearDown() override
    {
        stepAsUsual();
        limitVectorSweeps(8);
    }
};

INSTANTIATE_TEST_SUITE_P(
    step, referenceStepTest,
    testing::Values(threading{1, false}, threading{2, true}, threading{3, true}, threading{8, false}),
    [](const testing::TestParamInfo<threading>& info)
    { return "threads" + std::to_string(info.param.threads) + (info.param.splitSmall ? "SplitSmall" : ""); });

TEST_P(referenceStepTest, arrayStepMatchesObjectStepBitForBit)
{
    const pairCase cases[] = {
        {"settling and taking in water", [](world*, int) {}, 300,
         [](world* w, std::size_t) { EXPECT_GT(mostWater(w), 0); }},
        {"smashed and grabbed",
         [](world* w, int i)
         {
             if (i == 20 || i == 21 || i == 90)
                 w->smash(vec2(static_cast<float>(i % 7) - 3, 2));
             if (i > 40 && i < 80)
                 w->grab(vec2(20, 15));
         },
         200, [](world* w, std::size_t springs) { EXPECT_LT(w->springs.size(), springs); }},
        {"weak springs breaking under a storm",
         [](world* w, int i)
         {
             w->strength = 0.0005;
             w->waveHeight = 3;
             if (i % 25 == 0)
                 w->grab(vec2(-30, -10));
         },
         200, [](world* w, std::size_t springs) { EXPECT_LT(w->springs.size(), springs); }},
        {"deep and flooded: inflow stop, sharing, sea floor",
         [](world* w, int i)
         {
             if (i == 0)
                 for (point* p : w->points)
                 {
                     p->water = 1.2;
                     p->position.y -= 20;
                     p->previousPosition.y -= 20;
                 }
             w->oceanDepth = 25;
             w->waterPressure = 2;
         },
         300,
         [](world* w, std::size_t)
         {
             EXPECT_GE(mostWater(w), 1.5);
             float lowest = 0;
             for (point* p : w->points)
                 lowest = std::min(lowest, p->position.y);
             EXPECT_LT(lowest, -24.9f); // down on the sea floor
         }},
    };
    // Eight at a time where the processor can, and one at a time; then with
    // the most sweeps and calming, eight at a time only, since the calming
    // runs apart from the sweeps' vector code.
    for (int lanes : {8, 1})
    {
        SCOPED_TRACE(testing::Message() << "up to " << lanes << " springs at once");
        limitVectorSweeps(lanes);
        for (const pairCase& c : cases)
            runPair(c, 0);
    }
    limitVectorSweeps(8);
    for (const pairCase& c : cases)
        runPair(c, physics::MOST_RIGIDITY);
}

// Objects made or destroyed between steps must not leave the step working on
// stale arrays.
TEST_P(referenceStepTest, changesBetweenStepsAreSeen)
{
    scene fast;
    scene reference;
    auto change = [](world* w, int i)
    {
        if (i == 5)
        {
            point* p = new point(w, vec2(0, 30), w->points.front()->mat, 1);
            new spring(w, p, w->points.front(), p->mat);
        }
        if (i == 10)
            delete w->springs[3];
        if (i == 15)
            delete w->points[7];
        if (i == 20)
            delete w->ships.back();
        if (i == 25)
            new ship(w);
        if (i == 30)
        {
            // A link made one way only, by hand, between far points.
            point* from = w->points[3];
            point* to = w->points[40];
            w->ships.front()->waterLinks[from].insert(to);
            from->water = 2;
            from->position.y += 3;
        }
    };
    for (int i = 0; i < 40; ++i)
    {
        change(fast.w, i);
        change(reference.w, i);
        fast.w->update(DT);
        referenceStep(reference.w, DT);
        expectIdentical(fast.w, reference.w, i);
        if (HasFatalFailure())
            return;
    }
}

// Springs unlike a loader's: rest lengths given by hand that are no floats,
// springs between the same two points of which one breaks, and more
// different springs than the schedule gives numbers to (each then keeps its
// own shares and rest length).
TEST_P(referenceStepTest, unusualSpringsMatch)
{
    struct unusualCase
    {
        const char* what;
        bool everySpringDifferent;
    };
    const unusualCase cases[] = {{"hand-given lengths and twins", false}, {"more kinds than numbers", true}};
    auto build = [](world* w, material* strong, material* weak, bool everySpringDifferent)
    {
        constexpr int SIDE = 50;
        constexpr int REACH = 27; // each point joins the next 27: about 67,000 springs
        for (int i = 0; i < SIDE * SIDE; ++i)
            new point(w, vec2(static_cast<float>(i % SIDE), static_cast<float>(10 + i / SIDE)), strong, 1);
        // Three springs between the first two points: a strong one, a weak
        // one half as long, and (in the loop) another strong one; corrected
        // after the weak one, it stretches that to breaking at once.
        new spring(w, w->points[0], w->points[1], strong, 1);
        new spring(w, w->points[0], w->points[1], weak, 0.5);
        std::size_t made = 0;
        for (std::size_t i = 0; i < w->points.size(); ++i)
            for (std::size_t j = i + 1; j <= i + REACH && j < w->points.size(); ++j)
            {
                point* a = w->points[i];
                point* b = w->points[j];
                const double distance = (a->position - b->position).length();
                const double rest =
                    everySpringDifferent ? distance + 1e-9 * static_cast<double>(made) : distance * 1.1;
                new spring(w, a, b, strong, rest);
                ++made;
            }
    };
    for (int lanes : {8, 1})
        for (const unusualCase& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.what << ", up to " << lanes << " springs at once");
            limitVectorSweeps(lanes);
            material strong, weak;
            strong.strength = 1000;
            weak.strength = 0.001f;
            world* fast = new world(vec2(0, -9.8f), 4, 0.01);
            world* reference = new world(vec2(0, -9.8f), 4, 0.01);
            build(fast, &strong, &weak, c.everySpringDifferent);
            build(reference, &strong, &weak, c.everySpringDifferent);
            const std::size_t springsAtStart = fast->springs.size();
            for (int i = 0; i < 6 && !HasFatalFailure(); ++i)
            {
                fast->update(DT);
                referenceStep(reference, DT);
                expectIdentical(fast, reference, i);
            }
            EXPECT_LT(fast->springs.size(), springsAtStart); // the weak twin broke
            EXPECT_EQ(fast->points[0]->attachedSprings.size(), static_cast<std::size_t>(28));
            delete fast;
            delete reference;
        }
    limitVectorSweeps(8);
}
