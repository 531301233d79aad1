#include "render/drawing.h"
#include "sim/material.h"
#include "sim/world.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
material makeMaterial(vec3 colour, float strength)
{
    material m;
    m.colour = colour;
    m.strength = strength;
    return m;
}

void expectColour(vec3 actual, vec3 expected)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
}

const vec3 RED(1, 0, 0);
} // namespace

TEST(worldDrawingTest, waterTintsACornerTowardBlue)
{
    struct tintCase
    {
        vec3 base;
        double water;
        vec3 expected;
    };
    const tintCase cases[] = {
        {{1, 1, 1}, 0, {1, 1, 1}},                     // dry: the material's own colour
        {{1, 1, 1}, 0.5, {0.5f, 0.5f, 0.9f}},          // half full: half way to (0, 0, 0.8)
        {{1, 1, 1}, 1, {0, 0, 0.8f}},                  // full
        {{1, 1, 1}, 3, {0, 0, 0.8f}},                  // more than full stays at full blue
        {{0.6f, 0.2f, 0}, 0.25, {0.45f, 0.15f, 0.2f}}, // a quarter full
    };
    world w(vec2(0, -9.8f), 4, 0.01);
    for (const tintCase& c : cases)
    {
        SCOPED_TRACE(c.base.toString() + " with water " + std::to_string(c.water));
        material m = makeMaterial(c.base, 1000);
        point* p = new point(&w, vec2(0, 0), &m, 1);
        p->water = c.water;
        expectColour(cornerColour(*p), c.expected);
        delete p;
    }
}

TEST(worldDrawingTest, springEndsTakeTheSpringsMaterialTintedByTheirOwnWater)
{
    world w(vec2(0, -9.8f), 4, 0.01);
    material wood = makeMaterial(vec3(1, 1, 1), 1000);
    material iron = makeMaterial(vec3(0.2f, 0.4f, 0.6f), 1000);
    point* a = new point(&w, vec2(0, 0), &wood, 1);
    point* b = new point(&w, vec2(1, 0), &wood, 1);
    spring* s = new spring(&w, a, b, &iron, -1);
    b->water = 0.5;

    const lineColours colours = springColours(*s);
    // Not the points' own material: a dry end shows the spring's colour.
    expectColour(colours.a, vec3(0.2f, 0.4f, 0.6f));
    expectColour(colours.b, vec3(0.1f, 0.2f, 0.7f));
}

TEST(worldDrawingTest, overstretchedSpringsTurnRedOnlyWithHighlighting)
{
    // Limit 1 + 0.2 * 2.5 * 0.5 = 1.25 of the rest length; breaking would be 1.625.
    world w(vec2(0, -9.8f), 4, 0.5);
    material m = makeMaterial(vec3(0, 1, 0), 2.5f);
    struct stressCase
    {
        float length; // distance between the ends; rest length 1
        bool highlight;
        bool red;
    };
    const stressCase cases[] = {
        {1, true, false},         // at rest
        {1.25f, true, false},     // exactly at the limit: not yet
        {1.2500001f, true, true}, // just past it
        {1.6f, true, true},       // close to breaking
        {0.5f, true, false},      // compressed is never red
        {1.6f, false, false},     // highlighting off
    };
    for (const stressCase& c : cases)
    {
        SCOPED_TRACE("length " + std::to_string(c.length) + (c.highlight ? " highlighted" : " plain"));
        w.highlightStress = c.highlight;
        point* a = new point(&w, vec2(0, 0), &m, 1);
        point* b = new point(&w, vec2(c.length, 0), &m, 1);
        spring* s = new spring(&w, a, b, &m, 1);
        EXPECT_EQ(looksStressed(*s), c.red);
        const lineColours colours = springColours(*s);
        if (c.red)
        {
            expectColour(colours.a, RED);
            expectColour(colours.b, RED);
        }
        else
        {
            expectColour(colours.a, vec3(0, 1, 0));
            expectColour(colours.b, vec3(0, 1, 0));
        }
        delete a;
        delete b;
    }
}

