#include "game/seaTrial.h"

#include "tests/content/contentTestSupport.h"
#include "tests/support/quietTrial.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace
{
constexpr double DEGREES = 180 / std::numbers::pi;

// The loaded shape turned by angle about the origin, then moved.
std::vector<vec2> placed(const std::vector<vec2>& shape, double angle, vec2 shift)
{
    std::vector<vec2> out;
    for (vec2 p : shape)
        out.push_back(vec2(static_cast<float>(std::cos(angle) * p.x - std::sin(angle) * p.y + shift.x),
                           static_cast<float>(std::sin(angle) * p.x + std::cos(angle) * p.y + shift.y)));
    return out;
}

TEST(seaTrialTest, rigidFitMeasuresOnlyTheChangeOfShape)
{
    const std::vector<vec2> plank = {vec2(-2, 0), vec2(-1, 0), vec2(0, 0),
                                     vec2(1, 0),  vec2(2, 0),  vec2(0, 1)};
    const std::vector<vec2> pair = {vec2(-1, 0), vec2(1, 0)};
    const std::vector<vec2> three = {vec2(-1, 0), vec2(0, 0), vec2(1, 0)};
    struct fitCase
    {
        const char* what;
        std::vector<vec2> loaded, current;
        double rms, degrees;
    };
    const fitCase cases[] = {
        {"unmoved", plank, plank, 0, 0},
        {"moved only", plank, placed(plank, 0, vec2(7, -3)), 0, 0},
        {"turned 30 degrees and moved", plank, placed(plank, 30 / DEGREES, vec2(-4, 2)), 0, 30},
        {"turned the other way", plank, placed(plank, -10 / DEGREES, vec2(0, 0)), 0, -10},
        // stretched to twice its length: each end lies 1 from where the
        // rigid shape would put it
        {"stretched pair", pair, {vec2(-2, 5), vec2(2, 5)}, 1, 0},
        // the middle raised by h = 3: the best placement rises h / 3, leaving
        // residuals h/3, 2h/3, h/3, an RMS of h * sqrt(2) / 3
        {"sagging three", three, {vec2(-1, 0), vec2(0, 3), vec2(1, 0)}, std::sqrt(2.0), 0},
        {"no points", {}, {}, 0, 0},
    };
    for (const fitCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const rigidFit fit = fitRigid(c.loaded, c.current);
        EXPECT_NEAR(fit.rms, c.rms, 1e-5);
        EXPECT_NEAR(fit.angle * DEGREES, c.degrees, 1e-4);
    }
}

// A catalogue of three materials: plating, a light filler that floats, and
// a brittle filler whose springs give at a stretch of 1/10000.
const char* CATALOGUE = R"([
    {"name": "Plate", "colour": "#102030", "mass": 1, "strength": 1, "isHull": true},
    {"name": "Fill", "colour": "#405060", "mass": 1, "strength": 1},
    {"name": "Brittle", "colour": "#708090", "mass": 1, "strength": 0.00001}
])";

const std::map<char, wxColour> LEGEND = {
    {'P', wxColour(0x10, 0x20, 0x30)},
    {'F', wxColour(0x40, 0x50, 0x60)},
    {'B', wxColour(0x70, 0x80, 0x90)},
};

// A box 20 wide and 8 high: plating along the bottom and up both sides,
// filler inside. 34 plate and 126 filler points of mass 1; a dry filler point
// under water is lifted by 3 times its weight, so about 160 / 3 = 53 of them,
// three of the 18-wide filler rows, lie under water: the draft is about four
// (the plate row and three filler rows).
const std::vector<std::string> BOX = {
    "PFFFFFFFFFFFFFFFFFFP", //
    "PFFFFFFFFFFFFFFFFFFP", //
    "PFFFFFFFFFFFFFFFFFFP", //
    "PFFFFFFFFFFFFFFFFFFP", //
    "PFFFFFFFFFFFFFFFFFFP", //
    "PFFFFFFFFFFFFFFFFFFP", //
    "PFFFFFFFFFFFFFFFFFFP", //
    "PPPPPPPPPPPPPPPPPPPP", //
};

// The same box with a brittle column amidships.
std::vector<std::string> brittleBox()
{
    std::vector<std::string> rows = BOX;
    for (std::string& row : rows)
        row[10] = 'B';
    return rows;
}

