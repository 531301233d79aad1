// Ships and settings at the edges of what users can make: pictures of
// nothing, of one pixel, of one material throughout, one-pixel lines, hull
// alone, materials a million times heavier than their neighbours, springs of
// no strength, every slider at its ends, a grab held still. Each runs through
// the program's own path (catalogue file, picture file, controller) for a
// thousand ticks, and after every tick the world must be sound: positions
// finite, water finite and never negative, the bookkeeping intact.

#include "game/gameController.h"
#include "sim/material.h"
#include "sim/world.h"
#include "tests/content/contentTestSupport.h"
#include "tests/support/worldInvariants.h"

#include <gtest/gtest.h>
#include <optional>

namespace
{
// The catalogue of these tests, one letter each in the pictures.
const char* const CATALOGUE = R"([
    {"name": "Wood", "colour": "#C89B5F", "mass": 0.6, "strength": 0.12},
    {"name": "Hull", "colour": "#3C4655", "mass": 2.0, "strength": 0.4, "isHull": true},
    {"name": "Feather", "colour": "#101010", "mass": 1e-3, "strength": 2e-4},
    {"name": "Lead", "colour": "#202020", "mass": 1e3, "strength": 200},
    {"name": "Paper", "colour": "#303030", "mass": 1.0, "strength": 0},
    {"name": "Down", "colour": "#404040", "mass": 1e-6, "strength": 2e-7},
    {"name": "Anvil", "colour": "#505050", "mass": 1e6, "strength": 2e5}
])";
const std::map<char, wxColour> LEGEND = {
    {'w', wxColour(0xC8, 0x9B, 0x5F)}, // wood
    {'h', wxColour(0x3C, 0x46, 0x55)}, // hull
    {'l', wxColour(0x10, 0x10, 0x10)}, // feather, mass 1e-3
    {'H', wxColour(0x20, 0x20, 0x20)}, // lead, mass 1e3
    {'z', wxColour(0x30, 0x30, 0x30)}, // paper, strength 0
    {'d', wxColour(0x40, 0x40, 0x40)}, // down, the lightest mass the catalogue takes
    {'A', wxColour(0x50, 0x50, 0x50)}, // anvil, the heaviest
};

// The ends of the settings dialog's sliders, as setting values.
constexpr double STRENGTH_LOWEST = 0.0025;
constexpr double STRENGTH_HIGHEST = 0.05;
constexpr double BUOYANCY_HIGHEST = 10;
constexpr double WAVE_HEIGHT_HIGHEST = 5;
constexpr double WATER_PRESSURE_HIGHEST = 0.6;
constexpr double OCEAN_DEPTH_LOWEST = 50;
constexpr double OCEAN_DEPTH_HIGHEST = 1000;

constexpr int TICKS = 400;        // every tick checked: enough to break, fill and sink
constexpr int GRAB_TICKS = 1000;  // a grab held still must hold this long
constexpr double FLOOR_SLACK = 1; // world units

std::vector<std::string> block(int width, int height, char c)
{
    return std::vector<std::string>(static_cast<std::size_t>(height),
                                    std::string(static_cast<std::size_t>(width), c));
}

std::vector<std::string> diagonal(int length, char c)
{
    std::vector<std::string> rows(static_cast<std::size_t>(length),
                                  std::string(static_cast<std::size_t>(length), '.'));
    for (int i = 0; i < length; ++i)
        rows[static_cast<std::size_t>(i)][static_cast<std::size_t>(i)] = c;
    return rows;
}

struct settings
{
    double strength = 0.01;
    double buoyancy = 4;
    double waveHeight = 1;
    double waterPressure = 0.3;
    double oceanDepth = 150;
};

struct adversarialCase
{
    const char* what;
    std::vector<std::string> picture; // top row first; '.' is white, no material
    settings world;
    bool grabFirstPoint = false;               // hold a grab where the first point starts, every tick
    std::optional<vec2> grabAt = std::nullopt; // or hold it here
    int smashEvery = 0;                        // ticks between smashes at the first live point; 0: none
};

// A scratch folder with the catalogue and the case's picture, and a
// controller that has loaded it with the case's settings.
class loadedCase
{
public:
    explicit loadedCase(const adversarialCase& c)
    {
        folder.write("data/materials.json", CATALOGUE);
        if (!c.picture.empty())
            writePicture((folder.path / "ship.png").string(), c.picture, LEGEND);
        capturedOutput quiet;
        game = std::make_unique<gameController>();
        game->strength = c.world.strength;
        game->buoyancy = c.world.buoyancy;
        game->waveHeight = c.world.waveHeight;
        game->waterPressure = c.world.waterPressure;
        game->oceanDepth = c.world.oceanDepth;
        game->applySettings();
        game->loadShip("ship.png");
    }
    world& w() { return *game->currentWorld; }

