#include "content/shipCheck.h"

#include "content/shipLoader.h"
#include "sim/material.h"
#include "tests/content/contentTestSupport.h"

#include <memory>

namespace
{
// Plating of mass 2, cargo of mass 1 and a light filler of mass 0.25, at the
// start-up Buoyancy 4 and Wave Height 1: the waves and the drop into the sea
// reach 3 + 0.8 above the waterline.
struct testCatalogue
{
    testCatalogue()
    {
        add(0x10, 0x20, 0x30, 2, true, "Plate");
        add(0x40, 0x50, 0x60, 1, false, "Cargo");
        add(0x70, 0x80, 0x90, 0.25, false, "Light");
    }
    void add(unsigned char r, unsigned char g, unsigned char b, float mass, bool isHull, const char* name)
    {
        owned.emplace_back(makeMaterial(r, g, b, isHull));
        owned.back()->mass = mass;
        owned.back()->name = name;
        list.push_back(owned.back().get());
    }
    std::vector<std::unique_ptr<material>> owned;
    std::vector<material*> list;
};

const std::map<char, wxColour> LEGEND = {
    {'H', wxColour(0x10, 0x20, 0x30)}, // Plate
    {'C', wxColour(0x40, 0x50, 0x60)}, // Cargo
    {'L', wxColour(0x70, 0x80, 0x90)}, // Light
    {'n', wxColour(0x43, 0x50, 0x5A)}, // 3 and 6 steps off Cargo
    {'f', wxColour(0xFF, 0x00, 0xFF)}, // near no material
};

// A picture from rows of text, through a PNG file, as the loader reads it.
shipPicture paint(const std::vector<std::string>& rows)
{
    scratchFolder folder;
    writePicture("ship.png", rows, LEGEND);
    shipPicture picture;
    capturedOutput quiet;
    EXPECT_TRUE(readShipPicture("ship.png", picture)) << quiet.str();
    return picture;
}

// A box 10 wide and 12 high: plating along the bottom and up both sides,
// cargo inside up to the open deck. 32 plate points (mass 64) and 88 cargo
// (88): 38 of cargo must lie under water, four full rows and three quarters
// of the fifth, so the draft is 4.5 + 0.75 = 5.25 and the deck, the only
// leaks, lies 11 - 5.25 = 5.75 above the waterline.
std::vector<std::string> box()
{
    std::vector<std::string> rows(11, "HCCCCCCCCH");
    rows.push_back("HHHHHHHHHH");
    return rows;
}

// The box with rows added on top (first row topmost), padded with empty
// pixels to its width.
std::vector<std::string> boxUnder(std::vector<std::string> above)
{
    for (std::string& row : above)
        row.resize(10, '.');
    std::vector<std::string> rows = box();
    rows.insert(rows.begin(), above.begin(), above.end());
    return rows;
}

// The box without its top rows.
std::vector<std::string> lowBox(int rowsOff)
{
    const std::vector<std::string> rows = box();
    return std::vector<std::string>(rows.begin() + rowsOff, rows.end());
}

std::vector<std::string> boxWith(int row, int column, char c)
{
    std::vector<std::string> rows = box();
    rows[row][column] = c;
    return rows;
}

TEST(shipCheckTest, eachWarningAndHint)
{
    using W = shipWarning;
    using H = shipHint;
    struct checkCase
    {
        const char* what;
        std::vector<std::string> picture;
        std::vector<W> warnings;
        std::vector<H> hints;
    };
    const checkCase cases[] = {
        {"plated box filled with cargo", box(), {}, {}},
        {"near-miss pixel in the deck", boxWith(0, 4, 'n'), {W::nearMisses}, {}},
        {"no catalogued colour", {"nnff", "nnff"}, {W::noCatalogued, W::nearMisses}, {}},
        {"no colour near the catalogue either", {"ff", "ff"}, {W::noCatalogued}, {}},
        {"solid plating sinks", {"HHHH", "HHHH", "HHHH"}, {W::sinks}, {}},
        // a cargo raft: 4.5 of its 18 must be under water, so the waterline
        // lies a quarter above the middle of the bottom row, whose points leak
        {"raft leaks below the waterline", {"CCCCCC", "CCCCCC", "CCCCCC"}, {W::leaksBelow}, {}},
        // the cargo around the hole leaks into it, 1.8 above the waterline
        {"hole in the cargo", boxWith(3, 4, '.'), {W::hollow}, {H::lowFreeboard}},
        // four points meeting at corners close the middle: springs join them
        {"hollow closed across corners", {".C.", "C.C", ".C."}, {W::hollow}, {H::lowFreeboard, H::thinParts}},
        // cut to 8 high, the deck lies 3.25 above the waterline
        {"low deck", lowBox(4), {}, {H::lowFreeboard}},
        {"light deckhouse on cargo", boxUnder({"..LLLL", "..LLLL"}), {}, {H::massRatio}},
        // a checkerboard of the two holds: no region of either
        {"light and cargo as a checkerboard", boxUnder({"..LCLC", "..CLCL"}), {}, {}},
        // 9 rows on top of the 5 of the box above the waterline
        {"tall cargo tower", boxUnder(std::vector<std::string>(9, "..CCCCC")), {}, {H::tallBlock}},
        {"tall but narrow, a mast", boxUnder(std::vector<std::string>(9, "..CCCC")), {}, {}},
        {"one-pixel mast", boxUnder({"....C", "....C", "....C"}), {}, {H::thinParts}},
        {"loose block above the deck", boxUnder({"....CC", "....CC", ""}), {}, {H::pieces}},
    };
    testCatalogue catalogue;
    for (const checkCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const shipCheck check = checkShip(paint(c.picture), catalogue.list, 4, 1);
        EXPECT_EQ(warningsOf(check), c.warnings);
        EXPECT_EQ(check.hints, c.hints);
        const std::string report = shipReport(check, "ship.png");
        EXPECT_EQ(report.substr(report.rfind('\n', report.size() - 2) + 1),
                  shipSummary(check, "ship.png") + "\n")
            << report;
        EXPECT_EQ(report.find("Warning:") != std::string::npos, !c.warnings.empty()) << report;
        EXPECT_EQ(report.find("Hint:") != std::string::npos, !c.hints.empty()) << report;
    }
}

// The figures behind the warnings, with positions in picture coordinates
// (x from the left, y from the top).
TEST(shipCheckTest, figuresAndPositions)
{
    testCatalogue catalogue;
    const material* plate = catalogue.list[0];
    const material* cargo = catalogue.list[1];

    const shipCheck box12 = checkShip(paint(box()), catalogue.list, 4, 1);
    EXPECT_EQ(box12.points, 120u);
    ASSERT_EQ(box12.pointsPerMaterial.size(), 2u);
    EXPECT_EQ(box12.pointsPerMaterial[0].mat, plate);
    EXPECT_EQ(box12.pointsPerMaterial[0].points, 32u);
    EXPECT_EQ(box12.pointsPerMaterial[1].points, 88u);
    EXPECT_DOUBLE_EQ(box12.mass, 152);
    EXPECT_DOUBLE_EQ(box12.liftingMass, 88);
    EXPECT_TRUE(box12.floats);
    EXPECT_DOUBLE_EQ(box12.draft, 5.25);
    EXPECT_DOUBLE_EQ(box12.waterlineRow, 11 - 5.25);
    EXPECT_EQ(box12.leaks, 8u);
    EXPECT_EQ(box12.leaksBelow, 0u);
    EXPECT_DOUBLE_EQ(box12.freeboard, 5.75);

    // Buoyancy 2 needs 76 of cargo under water: nine rows and half the tenth.
    const shipCheck lowBuoyancy = checkShip(paint(box()), catalogue.list, 2, 1);
    EXPECT_DOUBLE_EQ(lowBuoyancy.draft, 10);
    // Buoyancy 1 cannot carry the plating: 88 < 152.
    const shipCheck noLift = checkShip(paint(box()), catalogue.list, 1, 1);
    EXPECT_FALSE(noLift.floats);
    EXPECT_NE(shipReport(noLift, "box.png")
                  .find("Buoyancy 1 x the non-hull mass 88.0 = 88.0 is less than the "
                        "whole mass 152.0"),
              std::string::npos)
        << shipReport(noLift, "box.png");

    // The raft's lowest leak is its bottom row's leftmost point; its
    // rightmost starts no spring, and the loader does not mark it.
    const shipCheck raft = checkShip(paint({"CCCCCC", "CCCCCC", "CCCCCC"}), catalogue.list, 4, 1);
    EXPECT_DOUBLE_EQ(raft.draft, 0.25);
    EXPECT_EQ(raft.leaks, 13u);
    EXPECT_EQ(raft.leaksBelow, 5u);
    EXPECT_EQ(raft.lowestLeak.x, 0);
    EXPECT_EQ(raft.lowestLeak.y, 2);

    // Two near-miss colours, the commoner first, each at its first pixel
    // from the top left.
    std::vector<std::string> rows = boxWith(0, 4, 'n');
    rows[0][5] = 'n';
    rows[0][6] = 'f';
    rows[3][4] = 'n';
    rows[1][2] = 'L';
    scratchFolder folder;
    writePicture("off.png", rows,
                 {{'H', LEGEND.at('H')},
                  {'C', LEGEND.at('C')},
                  {'n', LEGEND.at('n')},
                  {'f', LEGEND.at('f')},
                  {'L', wxColour(0x70, 0x86, 0x8A)}}); // 6 and 6 steps off Light
    shipPicture picture;
    {
        capturedOutput quiet;
        ASSERT_TRUE(readShipPicture("off.png", picture));
    }
    const shipCheck off = checkShip(picture, catalogue.list, 4, 1);
    ASSERT_EQ(off.nearMisses.size(), 2u);
    const nearMissColour& first = off.nearMisses[0];
    EXPECT_EQ(first.red, 0x43);
    EXPECT_EQ(first.green, 0x50);
    EXPECT_EQ(first.blue, 0x5A);
    EXPECT_EQ(first.pixels, 3u);
    EXPECT_EQ(first.misses, cargo);
    EXPECT_EQ(first.first.x, 4);
    EXPECT_EQ(first.first.y, 0);
    EXPECT_EQ(off.nearMisses[1].misses, catalogue.list[2]);
    EXPECT_EQ(off.nearMisses[1].first.x, 2);
    EXPECT_EQ(off.nearMisses[1].first.y, 1);
    EXPECT_NE(
        shipReport(off, "off.png")
            .find("Warning: 3 pixels of #43505A, the first at (4, 0), are left empty: the colour misses "
                  "Cargo #405060"),
        std::string::npos)
        << shipReport(off, "off.png");
}

// A picture without a single catalogued colour: the refusal names the file
// and its near-miss colours, the commoner first.
TEST(shipCheckTest, refusalLineNamesTheNearMisses)
{
    testCatalogue catalogue;
    const shipCheck off = checkShip(paint({"nnnf", "ffff"}), catalogue.list, 4, 1);
    EXPECT_EQ(off.points, 0u);
    EXPECT_EQ(
        noCataloguedColourLine(off, "my boat.png"),
        "Error: ship picture \"my boat.png\" has no pixel of a catalogued colour; not loaded (near misses: "
        "#43505A for Cargo #405060, 3 pixels)");
    const shipCheck far = checkShip(paint({"ff"}), catalogue.list, 4, 1);
    EXPECT_EQ(noCataloguedColourLine(far, "far.png"),
              "Error: ship picture \"far.png\" has no pixel of a catalogued colour; not loaded (no near-miss "
              "colours either)");
    EXPECT_EQ(shipSummary(far, "far.png"),
              "Ship check \"far.png\": no ship; 1 warning (no catalogued colour); "
              "no hints.");
}
} // namespace
