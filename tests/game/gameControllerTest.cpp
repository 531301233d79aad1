#include "game/gameController.h"

#include "sim/material.h"
#include "sim/world.h"
#include "tests/content/contentTestSupport.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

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
        SCOPED_TRACE(testing::Message()
                     << "camera " << c.camX << "," << c.camY << " pixel " << c.px << "," << c.py);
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
        bool removed;   // the point under the pointer is smashed
        bool pulled;    // the point 20 units to the right feels a force toward the pointer
        double elapsed; // simulated time after one update
    };
    const toolCase cases[] = {
        {TOOL_SMASH, 600, false, true, false, 0},      // paused: the tool still acts, no step
        {TOOL_SMASH, 600, true, true, false, TICK_DT}, // running: one step of TICK_DT
        {TOOL_GRAB, 600, false, false, true, 0},       // grab keeps the point and pulls the others
        {TOOL_SMASH, 0, false, false, false, 0},       // no canvas area: no tool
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
        EXPECT_EQ(farAway->force.x < 0 && farAway->force.y == 0, c.pulled)
            << farAway->force.x << ", " << farAway->force.y;
        EXPECT_DOUBLE_EQ(game.currentWorld->time, c.elapsed);
    }
}
} // namespace

namespace
{
struct newWorldCase
{
    const char* file;
    std::string content; // empty: write nothing
    std::string output;  // the whole output of the load
};

// Load Ship reads the picture before it touches the world: a picture that
// cannot be used prints its one error line and leaves the world, its ship
// and its time as they were; a good one replaces the world.
TEST(gameControllerTest, loadShipInNewWorldKeepsTheWorldWhenThePictureFails)
{
    scratchFolder folder;
    writePicture("good.png", {"ww", "ww"}, {{'w', wxColour(200, 150, 100)}});
    writePicture("photo.jpg", {"ww"}, {{'w', wxColour(200, 150, 100)}}, wxBITMAP_TYPE_JPEG);
    std::ifstream jpeg("photo.jpg", std::ios::binary);
    const std::string jpegBytes((std::istreambuf_iterator<char>(jpeg)), std::istreambuf_iterator<char>());
    std::ifstream png("good.png", std::ios::binary);
    const std::string pngBytes((std::istreambuf_iterator<char>(png)), std::istreambuf_iterator<char>());
    // A header declaring 3000 x 3000 pixels, then nothing.
    const std::string huge =
        pngBytes.substr(0, 16) + std::string("\0\0\x0b\xb8\0\0\x0b\xb8\x08\x02\0\0\0", 13);
    const newWorldCase cases[] = {
        {"missing.png", "",
         "Error: could not open ship picture \"missing.png\": No such file or directory\n"},
        {"photo.png", jpegBytes, "Error: could not read ship picture \"photo.png\": not a PNG picture\n"},
        {"cut.png", pngBytes.substr(0, pngBytes.size() / 2),
         "Error: could not read ship picture \"cut.png\": damaged or unsupported PNG\n"},
        {"huge.png", huge,
         "Error: ship picture \"huge.png\" has 9000000 pixels, more than the limit of 4194304; not loaded\n"},
    };
    for (const newWorldCase& c : cases)
    {
        SCOPED_TRACE(c.file);
        gameController game;
        game.materials.push_back(makeMaterial(200, 150, 100));
        ASSERT_TRUE(game.loadShipInNewWorld("good.png"));
        world* before = game.currentWorld;
        game.currentWorld->update(TICK_DT);
        if (!c.content.empty())
            folder.write(c.file, c.content);
        capturedOutput out;
        EXPECT_FALSE(game.loadShipInNewWorld(c.file));
        EXPECT_EQ(out.str(), c.output);
        EXPECT_EQ(game.currentWorld, before);
        EXPECT_EQ(game.currentWorld->ships.size(), 1u);
        EXPECT_EQ(game.currentWorld->points.size(), 4u);
        EXPECT_DOUBLE_EQ(game.currentWorld->time, TICK_DT);
    }

    // A good picture: a fresh world at time 0 with the controller's settings
    // and only the new ship, and only the load line.
    gameController game;
    game.materials.push_back(makeMaterial(200, 150, 100));
    game.waveHeight = 3;
    game.loadShipInNewWorld("good.png");
    game.currentWorld->update(TICK_DT);
    capturedOutput out;
    EXPECT_TRUE(game.loadShipInNewWorld("good.png"));
    EXPECT_EQ(out.str(), "Loaded ship \"good.png\": 4 points, 6 springs.\n");
    EXPECT_EQ(game.currentWorld->ships.size(), 1u);
    EXPECT_EQ(game.currentWorld->points.size(), 4u);
    EXPECT_EQ(game.currentWorld->time, 0);
    EXPECT_EQ(game.currentWorld->waveHeight, 3);
}

// The eight settings reach the world when applied, and every new world
// starts with them; until then a world keeps its own.
TEST(gameControllerTest, settingsReachTheWorldAndEveryNewOne)
{
    gameController game;
    EXPECT_EQ(game.rigidity, 0);
    EXPECT_EQ(game.currentWorld->rigidity, 0);
    game.strength = 0.03;
    game.buoyancy = 7;
    game.waveHeight = 2.5;
    game.waterPressure = 0.12;
    game.oceanDepth = 400;
    game.highlightStress = true;
    game.quickWaterFix = true;
    game.rigidity = 10;
    EXPECT_EQ(game.currentWorld->rigidity, 0);
    for (bool replaced : {false, true})
    {
        SCOPED_TRACE(replaced ? "a new world" : "applied");
        if (replaced)
            game.replaceWorld();
        else
            game.applySettings();
        const world& w = *game.currentWorld;
        EXPECT_EQ(w.strength, 0.03);
        EXPECT_EQ(w.buoyancy, 7);
        EXPECT_EQ(w.waveHeight, 2.5);
        EXPECT_EQ(w.waterPressure, 0.12);
        EXPECT_EQ(w.oceanDepth, 400);
        EXPECT_TRUE(w.highlightStress);
        EXPECT_TRUE(w.quickWaterFix);
        EXPECT_EQ(w.rigidity, 10);
    }
}
} // namespace

