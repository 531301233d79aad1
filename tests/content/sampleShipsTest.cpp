#include "content/materials.h"
#include "content/shipLoader.h"
#include "game/seaTrial.h"
#include "sim/world.h"
#include "tests/content/contentTestSupport.h"
#include "tests/support/quietTrial.h"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <numeric>
#include <sstream>
#include <unordered_map>
#include <vector>
#include <wx/image.h>
#include <wx/log.h>

namespace
{
// The shipped catalogue, every element of it a usable material.
struct shippedCatalogue
{
    std::vector<std::unique_ptr<material>> owned;
    std::vector<material*> list;
};

void readShippedCatalogue(shippedCatalogue& c)
{
    const Json::Value catalogue = readJsonFile(FLOTSIM_DATA_DIR "/materials.json");
    ASSERT_TRUE(catalogue.isArray());
    capturedOutput out;
    for (const Json::Value& element : catalogue)
    {
        material* m = materialFromJson(element);
        ASSERT_NE(m, nullptr) << out.str();
        c.owned.emplace_back(m);
        c.list.push_back(m);
    }
}

// The sizes of the world's pieces, largest first: points joined by springs,
// directly or through others, are one piece.
std::vector<std::size_t> pieceSizes(world& w)
{
    std::unordered_map<point*, std::size_t> index;
    for (point* p : w.points)
        index.emplace(p, index.size());
    std::vector<std::size_t> root(index.size());
    std::iota(root.begin(), root.end(), std::size_t{0});
    auto find = [&root](std::size_t i)
    {
        while (root[i] != i)
            i = root[i] = root[root[i]];
        return i;
    };
    for (spring* s : w.springs)
        root[find(index.at(s->a))] = find(index.at(s->b));
    std::vector<std::size_t> count(root.size(), 0);
    for (std::size_t i = 0; i < root.size(); ++i)
        ++count[find(i)];
    std::vector<std::size_t> sizes;
    for (std::size_t n : count)
        if (n > 0)
            sizes.push_back(n);
    std::sort(sizes.rbegin(), sizes.rend());
    return sizes;
}

// The shipped catalogue: every element of it makes a usable material.
TEST(sampleShipsTest, shippedCatalogueIsUsable)
{
    shippedCatalogue catalogue;
    ASSERT_NO_FATAL_FAILURE(readShippedCatalogue(catalogue));
    EXPECT_GE(catalogue.list.size(), 8u);
}

// Makes the source folder, which holds data/materials.json, the working
// folder while it lives, as the installed program's folder is.
class inSourceFolder
{
public:
    inSourceFolder() : previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(FLOTSIM_DATA_DIR "/..");
    }
    ~inSourceFolder() { std::filesystem::current_path(previous); }

private:
    std::filesystem::path previous;
};

// Sea trials run under the sanitizers about twenty times slower; there the
// untouched trials run a fifth of their length (holed trials end on the
// floor anyway).
#if defined(__SANITIZE_ADDRESS__)
constexpr double TRIAL_SHARE = 0.2;
#else
constexpr double TRIAL_SHARE = 1;
#endif
// A ship of a hundred thousand points takes minutes per simulated second
// under the sanitizers, and its pointer work is that of any ship: there its
// rows are left to the normal build.
constexpr std::size_t LARGEST_SANITIZED_TRIAL = 20000; // points

