#include "game/seaTrial.h"

#include "tests/content/contentTestSupport.h"

#include <algorithm>
#include <cmath>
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

    r.sank = true;
    r.sankAt = 42.5;
    std::ostringstream sunk;
    printSeaTrial(sunk, options, r);
    EXPECT_NE(sunk.str().find("sank              at 42.50 s"), std::string::npos) << sunk.str();
    EXPECT_NE(sunk.str().find("Did not float intact."), std::string::npos) << sunk.str();
}
} // namespace