namespace
{
struct zoomCase
{
    std::vector<int> notches; // wheel turns in a row, away from the user positive
    float zoom;               // expected afterwards; 0: anywhere inside the range
};

// However far the wheel turns, the zoom stays where the projection is finite
// and every canvas pixel maps to its own world position, and turning back
// always brings the view back.
TEST(gameControllerTest, zoomStaysWithinItsRange)
{
    const double notch = std::pow(0.998, 120);
    const int fromMaxToStart = static_cast<int>(std::round(std::log(MAX_ZOOM / 30.0) / -std::log(notch)));
    const int fromMinToStart = static_cast<int>(std::round(std::log(30.0 / MIN_ZOOM) / -std::log(notch)));
    const zoomCase cases[] = {
        {{-1}, static_cast<float>(30 / notch)}, // one notch out, unclamped
        {{-400}, MAX_ZOOM},                     // far out stops at the largest zoom
        {{400}, MIN_ZOOM},                      // far in stops at the smallest
        {{-4000, 4000}, MIN_ZOOM},              // all the way out and in again
        {{-400, fromMaxToStart}, 0},            // back from far out: the ship in view
        {{400, -fromMinToStart}, 0},            //
        {{-1, 1}, 30},                          // unclamped turns cancel, near enough
    };
    for (const zoomCase& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.notches));
        gameController game;
        game.canvasWidth = 640;
        game.canvasHeight = 480;
        for (int n : c.notches)
            for (int i = 0; i < std::abs(n); ++i)
                game.zoomBy(n > 0 ? notch : 1 / notch);
        if (c.zoom > 0)
            EXPECT_NEAR(game.zoom, c.zoom, c.zoom * 1e-5);
        else
            EXPECT_TRUE(game.zoom > 30 * notch && game.zoom < 30 / notch) << game.zoom;
        EXPECT_GE(game.zoom, MIN_ZOOM);
        EXPECT_LE(game.zoom, MAX_ZOOM);
        // Neighbouring pixels at the corners and the centre map to distinct,
        // finite world positions.
        for (const vec2 pixel : {vec2(0, 0), vec2(320, 240), vec2(639, 479)})
        {
            const vec2 here = game.screenToWorld(pixel);
            const vec2 next = game.screenToWorld(pixel + vec2(1, 1));
            EXPECT_TRUE(std::isfinite(here.x) && std::isfinite(here.y));
            EXPECT_LT(here.x, next.x);
            EXPECT_GT(here.y, next.y);
        }
    }
    // Factors that are no scale change nothing.
    gameController game;
    for (double factor : {0.0, -2.0, std::nan(""), HUGE_VAL})
        game.zoomBy(factor);
    EXPECT_EQ(game.zoom, 30);
}
} // namespace
