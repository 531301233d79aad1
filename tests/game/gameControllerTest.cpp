#include "game/gameController.h"

#include "sim/material.h"
#include "sim/world.h"

#include <gtest/gtest.h>

namespace
{
struct toWorldCase
{
    float camX, camY;
    float px, py;
    float x, y;
};

TEST(gameControllerTest, screenToWorldInvertsTheProjection)
{
    const toWorldCase cases[] = {
        // canvas 800x600, zoom 30
        {0, 0, 0, 0, -40, 30},       // top-left corner
        {0, 0, 400, 300, 0, 0},      // centre shows the camera
        {0, 0, 800, 600, 40, -30},   // bottom-right corner: canvas y down, world y up
        {10, -5, 0, 0, -30, 25},     // moved camera
        {10, -5, 400, 300, 10, -5},  //
        {10, -5, 800, 600, 50, -35}, //
    };
    gameController game;
    game.canvasWidth = 800;
    game.canvasHeight = 600;
    game.zoom = 30;
    for (const toWorldCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "camera " << c.camX << "," << c.camY << " pixel " << c.px << "," << c.py);
        game.camX = c.camX;
        game.camY = c.camY;
        const vec2 p = game.screenToWorld(vec2(c.px, c.py));
        EXPECT_FLOAT_EQ(p.x, c.x);
        EXPECT_FLOAT_EQ(p.y, c.y);
    }
}
} // namespace

namespace
{
// The held tool acts at the pointer's world position even while paused, and
// a canvas without area disables it.
TEST(gameControllerTest, updateAppliesTheToolAtThePointer)
{
    struct toolCase
    {
        int tool;
        int canvasHeight;
        bool running;
        bool removed;    // the point under the pointer is smashed
        double elapsed;  // simulated time after one update
    };
    const toolCase cases[] = {
        {TOOL_SMASH, 600, false, true, 0},     // paused: the tool still acts, no step
        {TOOL_SMASH, 600, true, true, TICK_DT}, // running: one step of TICK_DT
        {TOOL_GRAB, 600, false, false, 0},     // grab keeps the point
        {TOOL_SMASH, 0, false, false, 0},      // no canvas area: no tool
    };
    for (const toolCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "tool " << c.tool << " height " << c.canvasHeight);
        gameController game;
        game.canvasWidth = 800;
        game.canvasHeight = c.canvasHeight;
        game.zoom = 30;
        game.running = c.running;
        game.tool = c.tool;
        // pixel (400, 150) is world (0, 15) on an 800 x 600 canvas
        point* target = new point(game.currentWorld, vec2(0, 15), nullptr, 1);
        point* farAway = new point(game.currentWorld, vec2(20, 15), nullptr, 1);
        (void)farAway;
        game.mouseLeftDown = true;
        game.mouseX = 400;
        game.mouseY = 150;
        if (c.running)
        {
            // a stepping world needs materials on its points
            static material plain;
            target->mat = &plain;
            farAway->mat = &plain;
        }
        const std::size_t before = game.currentWorld->points.size();
        game.update();
        EXPECT_EQ(game.currentWorld->points.size(), c.removed ? before - 1 : before);
        EXPECT_DOUBLE_EQ(game.currentWorld->time, c.elapsed);
    }
}
} // namespace
