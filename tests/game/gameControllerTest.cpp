#include "game/gameController.h"

#include "sim/material.h"
#include "sim/world.h"
#include "tests/content/contentTestSupport.h"
#include "tests/support/pngChunks.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>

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
// cannot be used (unreadable, or without a pixel of a catalogued colour)
// prints its one error line and leaves the world, its ship, its time and its
// check report as they were; a good one replaces the world.
TEST(gameControllerTest, loadShipInNewWorldKeepsTheWorldWhenThePictureFails)
{
    scratchFolder folder;
    writePicture("good.png", {"ww", "ww"}, {{'w', wxColour(200, 150, 100)}});
    writePicture("photo.jpg", {"ww"}, {{'w', wxColour(200, 150, 100)}}, wxBITMAP_TYPE_JPEG);
    // one step of red off the catalogue's colour, and a colour near nothing
    writePicture("offcolour.png", {"wwk"}, {{'w', wxColour(201, 150, 100)}, {'k', wxColour(0, 0, 0)}});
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
        // the header, then a data chunk declaring 1.6 GB that the file does not hold
        {"overrun.png", pngBytes.substr(0, 33) + pngChunks::big32(1626807576) + "IDAT",
         "Error: could not read ship picture \"overrun.png\": damaged or unsupported PNG\n"},
        {"offcolour.png", "",
         "Error: ship picture \"offcolour.png\" has no pixel of a catalogued colour; not loaded (near "
         "misses: "
         "#C99664 for Unspecified #C89664, 2 pixels)\n"},
    };
    for (const newWorldCase& c : cases)
    {
        SCOPED_TRACE(c.file);
        gameController game;
        game.materials.push_back(makeMaterial(200, 150, 100));
        {
            capturedOutput quiet;
            ASSERT_TRUE(game.loadShipInNewWorld("good.png"));
        }
        world* before = game.currentWorld;
        const std::string report = game.shipCheckReport;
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
        EXPECT_EQ(game.shipCheckReport, report);
    }

    // A good picture: a fresh world at time 0 with the controller's settings
    // and only the new ship; its check report comes before its load line
    // and ends in the summary.
    gameController game;
    game.materials.push_back(makeMaterial(200, 150, 100));
    game.waveHeight = 3;
    {
        capturedOutput quiet;
        game.loadShipInNewWorld("good.png");
    }
    game.currentWorld->update(TICK_DT);
    game.shipCheckReport.clear();
    capturedOutput out;
    EXPECT_TRUE(game.loadShipInNewWorld("good.png"));
    EXPECT_EQ(out.str(), game.shipCheckReport + "Loaded ship \"good.png\": 4 points, 6 springs.\n");
    EXPECT_EQ(game.shipCheckReport.rfind("Ship check of \"good.png\"", 0), 0u) << game.shipCheckReport;
    EXPECT_EQ(game.shipCheckSummary,
              "Ship check \"good.png\": floats at a draft of 0.0; no warnings; 1 hint.");
    const std::size_t lastLine = game.shipCheckReport.rfind('\n', game.shipCheckReport.size() - 2) + 1;
    EXPECT_EQ(game.shipCheckReport.substr(lastLine), game.shipCheckSummary + "\n");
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

// The start-up load takes whatever ship.png holds: a picture without a
// catalogued colour still gives a ship, without points, after its report.
TEST(gameControllerTest, loadShipTakesAPictureWithoutCataloguedColours)
{
    scratchFolder folder;
    writePicture("ship.png", {"ww"}, {{'w', wxColour(201, 150, 100)}});
    gameController game;
    game.materials.push_back(makeMaterial(200, 150, 100));
    capturedOutput out;
    game.loadShip("ship.png");
    EXPECT_EQ(game.currentWorld->ships.size(), 1u);
    EXPECT_EQ(game.currentWorld->points.size(), 0u);
    EXPECT_NE(game.shipCheckReport.find("Warning: no pixel has the colour of a catalogued material"),
              std::string::npos)
        << game.shipCheckReport;
    EXPECT_EQ(out.str(), game.shipCheckReport + "Loaded ship \"ship.png\": 0 points, 0 springs.\n");
}