TEST(worldDrawingTest, stressLimitUsesTheSpringsOwnMaterial)
{
    world w(vec2(0, -9.8f), 4, 1);
    w.highlightStress = true;
    material weak = makeMaterial(vec3(1, 1, 1), 0.5f);    // limit 1.1
    material strong = makeMaterial(vec3(1, 1, 1), 10.0f); // limit 3
    point* a = new point(&w, vec2(0, 0), &weak, 1);
    point* b = new point(&w, vec2(1.5f, 0), &weak, 1);
    spring* s = new spring(&w, a, b, &strong, 1);
    EXPECT_FALSE(looksStressed(*s));
    s->mat = &weak;
    EXPECT_TRUE(looksStressed(*s));
}

TEST(worldDrawingTest, seaStripFollowsTheSurfaceDownToTheBottomEdge)
{
    world w(vec2(0, -9.8f), 4, 0.01);
    w.time = 0.5;
    const std::vector<vec2> strip = seaStrip(w, -40, 40, -30);
    ASSERT_EQ(strip.size(), static_cast<std::size_t>(SEA_COLUMNS * 4));

    // First column, one world unit wide: surface at -40 and -39, then the bottom.
    // Heights worked out by hand from 0.5 sin(0.1 x + t) + 0.3 sin(0.3 x - 1.1 t).
    EXPECT_FLOAT_EQ(strip[0].x, -40);
    EXPECT_NEAR(strip[0].y, 0.1803026, 1e-6);
    EXPECT_FLOAT_EQ(strip[1].x, -39);
    EXPECT_NEAR(strip[1].y, 0.2211064, 1e-6);
    EXPECT_EQ(strip[2], vec2(-40, -30));
    EXPECT_EQ(strip[3], vec2(-39, -30));
    // Last column ends at the right edge.
    const std::size_t last = strip.size() - 4;
    EXPECT_FLOAT_EQ(strip[last].x, 39);
    EXPECT_NEAR(strip[last].y, -0.7722310, 1e-6);
    EXPECT_FLOAT_EQ(strip[last + 1].x, 40);
    EXPECT_NEAR(strip[last + 1].y, -0.7583190, 1e-6);
    EXPECT_EQ(strip[last + 3], vec2(40, -30));

    // Neighbouring columns meet: no gaps or overlaps in the strip.
    for (std::size_t i = 4; i < strip.size(); i += 4)
    {
        SCOPED_TRACE("column " + std::to_string(i / 4));
        EXPECT_EQ(strip[i], strip[i - 3]);
    }
}

TEST(worldDrawingTest, flatSeaWithoutWaves)
{
    world w(vec2(0, -9.8f), 4, 0.01);
    w.waveHeight = 0;
    w.time = 3.7;
    const std::vector<vec2> strip = seaStrip(w, -10, 30, -200);
    ASSERT_EQ(strip.size(), static_cast<std::size_t>(SEA_COLUMNS * 4));
    for (std::size_t i = 0; i < strip.size(); i += 4)
    {
        SCOPED_TRACE("column " + std::to_string(i / 4));
        EXPECT_EQ(strip[i].y, 0);
        EXPECT_EQ(strip[i + 1].y, 0);
        EXPECT_EQ(strip[i + 2].y, -200);
        EXPECT_EQ(strip[i + 3].y, -200);
        EXPECT_FLOAT_EQ(strip[i + 1].x - strip[i].x, 0.5f); // 40 units over 80 columns
    }
}

TEST(worldDrawingTest, noSeaForAnEmptyOrInvertedView)
{
    world w(vec2(0, -9.8f), 4, 0.01);
    EXPECT_TRUE(seaStrip(w, 5, 5, -30).empty());
    EXPECT_TRUE(seaStrip(w, 5, -5, -30).empty());
}
