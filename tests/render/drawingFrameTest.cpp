// Frames drawn with and without skipping what lies outside the view, and
// from shared arrays or one primitive at a time, must be identical to the
// pixel. Runs in a real X server with Mesa's renderer.

#include "render/culling.h"
#include "render/drawing.h"
#include "render/view.h"
#include "sim/material.h"
#include "sim/world.h"
#include "tests/support/glWindow.h"
#include "tests/support/textShip.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;

// A block ship with most of what the drawing shows: leaks, water tints, broken
// springs, two materials and springs between them. (Red springs are made by
// the test that needs them.)
class drawingFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!window.ok())
            FAIL() << "no X display with GLX (run this under scripts/gui/inXvfb.py)";
        steel.colour = vec3(0.3f, 0.3f, 0.4f);
        steel.isHull = true;
        wood.colour = vec3(0.8f, 0.6f, 0.3f);
        ship* s = buildTextShip(w,
                                {std::string(60, 'w'), std::string(60, 'w'), std::string(60, 'w'),
                                 "S" + std::string(58, 'w') + "S", std::string(60, 'S')},
                                {{'w', &wood}, {'S', &steel}});
        int i = 0;
        for (point* p : s->points)
            p->water = (i++ % 7) * 0.25;
        w->highlightStress = true;
        w->strength = 0.02;
        for (int step = 0; step < 40; ++step)
            w->update(0.02);
        w->smash(vec2(0, 2));
    }
    void TearDown() override { delete w; }

    std::vector<unsigned char> frame(float camX, float camY, float zoom, bool fast,
                                     primitiveDrawing how = primitiveDrawing::sharedArrays)
    {
        allowCulling(fast);
        setPrimitiveDrawing(how);
        setupFrame(camX, camY, zoom, WIDTH, HEIGHT);
        const viewRectangle view = visibleRectangle(camX, camY, zoom, WIDTH, HEIGHT);
        w->render(view.left, view.right, view.bottom);
        std::vector<unsigned char> pixels = window.pixels();
        allowCulling(true);
        setPrimitiveDrawing(primitiveDrawing::sharedArrays);
        return pixels;
    }

    glWindow window{WIDTH, HEIGHT};
    material steel;
    material wood;
    world* w = new world(vec2(0, -9.8f), 4, 0.01);
};

std::size_t differingPixels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.size(); i += 4)
        if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2])
            ++n;
    return n;
}
} // namespace

TEST_F(drawingFrameTest, skippingWhatIsOutsideLeavesTheFrameUnchanged)
{
    struct viewCase
    {
        const char* what;
        float camX, camY, zoom;
    };
    const viewCase cases[] = {
        {"whole ship in view", 0, 0, 40},
        {"start-up zoom on the bow", 25, 2, 30},
        // Edges 0.2 short of a row and a column of springs 0.67 wide.
        {"close on the waterline: wide lines and points", -11.2f, 0.8f, 3},
        {"ship reaching in from the left edge", 35, 3, 8},
        {"edge of the view through the middle", -30.5f, 2.5f, 5},
    };
    const std::vector<unsigned char> empty = [&]
    {
        allowCulling(true);
        setupFrame(0, 500, 10, WIDTH, HEIGHT);
        return window.pixels();
    }();
    for (const viewCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<unsigned char> fast = frame(c.camX, c.camY, c.zoom, true);
        const std::vector<unsigned char> plain = frame(c.camX, c.camY, c.zoom, false);
        EXPECT_EQ(differingPixels(fast, plain), 0u);
        EXPECT_GT(differingPixels(plain, empty), 1000u) << "the ship should be in the frame";
    }
}

std::size_t redSprings(world& w)
{
    std::size_t n = 0;
    for (spring* s : w.springs)
        n += looksStressed(*s);
    return n;
}

TEST_F(drawingFrameTest, sharedArraysDrawTheFrameOfOnePrimitiveAtATime)
{
    // The top of the stern pulled out and down, past a fifth of the springs'
    // breaking stretch: its springs show red under stress display and cross
    // other springs and triangles on the way.
    point* pulled = w->points[4];
    pulled->position += vec2(-3, -8);
    w->highlightStress = true;
    ASSERT_GT(redSprings(*w), 0u);
    std::size_t leaks = 0;
    for (point* p : w->points)
        leaks += p->leaking;
    ASSERT_GT(leaks, 0u);

    struct viewCase
    {
        const char* what;
        float camX, camY, zoom;
    };
    const viewCase views[] = {
        {"whole ship, zoomed out", 0, 0, 40},
        {"on the pulled stern, zoomed in", -28, -1, 6},
    };
    struct settingsCase
    {
        const char* what;
        bool stress;
        bool seaBehind;
    };
    const settingsCase settings[] = {
        {"stress shown, sea over the ship", true, false},
        {"stress shown, sea behind the ship", true, true},
        {"no stress, sea over the ship", false, false},
        {"no stress, sea behind the ship", false, true},
    };
    // What changes the structure between frames: a smash breaks springs and
    // makes leaks, a puncture by hand only takes triangles away.
    const std::function<void()> changes[] = {
        [] {},
        [&] { w->smash(vec2(10, 3)); },
        [&]
        {
            for (point* p : w->points)
                if (!p->triangles.empty() && p->position.x < -25)
                {
                    p->puncture();
                    break;
                }
        },
    };
    for (const std::function<void()>& change : changes)
    {
        change();
        for (const viewCase& v : views)
            for (const settingsCase& c : settings)
            {
                SCOPED_TRACE(std::string(v.what) + "; " + c.what);
                w->highlightStress = c.stress;
                w->quickWaterFix = c.seaBehind;
                const std::vector<unsigned char> arrays = frame(v.camX, v.camY, v.zoom, true);
                const std::vector<unsigned char> single =
                    frame(v.camX, v.camY, v.zoom, true, primitiveDrawing::oneAtATime);
                EXPECT_EQ(differingPixels(arrays, single), 0u);
            }
    }
    // The red is really in those frames.
    w->quickWaterFix = true;
    w->highlightStress = false;
    const std::vector<unsigned char> plain = frame(-28, -1, 6, true);
    w->highlightStress = true;
    EXPECT_GT(differingPixels(frame(-28, -1, 6, true), plain), 50u);
}

TEST(cullBoxTest, boxIsTheViewWidenedByTheWidestPrimitive)
{
    const cullBox box = cullBoxFor({-40, 40, -30, 30}, 600, 3); // 0.1 world units per pixel
    EXPECT_FLOAT_EQ(box.left, -40.7f);
    EXPECT_FLOAT_EQ(box.right, 40.7f);
    EXPECT_FLOAT_EQ(box.bottom, -30.7f);
    EXPECT_FLOAT_EQ(box.top, 30.7f);
    EXPECT_TRUE(box.outside(vec2(-41, 0)));
    EXPECT_FALSE(box.outside(vec2(-40.5f, 30.5f)));
    // A segment crossing the view from outside to outside is drawn.
    EXPECT_FALSE(box.outside(vec2(-50, 0), vec2(50, 0)));
    EXPECT_TRUE(box.outside(vec2(-50, 0), vec2(-45, 100)));
    EXPECT_FALSE(box.outside(vec2(-50, -50), vec2(50, 50), vec2(-50, 50)));
    EXPECT_TRUE(box.outside(vec2(0, 31), vec2(10, 40), vec2(-10, 35)));
}