TEST(seaTrialTest, trialsOfSmallShips)
{
    struct trialCase
    {
        const char* what;
        std::vector<std::string> picture; // empty: no picture at all
        bool holed;
        double seconds;
        bool intact, sank, broke;
    };
    const trialCase cases[] = {
        {"box left alone floats", BOX, false, 60, true, false, false},
        {"box holed along the bottom sinks", BOX, true, 120, false, true, false},
        {"brittle box breaks", brittleBox(), false, 10, false, false, true},
        {"missing picture", {}, false, 10, false, false, false},
    };
    for (const trialCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        scratchFolder folder;
        folder.write("data/materials.json", CATALOGUE);
        if (!c.picture.empty())
        {
            ASSERT_NO_FATAL_FAILURE(writePicture("box.png", c.picture, LEGEND));
        }
        seaTrialOptions options;
        options.shipPath = "box.png";
        options.seconds = c.seconds;
        options.holeBottom = c.holed;
        capturedOutput out;
        const seaTrialResult r = runSeaTrial(options);

        EXPECT_EQ(floatedIntact(r), c.intact);
        EXPECT_EQ(r.sank, c.sank);
        EXPECT_EQ(r.springsBroken > 0, c.broke);
        EXPECT_EQ(r.firstBreakAt > 0, c.broke);
        if (c.picture.empty())
        {
            EXPECT_EQ(r.points, 0u);
            continue;
        }
        EXPECT_EQ(r.points, 160u);
        EXPECT_EQ(r.springs, 20u * 7 + 19u * 8 + 2 * 19u * 7); // vertical, horizontal, diagonal
        EXPECT_EQ(r.length, 19);
        if (c.sank)
        {
            EXPECT_GT(r.sankAt, SEA_TRIAL_HOLE_AT);
            EXPECT_LT(r.sankAt, c.seconds);
            EXPECT_EQ(r.seconds, r.sankAt); // the trial ends on the floor
            EXPECT_GT(r.draft, 149);
            // every fourth column holed, three deep: columns 2, 6, 10, 14, 18
            EXPECT_EQ(r.pointsSmashed, 15u);
        }
        if (c.intact)
        {
            EXPECT_NEAR(r.seconds, c.seconds, 1e-6);
            EXPECT_EQ(r.pointsSmashed, 0u);
            EXPECT_GT(r.draft, 3);
            EXPECT_LT(r.draft, 5);
            ASSERT_TRUE(r.hasLeaks); // the filler's top row
            EXPECT_NEAR(r.draft + r.freeboard, 7, 0.3);
            EXPECT_GT(r.waveClearance, 0);
            EXPECT_LT(r.waveClearance, r.freeboard + 0.8);
            EXPECT_LT(r.meanWater, 0.001);
            EXPECT_LT(r.largestBend, 0.01);
            EXPECT_LE(r.bend, r.largestBend);
            // a box this short rides the waves, whose slopes reach about 8 degrees
            EXPECT_LT(r.largestHeel, 15);
            EXPECT_LE(std::abs(r.heel), r.largestHeel);
        }
    }
}

// The printout names every figure, a progress line comes once a simulated
// minute, and the verdict matches the result.
TEST(seaTrialTest, printsFiguresProgressAndVerdict)
{
    scratchFolder folder;
    folder.write("data/materials.json", CATALOGUE);
    ASSERT_NO_FATAL_FAILURE(writePicture("box.png", BOX, LEGEND));
    std::ostringstream progress;
    seaTrialOptions options;
    options.shipPath = "box.png";
    options.seconds = 125;
    options.progress = &progress;
    seaTrialResult r;
    {
        capturedOutput out;
        r = runSeaTrial(options);
    }
    const std::string lines = progress.str();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2) << lines;
    EXPECT_NE(lines.find("  1:00  springs broken 0"), std::string::npos) << lines;
    EXPECT_NE(lines.find("  2:00  springs broken 0"), std::string::npos) << lines;

    std::ostringstream printed;
    printSeaTrial(printed, options, r);
    for (const char* figure : {"points            160", "springs           558", "springs broken    0\n",
                               "water taken in", "RMS bend", "heel", "draft", "freeboard", "wave clearance",
                               "sank              no", "Floated intact."})
        EXPECT_NE(printed.str().find(figure), std::string::npos) << figure << " in\n" << printed.str();

    r.largestBend = 0.05;
    std::ostringstream bent;
    printSeaTrial(bent, options, r);
    EXPECT_NE(bent.str().find("  shape gave way    its largest RMS bend, 5.00 % of its length, passed the "
                              "limit of 3.00 %\nDid not float intact.\n"),
              std::string::npos)
        << bent.str();

    r.largestBend = 0;
    r.sank = true;
    r.sankAt = 42.5;
    std::ostringstream sunk;
    printSeaTrial(sunk, options, r);
    EXPECT_NE(sunk.str().find("sank              at 42.50 s"), std::string::npos) << sunk.str();
    EXPECT_NE(sunk.str().find("Did not float intact."), std::string::npos) << sunk.str();
    EXPECT_EQ(sunk.str().find("shape gave way"), std::string::npos) << sunk.str();
}