// What each shipped ship does on the start-up sea, in a short sea trial: the
// figures the README gives for the full-length trials, with room for the
// shorter run. Big ships get short rows: the suite runs them twice.
TEST(sampleShipsTest, seaTrialsMatchTheReadme)
{
    enum trialKind
    {
        FLOATS,      // left alone: floats intact within the limits
        BREAKS,      // left alone: its first spring breaks between `from` and `to` seconds (it runs `to`)
        SINKS_HOLED, // holed along the bottom: lies on the floor by `to` seconds
    };
    struct shipTrialCase
    {
        const char* picture; // in the source folder
        trialKind kind;
        double seconds;     // of the trial (FLOATS and BREAKS)
        std::size_t points; // as loaded
        double bend;        // FLOATS: largest RMS bend, fraction of the length, at most
        double heel;        // FLOATS: largest heel, degrees, at most
        double water;       // FLOATS: water per point at the end, at most
        double from, to;    // BREAKS, SINKS_HOLED: seconds
    };
    const shipTrialCase cases[] = {
        // the start-up ship floats level, dry and unbent...
        {"data/ship.png", FLOATS, 120, 1566, 0.01, 3, 0.01, 0, 0},
        // ...and lies on the floor within three minutes once holed
        {"data/ship.png", SINKS_HOLED, 0, 1566, 0, 0, 0, 0, 180},
        // the fishing boat's wheelhouse and mast stand, and it rides level...
        {"data/ships/fishing-boat.png", FLOATS, 120, 1252, 0.01, 3, 0.01, 0, 0},
        // ...until it is holed: then it goes down within a minute
        {"data/ships/fishing-boat.png", SINKS_HOLED, 0, 1252, 0, 0, 0, 0, 60},
        // the barge's weld seam starts to crack at about two seconds
        {"data/ships/breaking-barge.png", BREAKS, 0, 6976, 0, 0, 0, 1.5, 2.5},
        // the freighter drops in and settles with its shape kept (the largest
        // bend of its two-minute trial comes in these first seconds)
        {"data/ships/big-freighter.png", FLOATS, 10, 109465, 0.03, 3, 0.01, 0, 0},
    };
    inSourceFolder folder;
    for (const shipTrialCase& c : cases)
    {
        if (TRIAL_SHARE < 1 && c.points > LARGEST_SANITIZED_TRIAL)
            continue;
        SCOPED_TRACE(testing::Message() << c.picture << (c.kind == SINKS_HOLED ? " holed" : ""));
        seaTrialOptions options;
        options.shipPath = c.picture;
        options.seconds = c.kind == FLOATS ? c.seconds * TRIAL_SHARE : c.to;
        options.holeBottom = c.kind == SINKS_HOLED;
        std::string figures;
        const seaTrialResult r = quietTrial(options, figures);
        SCOPED_TRACE(figures);
        EXPECT_EQ(r.points, c.points);
        EXPECT_EQ(floatedIntact(r), c.kind == FLOATS);
        if (c.kind == FLOATS)
        {
            EXPECT_LE(r.largestBend, c.bend);
            EXPECT_LE(r.largestHeel, c.heel);
            EXPECT_LE(r.meanWater, c.water);
        }
        if (c.kind == BREAKS)
        {
            EXPECT_GE(r.firstBreakAt, c.from);
            EXPECT_LE(r.firstBreakAt, c.to);
        }
        if (c.kind == SINKS_HOLED)
        {
            EXPECT_TRUE(r.sank); // the trial ends there, so within `to`
        }
    }
}

// At the highest Rigidity the small sample ships still float level, dry and
// unbent, and still go down as fast once holed (at 0 they lie on the floor
// at 23.4 s and 22.7 s).
TEST(sampleShipsTest, smallShipsFloatAndSinkAtTheHighestRigidity)
{
    struct rigidTrialCase
    {
        const char* picture;
        bool holed;
        double seconds;
        double sankFrom, sankTo; // holed: on the floor between these, seconds
    };
    const rigidTrialCase cases[] = {
        {"data/ship.png", false, 60 * TRIAL_SHARE, 0, 0},
        {"data/ship.png", true, 60, 21, 26},
        {"data/ships/fishing-boat.png", false, 60 * TRIAL_SHARE, 0, 0},
        {"data/ships/fishing-boat.png", true, 60, 20, 25},
    };
    inSourceFolder folder;
    for (const rigidTrialCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.picture << (c.holed ? " holed" : ""));
        seaTrialOptions options;
        options.shipPath = c.picture;
        options.seconds = c.seconds;
        options.holeBottom = c.holed;
        options.rigidity = 10;
        std::string figures;
        const seaTrialResult r = quietTrial(options, figures);
        SCOPED_TRACE(figures);
        EXPECT_EQ(floatedIntact(r), !c.holed);
        if (c.holed)
        {
            EXPECT_GE(r.sankAt, c.sankFrom);
            EXPECT_LE(r.sankAt, c.sankTo);
        }
        else
        {
            EXPECT_LE(r.largestBend, 0.01);
            EXPECT_LE(r.largestHeel, 3);
            EXPECT_LE(r.meanWater, 0.01);
        }
    }
}

