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
#include <string>
#include <vector>

namespace
{
// Everything a step computes, captured bit for bit.
struct snapshot
{
    std::vector<vec2> positions;
    std::vector<vec2> previous;
    std::vector<double> water;
    std::vector<bool> leaking;
    std::size_t springs = 0;

    bool operator==(const snapshot& o) const
    {
        auto sameBits = [](const auto& a, const auto& b)
        {
            return a.size() == b.size() &&
                   (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0);
        };
        return sameBits(positions, o.positions) && sameBits(previous, o.previous) &&
               sameBits(water, o.water) && leaking == o.leaking && springs == o.springs;
    }
};

snapshot take(world* w)
{
    snapshot s;
    for (point* p : w->points)
    {
        s.positions.push_back(p->position);
        s.previous.push_back(p->previousPosition);
        s.water.push_back(p->water);
        s.leaking.push_back(p->leaking);
    }
    s.springs = w->springs.size();
    return s;
}

// Steps a world on a script (what happens before each step), checking it
// after every step; returns what the steps computed and frees the world.
snapshot play(world* w, int steps, const std::function<void(world*, int)>& beforeStep)
{
    for (int i = 0; i < steps; ++i)
    {
        beforeStep(w, i);
        w->update(0.02);
        expectConsistent(w);
    }
    snapshot result = take(w);
    delete w;
    return result;
}

// A small two-material ship, smashed, grabbed and broken on a fixed script;
// `shift` moves the grab sideways.
snapshot runScene(int steps, float shift = 0)
{
    material wood;
    material iron;
    iron.mass = 7;
    iron.isHull = true;
    iron.strength = 3;
    world* w = new world(vec2(0, -9.8f), 4, 0.01);
    // clang-format off
    buildTextShip(w,
                  {"..wwwwww..",
                   ".wwwwwwww.",
                   "IIIIIIIIII",
                   "IwwwwwwwwI",
                   ".IIIIIIII."},
                  {{'w', &wood}, {'I', &iron}});
    // clang-format on
    return play(w, steps,
                [shift](world* w, int i)
                {
                    if (i == 40)
                        w->smash(vec2(0, 2));
                    if (i > 60 && i < 90)
                        w->grab(vec2(8 + shift, 12));
                });
}

// A wider ship of weak material, partly flooded, smashed twice and torn by a
// grab and a storm: breaking, smashing and water all at once, with levels
// wide enough to be split among threads.
snapshot runStormScene(int steps, int rigidity = 0)
{
    material wood;
    wood.strength = 0.05f;
    material iron;
    iron.mass = 7;
    iron.isHull = true;
    iron.strength = 3;
    world* w = new world(vec2(0, -9.8f), 4, 0.01);
    w->rigidity = rigidity;
    std::vector<std::string> rows(16, "I" + std::string(118, 'w') + "I");
    rows.back() = std::string(120, 'I');
    buildTextShip(w, rows, {{'w', &wood}, {'I', &iron}});
    for (point* p : w->points)
        if (p->position.y < 5)
            p->water = 1.3;
    w->waveHeight = 2.5;
    return play(w, steps,
                [](world* w, int i)
                {
                    if (i == 5 || i == 15)
                        w->smash(vec2(static_cast<float>(i) - 20, 3));
                    if (i > 20 && i < 30)
                        w->grab(vec2(70, 30));
                });
}
} // namespace

TEST(determinismTest, sameSceneGivesBitIdenticalResults)
{
    const snapshot first = runScene(300);
    const snapshot second = runScene(300);
    EXPECT_TRUE(first == second);
    EXPECT_LT(first.springs, runScene(0).springs)
        << "the scene should have lost springs to the smash and the grab";
    EXPECT_GT(first.positions.size(), 0u);
    for (double water : first.water)
        EXPECT_GE(water, 0);
}

// The comparison sees a difference: the same number of steps with the grab
// one unit to the side gives another result, on one thread and on several.
TEST(determinismTest, differentScriptsDiverge)
{
    for (threading t : {threading{1, false}, threading{2, true}})
    {
        SCOPED_TRACE(testing::PrintToString(t));
        stepWith(t);
        EXPECT_FALSE(runScene(300) == runScene(300, 1));
    }
    stepAsUsual();
}

// The number of threads changes nothing, not a bit, whether the levels are
// split only where that pays or down to the smallest; at Rigidity 0 and at
// the highest, whose calming sums over every piece of the ship as it breaks.
TEST(determinismTest, threadCountsGiveBitIdenticalResults)
{
    for (int rigidity : {0, physics::MOST_RIGIDITY})
    {
        SCOPED_TRACE(testing::Message() << "rigidity " << rigidity);
        constexpr int STEPS = 40;
        stepWith({1, false});
        const snapshot alone = runStormScene(STEPS, rigidity);
        const snapshot untouched = runStormScene(0, rigidity);
        EXPECT_LT(alone.springs, untouched.springs) << "the scene should have lost springs";
        EXPECT_LT(alone.positions.size(), untouched.positions.size())
            << "the smashes should have taken points";
        const std::size_t moved = static_cast<std::size_t>(std::count_if(
            alone.water.begin(), alone.water.end(), [](double water) { return water != 0 && water != 1.3; }));
        EXPECT_GT(moved, alone.water.size() / 10) << "the water should have moved";
        for (threading t : {threading{2, false}, threading{2, true}, threading{3, true}, threading{8, true}})
        {
            SCOPED_TRACE(testing::PrintToString(t));
            stepWith(t);
            EXPECT_TRUE(runStormScene(STEPS, rigidity) == alone);
        }
    }
    stepAsUsual();
}