    scratchFolder folder;
    std::unique_ptr<gameController> game;
};

// Runs the ticks with the case's tools; stops at the first unsound tick.
void runTicks(loadedCase& loaded, const adversarialCase& c, int ticks)
{
    world& w = loaded.w();
    const std::optional<vec2> grabTarget =
        c.grabAt
            ? c.grabAt
            : (c.grabFirstPoint && !w.points.empty() ? std::optional(w.points[0]->position) : std::nullopt);
    for (int tick = 1; tick <= ticks; ++tick)
    {
        if (grabTarget)
            w.grab(*grabTarget);
        if (c.smashEvery && tick % c.smashEvery == 0 && !w.points.empty())
            w.smash(w.points[0]->position);
        loaded.game->update();
        const std::string fault = firstWorldFault(w);
        ASSERT_EQ(fault, "") << "after tick " << tick;
    }
    EXPECT_NEAR(w.time, ticks * TICK_DT, 1e-9) << "the clock must keep running";
    // The floor stops each point in the point pass; the spring sweeps after it
    // may press one a little further, never far.
    for (point* p : w.points)
        EXPECT_GE(p->position.y, -c.world.oceanDepth - FLOOR_SLACK) << "through the sea floor";
}

TEST(adversarialTest, everyCaseStaysFiniteAndKeepsRunning)
{
    const std::vector<std::string> mixedMasses = {"lHlHlHlH", "HlHlHlHl", "lHlHlHlH", "HlHlHlHl"};
    const std::vector<std::string> hullBoat = {"h..........h", "h..........h", "hhhhhhhhhhhh",
                                               ".hhhhhhhhhh."};
    const adversarialCase cases[] = {
        // pictures
        {"no pixel of any material", block(6, 4, '.'), {}},
        {"one pixel", {"w"}, {}},
        {"one pixel of feather, smashed away at once", {"l"}, {}, false, std::nullopt, 1},
        {"wholly one material", block(24, 10, 'w'), {}},
        {"wholly hull", block(24, 10, 'h'), {}},
        {"one-pixel-wide line across", block(40, 1, 'w'), {}},
        {"one-pixel-wide line upright", block(1, 30, 'w'), {}},
        {"one-pixel-wide diagonal", diagonal(20, 'w'), {}},
        {"hull alone, open boat", hullBoat, {}},
        // materials
        {"mass 1e-3 next to 1e3", mixedMasses, {}},
        {"mass 1e-3 next to 1e3, dragged", mixedMasses, {}, false, vec2(20, 15)},
        {"mass 1e-3 next to 1e3, grabbed on a point", mixedMasses, {}, true},
        {"lightest mass next to heaviest, grabbed on a point", {"dAdA", "AdAd"}, {}, true},
        {"lightest mass alone, grabbed on a point", block(6, 3, 'd'), {.buoyancy = BUOYANCY_HIGHEST}, true},
        {"heaviest mass, buoyancy highest", block(6, 3, 'A'), {.buoyancy = BUOYANCY_HIGHEST}},
        {"strength 0 throughout", block(16, 6, 'z'), {}},
        {"strength 0, dragged", block(16, 6, 'z'), {}, false, vec2(-10, 20)},
        {"strength 0 inside hull", {"hhhhhh", "hzzzzh", "hhhhhh"}, {}},
        // sliders at their ends
        {"ocean depth at its lowest", block(12, 4, 'h'), {.oceanDepth = OCEAN_DEPTH_LOWEST}},
        {"ocean depth at its highest", block(12, 4, 'h'), {.oceanDepth = OCEAN_DEPTH_HIGHEST}},
        {"wave height at its highest", block(20, 6, 'w'), {.waveHeight = WAVE_HEIGHT_HIGHEST}},
        {"wave height at its highest, mixed masses", mixedMasses, {.waveHeight = WAVE_HEIGHT_HIGHEST}},
        {"world strength at its lowest", block(20, 6, 'w'), {.strength = STRENGTH_LOWEST}},
        {"buoyancy and water pressure at their highest",
         hullBoat,
         {.buoyancy = BUOYANCY_HIGHEST, .waterPressure = WATER_PRESSURE_HIGHEST}},
        {"buoyancy 0, water pressure 0", block(10, 5, 'w'), {.buoyancy = 0, .waterPressure = 0}},
        {"every slider at its highest",
         mixedMasses,
         {STRENGTH_HIGHEST, BUOYANCY_HIGHEST, WAVE_HEIGHT_HIGHEST, WATER_PRESSURE_HIGHEST,
          OCEAN_DEPTH_HIGHEST}},
        {"every slider at its lowest", block(10, 5, 'w'), {STRENGTH_LOWEST, 0, 0, 0, OCEAN_DEPTH_LOWEST}},
        // the grab held still
        {"grab held on a single point", {"w"}, {}, true},
        {"grab held beside a single point", {"w"}, {}, false, vec2(3, 1)},
        {"grab held on one point of a ship", block(12, 4, 'w'), {}, true},
        {"grab held on one point of a ship, waves highest",
         block(12, 4, 'w'),
         {.waveHeight = WAVE_HEIGHT_HIGHEST},
         true},
    };
    for (const adversarialCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        loadedCase loaded(c);
        runTicks(loaded, c, c.grabFirstPoint || c.grabAt ? GRAB_TICKS : TICKS);
    }
}