// A ferry 120 x 42 in the shipped materials: a hull 24 deep plated with
// steel two thick and filled plainly with cargo, an iron deck, and three
// decks of white steel, each roofed in red, stepped in toward the top. Every
// neighbour is within twice the other's mass and no spring breaks, yet at
// the start-up settings the hold folds up under the superstructure between
// 6 and 10 seconds, from a bend of 0.1 % to more than 5 %, and goes on to
// about 25 %.
std::vector<std::string> ferry()
{
    std::vector<std::string> rows(42, std::string(120, '.'));
    auto fill = [&rows](int x0, int y0, int x1, int y1, char c) // y from the bottom row up
    {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                rows[41 - y][x] = c;
    };
    fill(0, 0, 119, 23, 'H');
    fill(2, 2, 117, 23, 'C');
    fill(2, 23, 117, 23, 'I');
    const int decks[3][2] = {{10, 109}, {16, 103}, {24, 95}};
    for (int deck = 0; deck < 3; ++deck)
    {
        const int y0 = 24 + 6 * deck;
        fill(decks[deck][0], y0, decks[deck][1], y0 + 5, 'S');
        fill(decks[deck][0], y0 + 5, decks[deck][1], y0 + 5, 'R');
    }
    return rows;
}

TEST(seaTrialTest, aFerryWhoseHoldFoldsDidNotFloatIntact)
{
    scratchFolder folder;
    std::filesystem::create_directories("data");
    std::filesystem::copy_file(FLOTSIM_DATA_DIR "/materials.json", "data/materials.json");
    // The shipped colours of the five materials.
    const std::map<char, wxColour> legend = {
        {'H', wxColour(0x3C, 0x46, 0x55)}, // Hull Steel, mass 2
        {'C', wxColour(0xC8, 0x78, 0x32)}, // Cargo, 1
        {'I', wxColour(0x82, 0x87, 0x8C)}, // Structural Iron, 1.5
        {'S', wxColour(0xEB, 0xEB, 0xE6)}, // Superstructure Steel, 0.8
        {'R', wxColour(0xD2, 0x28, 0x28)}, // Painted Steel, 0.8
    };
    ASSERT_NO_FATAL_FAILURE(writePicture("ferry.png", ferry(), legend));
    struct ferryCase
    {
        double seconds;
        bool gaveWay;
    };
    for (const ferryCase c : {ferryCase{5, false}, ferryCase{12, true}})
    {
        SCOPED_TRACE(testing::Message() << c.seconds << " s");
        seaTrialOptions options;
        options.shipPath = "ferry.png";
        options.seconds = c.seconds;
        std::string printed;
        const seaTrialResult r = quietTrial(options, printed);
        SCOPED_TRACE(printed);
        ASSERT_EQ(r.points, 4440u);
        EXPECT_EQ(r.springsBroken, 0u);
        EXPECT_FALSE(r.sank);
        EXPECT_EQ(shapeGaveWay(r), c.gaveWay);
        EXPECT_EQ(floatedIntact(r), !c.gaveWay);
        EXPECT_EQ(printed.find("shape gave way") != std::string::npos, c.gaveWay);
        if (c.gaveWay)
            EXPECT_GT(r.largestBend, 0.05);
        else
            EXPECT_LT(r.largestBend, 0.01);
    }
}
} // namespace