// The start-up view shows x from -40 to 40 and y from -30 to 30 (camera at
// the origin, zoom 30, a 640 x 480 canvas): the start-up ship lies inside it
// with a margin, both as it is loaded, its bottom row on still water, and
// as it floats, settled to its draft.
TEST(sampleShipsTest, startUpShipIsSeenWhole)
{
    inSourceFolder folder;
    wxImage picture;
    {
        wxLogNull quiet;
        ASSERT_TRUE(picture.LoadFile("data/ship.png", wxBITMAP_TYPE_PNG));
    }
    seaTrialOptions options;
    options.shipPath = "data/ship.png";
    options.seconds = 10;
    seaTrialResult r;
    {
        capturedOutput out;
        r = runSeaTrial(options);
    }
    const int width = picture.GetWidth(), height = picture.GetHeight();
    EXPECT_GE(-(width / 2), -38);         // leftmost column
    EXPECT_LE(width - 1 - width / 2, 38); // rightmost column
    EXPECT_LE(height - 1, 28);            // the top row as loaded
    EXPECT_GT(r.draft, 2);                // settled into the sea...
    EXPECT_LE(r.draft, 28);               // ...with its keel in view
}

// The breaking barge, left alone on the default sea: it floats in one piece
// at first, then its weld seam cracks from the deck down and the two halves
// part after five to six seconds (at 5.4 s).
TEST(sampleShipsTest, breakingBargeFloatsThenBreaksInTwo)
{
    shippedCatalogue catalogue;
    ASSERT_NO_FATAL_FAILURE(readShippedCatalogue(catalogue));
    world w(vec2(0, -9.8f), 4, 0.01);
    capturedOutput out;
    ship* s = loadShipPicture(w, catalogue.list, FLOTSIM_DATA_DIR "/ships/breaking-barge.png");
    const std::size_t n = s->points.size();
    ASSERT_GT(n, 3000u) << out.str();
    ASSERT_LT(n, 20000u);

    constexpr int SETTLE_STEPS = 100; // two simulated seconds
    constexpr int MOST_STEPS = 1500;  // thirty simulated seconds
    constexpr int CHECK_EVERY = 25;
    for (int i = 0; i < SETTLE_STEPS; ++i)
        w.update(0.02);
    std::size_t afloat = 0;
    for (point* p : w.points)
        afloat += p->position.y > -20;
    EXPECT_GT(afloat, n * 9 / 10);       // floating, not sinking at once
    EXPECT_EQ(pieceSizes(w).front(), n); // still in one piece

    int steps = SETTLE_STEPS;
    std::vector<std::size_t> pieces = pieceSizes(w);
    while (steps < MOST_STEPS && (pieces.size() < 2 || pieces[1] * 10 <= n))
    {
        for (int i = 0; i < CHECK_EVERY; ++i)
            w.update(0.02);
        steps += CHECK_EVERY;
        pieces = pieceSizes(w);
    }
    ASSERT_GE(pieces.size(), 2u);
    EXPECT_GT(pieces[1] * 10, n) << "no second piece of a tenth of the ship in " << steps << " steps";
    EXPECT_GE(steps, 250) << "parted before five seconds";
    EXPECT_LE(steps, 300) << "parted after six seconds";
}
} // namespace