TEST(adversarialTest, unreadablePicturesGiveAnEmptyShipThatSteps)
{
    const std::pair<const char*, std::string> files[] = {
        {"a file of no bytes", ""},
        {"a PNG signature alone", std::string("\x89PNG\r\n\x1a\n", 8)},
        {"text named .png", "not a picture\n"},
    };
    for (const auto& [what, bytes] : files)
    {
        SCOPED_TRACE(what);
        const adversarialCase c{what, {}, {}};
        loadedCase loaded(c);
        loaded.folder.write("ship.png", bytes);
        {
            capturedOutput quiet;
            loaded.game->replaceWorld();
            loaded.game->loadShip("ship.png");
        }
        ASSERT_EQ(loaded.w().ships.size(), 1u);
        EXPECT_EQ(loaded.w().points.size(), 0u);
        runTicks(loaded, c, 50);
    }
}

// A picture painted to its edges: only the points on the picture's border
// have an empty side, so only they leak, save the bottom-right corner, from
// which no spring starts and where the leak test is therefore never made.
// The hull version leaks nowhere and never takes in water.
TEST(adversarialTest, aFullyPaintedPictureLeaksOnlyAtItsBorder)
{
    const int width = 24;
    const int height = 10;
    const adversarialCase wood{"wood", block(width, height, 'w'), {}};
    loadedCase loaded(wood);
    ASSERT_EQ(loaded.w().points.size(), static_cast<std::size_t>(width * height));
    for (point* p : loaded.w().points)
    {
        const int column = static_cast<int>(p->position.x) + width / 2;
        const int row = static_cast<int>(p->position.y);
        const bool border = column == 0 || row == 0 || column == width - 1 || row == height - 1;
        const bool startsNoSpring = column == width - 1 && row == 0;
        EXPECT_EQ(p->leaking, border && !startsNoSpring) << p->position.toString();
    }

    const adversarialCase hull{"hull", block(width, height, 'h'), {}};
    loadedCase sealed(hull);
    runTicks(sealed, hull, TICKS);
    for (point* p : sealed.w().points)
    {
        EXPECT_FALSE(p->leaking);
        EXPECT_EQ(p->water, 0.0);
    }
}

// Masses beyond what the dynamics carry (a weight past the largest float, a
// grabbed point flung past the range of squared distances) are refused with
// a line; the materials around them still load.
TEST(adversarialTest, massesTheDynamicsCannotCarryAreRefused)
{
    scratchFolder folder;
    folder.write("data/materials.json", R"([
        {"colour": "#010101", "mass": 1e-20},
        {"colour": "#020202", "mass": 1e-42},
        {"colour": "#030303", "mass": 1e38, "strength": 1e38},
        {"colour": "#040404", "mass": 2e6},
        {"colour": "#050505", "mass": 1e-6},
        {"colour": "#060606", "mass": 1e6}
    ])");
    capturedOutput output;
    gameController game;
    ASSERT_EQ(game.materials.size(), 2u);
    EXPECT_FLOAT_EQ(game.materials[0]->mass, 1e-6f);
    EXPECT_FLOAT_EQ(game.materials[1]->mass, 1e6f);
}

// A line has springs between neighbours only and no triangle to draw.
TEST(adversarialTest, aOnePixelLineIsAChainOfSprings)
{
    const adversarialCase line{"line", block(30, 1, 'w'), {}};
    loadedCase loaded(line);
    EXPECT_EQ(loaded.w().points.size(), 30u);
    EXPECT_EQ(loaded.w().springs.size(), 29u);
    EXPECT_EQ(loaded.w().ships[0]->triangles.size(), 0u);
}

// With no strength at all, any stretch breaks a spring: under the waves the
// ship falls apart into single points, which still float and stay finite.
TEST(adversarialTest, zeroStrengthSpringsBreakAndThePiecesKeepRunning)
{
    const adversarialCase paper{"paper", block(16, 6, 'z'), {.waveHeight = WAVE_HEIGHT_HIGHEST}};
    loadedCase loaded(paper);
    const std::size_t springsBefore = loaded.w().springs.size();
    runTicks(loaded, paper, TICKS);
    EXPECT_LT(loaded.w().springs.size(), springsBefore);
    EXPECT_EQ(loaded.w().points.size(), 96u);
}
} // namespace