// Checking a picture alone prints its report and gives the exit status of
// `flotsim --check`: 0 with no warning, 1 with warnings, 2 when the picture
// cannot be read. The world is left alone.
TEST(gameControllerTest, checkPictureFileGivesTheExitStatus)
{
    scratchFolder folder;
    const std::map<char, wxColour> legend = {{'w', wxColour(200, 150, 100)}, {'o', wxColour(201, 150, 100)}};
    writePicture("good.png", {"ww", "ww"}, legend);
    writePicture("ring.png", {"www", "w.w", "www"}, legend);
    writePicture("offcolour.png", {"oo"}, legend);
    writePicture("speck.png", {"wwo"}, legend);
    folder.write("text.png", "not a picture");
    struct statusCase
    {
        const char* file;
        int status;
        const char* printed; // a part of the output
    };
    const statusCase cases[] = {
        {"good.png", 0, "no warnings"},
        {"ring.png", 1, "Warning: 1 hollow space"},
        {"offcolour.png", 1, "Warning: no pixel has the colour of a catalogued material"},
        {"speck.png", 1, "Warning: 1 pixel of #C99664, the first at (2, 0)"},
        {"missing.png", 2, "Error: could not open ship picture \"missing.png\""},
        {"text.png", 2, "Error: could not read ship picture \"text.png\": not a PNG picture"},
    };
    gameController game;
    game.materials.push_back(makeMaterial(200, 150, 100));
    for (const statusCase& c : cases)
    {
        SCOPED_TRACE(c.file);
        capturedOutput out;
        EXPECT_EQ(game.checkPictureFile(c.file), c.status);
        EXPECT_NE(out.str().find(c.printed), std::string::npos) << out.str();
        EXPECT_TRUE(game.currentWorld->ships.empty());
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

namespace
{
// Fit Ship centres the camera on the points' bounds and zooms so that the
// tighter of height and width fills FIT_SHARE of the canvas (800 x 600, so
// a zoom of z shows 2z high and 8z/3 wide); without points nothing moves.
TEST(gameControllerTest, fitShipFillsTheCanvasWithThePoints)
{
    struct fitCase
    {
        std::vector<vec2> points;
        bool fitted;
        float camX, camY, zoom;
    };
    const fitCase cases[] = {
        {{{-40, 0}, {40, 10}}, true, 0, 5, 37.5f},                  // wide: 80 units fill 0.8 of 8z/3
        {{{100, -30}, {104, 30}}, true, 102, 0, 37.5f},             // tall: 60 units fill 0.8 of 2z
        {{{500, 500}}, true, 500, 500, MIN_ZOOM},                   // one point: the closest view
        {{{-2e4f, 0}, {0, 0}, {2e4f, 1}}, true, 0, 0.5f, MAX_ZOOM}, // wider than the widest view
        {{}, false, 7, 8, 30},                                      // no points: the camera stays
    };
    for (const fitCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.points.size() << " points, camera " << c.camX << "," << c.camY);
        gameController game;
        game.canvasWidth = 800;
        game.canvasHeight = 600;
        game.camX = 7;
        game.camY = 8;
        game.zoom = 30;
        for (vec2 at : c.points)
            new point(game.currentWorld, at, nullptr, 1);
        EXPECT_EQ(game.fitShip(), c.fitted);
        EXPECT_FLOAT_EQ(game.camX, c.camX);
        EXPECT_FLOAT_EQ(game.camY, c.camY);
        EXPECT_FLOAT_EQ(game.zoom, c.zoom);
        EXPECT_FALSE(game.shipOutOfView());
    }
}

// A ship is out of view only when none of its points is on the canvas; a
// single point just inside an edge keeps it in view.
TEST(gameControllerTest, shipOutOfViewWhenNoPointIsVisible)
{
    struct viewCase
    {
        vec2 at;
        bool out;
    };
    const viewCase cases[] = {
        // canvas 800 x 600 at zoom 30 around (0, 0): x within 40, y within 30
        {{0, 0}, false},      // the middle
        {{39.9f, 0}, false},  // just inside the right edge
        {{0, -29.9f}, false}, // just inside the bottom
        {{40.1f, 0}, true},   // just outside the right edge
        {{0, 30.1f}, true},   // just above the top
        {{-500, 0}, true},    // far away
    };
    for (const viewCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "point at " << c.at.x << "," << c.at.y);
        gameController game;
        game.canvasWidth = 800;
        game.canvasHeight = 600;
        game.zoom = 30;
        new point(game.currentWorld, vec2(-500, 0), nullptr, 1);
        if (!c.out || c.at.x != -500)
            new point(game.currentWorld, c.at, nullptr, 1);
        EXPECT_EQ(game.shipOutOfView(), c.out);
    }
}

// Springs taken by the smash tool are not broken ones; those lost by
// overstretching are, counted from the load on.
TEST(gameControllerTest, springsBrokenLeavesOutTheSmashedOnes)
{
    gameController game;
    game.canvasWidth = 800;
    game.canvasHeight = 600;
    game.running = false;
    world& w = *game.currentWorld;
    point* a = new point(&w, vec2(0, 0), nullptr, 1);
    point* b = new point(&w, vec2(1, 0), nullptr, 1);
    point* c = new point(&w, vec2(30, 0), nullptr, 1);
    point* d = new point(&w, vec2(31, 0), nullptr, 1);
    new spring(&w, a, b, nullptr);
    spring* stretched = new spring(&w, c, d, nullptr);
    new spring(&w, b, c, nullptr);
    game.loadShip("no such picture.png"); // adds nothing: the springs above count as loaded
    EXPECT_EQ(game.springsBroken(), 0u);

    // Smash at pixel (400, 300), world (0, 0): point a and its spring go.
    game.mouseX = 400;
    game.mouseY = 300;
    game.mouseLeftDown = true;
    game.update();
    game.mouseLeftDown = false;
    EXPECT_EQ(w.springs.size(), 2u);
    EXPECT_EQ(game.springsBroken(), 0u);

    delete stretched; // as the breaking pass removes an overstretched spring
    EXPECT_EQ(game.springsBroken(), 1u);
}

// The water held by every point, in full points.
TEST(gameControllerTest, waterTakenInSumsThePoints)
{
    gameController game;
    EXPECT_EQ(game.waterTakenIn(), 0);
    const double amounts[] = {0.25, 1, 1.5};
    for (double water : amounts)
        (new point(game.currentWorld, vec2(0, 0), nullptr, 1))->water = water;
    EXPECT_DOUBLE_EQ(game.waterTakenIn(), 2.75);
}
} // namespace
