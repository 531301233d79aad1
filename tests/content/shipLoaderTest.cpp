#include "content/shipLoader.h"

#include "sim/world.h"
#include "tests/content/contentTestSupport.h"
#include "tests/support/pngChunks.h"
#include "tests/support/worldChecks.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <json/reader.h>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace
{
// A world, a scratch folder and two plain materials, wood (non-hull) and
// steel (hull), for pictures written on the spot.
class shipLoaderTest : public testing::Test
{
protected:
    ~shipLoaderTest() override
    {
        w.reset();
        for (material* m : materials)
            delete m;
    }

    ship* load(const std::vector<std::string>& rows)
    {
        writePicture("ship.png", rows, {{'w', wxColour(200, 150, 100)}, {'s', wxColour(60, 70, 80)}});
        capturedOutput out;
        ship* s = loadShipPicture(*w, materials, "ship.png");
        output = out.str();
        expectConsistent(w.get());
        return s;
    }

    point* pointAt(float x, float y)
    {
        for (point* p : w->points)
            if (p->position == vec2(x, y))
                return p;
        return nullptr;
    }

    scratchFolder folder;
    std::unique_ptr<world> w = std::make_unique<world>(vec2(0, -9.8f), 4, 0.01);
    material* wood = makeMaterial(200, 150, 100);
    material* steel = makeMaterial(60, 70, 80, true);
    std::vector<material*> materials = {wood, steel};
    std::string output;
};

TEST_F(shipLoaderTest, blockOfTwoByTwo)
{
    ship* s = load({"ww", "ww"});
    EXPECT_EQ(output, "Loaded ship \"ship.png\": 4 points, 6 springs.\n");
    EXPECT_EQ(s->points.size(), 4u);
    EXPECT_EQ(s->springs.size(), 6u);
    EXPECT_EQ(s->triangles.size(), 4u);
    std::multiset<double> restLengths;
    for (spring* sp : w->springs)
        restLengths.insert(sp->restLength);
    const double diagonal = std::sqrt(2.0f);
    EXPECT_EQ(restLengths, (std::multiset<double>{1, 1, 1, 1, diagonal, diagonal}));
    // a 2 x 2 block of wood has an empty side everywhere
    EXPECT_TRUE(pointAt(-1, 1)->leaking);
}

struct placementCase
{
    std::vector<std::string> rows;
    std::vector<vec2> positions; // in creation order: columns from the left, each from the bottom
};

TEST_F(shipLoaderTest, pixelsPlacedCentredOnTheBottomRow)
{
    const placementCase cases[] = {
        {{"wwwww"}, {{-2, 0}, {-1, 0}, {0, 0}, {1, 0}, {2, 0}}}, // odd width: -2 .. 2
        {{"wwww"}, {{-2, 0}, {-1, 0}, {0, 0}, {1, 0}}},          // even width: -2 .. 1
        {{"w.", ".w", ".."}, {{-1, 2}, {0, 1}}}, // rows counted from the bottom, top row at H - 1
    };
    for (const placementCase& c : cases)
    {
        SCOPED_TRACE(c.rows[0]);
        w = std::make_unique<world>(vec2(0, -9.8f), 4, 0.01);
        load(c.rows);
        std::vector<vec2> positions;
        for (point* p : w->points)
            positions.push_back(p->position);
        EXPECT_EQ(positions, c.positions);
    }
}

struct matchCase
{
    unsigned char r, g, b;
    bool matches;
};

TEST_F(shipLoaderTest, onlyExactColoursBecomePoints)
{
    const matchCase cases[] = {
        {200, 150, 100, true},  // wood exactly
        {201, 150, 100, false}, // red one off
        {200, 149, 100, false}, // green one off
        {200, 150, 101, false}, // blue one off
        {255, 255, 255, false}, // white is no material
    };
    for (const matchCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.r) << "," << int(c.g) << "," << int(c.b));
        w = std::make_unique<world>(vec2(0, -9.8f), 4, 0.01);
        writePicture("one.png", {"x"}, {{'x', wxColour(c.r, c.g, c.b)}});
        capturedOutput out;
        ship* s = loadShipPicture(*w, materials, "one.png");
        EXPECT_EQ(s->points.size(), c.matches ? 1u : 0u);
        EXPECT_EQ(out.str(), std::string("Loaded ship \"one.png\": ") + (c.matches ? "1" : "0") +
                                 " points, 0 springs.\n");
        if (c.matches)
        {
            point* p = *s->points.begin();
            EXPECT_FALSE(p->leaking); // no spring starts at a lone point
            EXPECT_EQ(p->buoyancy, 1.0);
            EXPECT_TRUE(s->triangles.empty());
        }
    }
}

TEST_F(shipLoaderTest, laterMaterialWinsOnEqualColours)
{
    material* later = makeMaterial(200, 150, 100);
    materials.push_back(later);
    load({"w"});
    ASSERT_EQ(w->points.size(), 1u);
    EXPECT_EQ(w->points[0]->mat, later);
}

TEST_F(shipLoaderTest, outlineLeaksOnlyWhereSpringsStart)
{
    load({"www"});
    // each of the left two lacks its upper and lower neighbours; no spring starts at the right end
    EXPECT_TRUE(pointAt(-1, 0)->leaking);
    EXPECT_TRUE(pointAt(0, 0)->leaking);
    EXPECT_FALSE(pointAt(1, 0)->leaking);
}

TEST_F(shipLoaderTest, hullKeepsWaterOut)
{
    ship* s = load({"ssw"});
    point* hullLeft = pointAt(-1, 0);
    point* hullRight = pointAt(0, 0);
    point* woodEnd = pointAt(1, 0);
    EXPECT_FALSE(hullLeft->leaking);
    EXPECT_EQ(hullLeft->buoyancy, 0.0);
    // hull to hull: no water link; hull to wood: both ways
    EXPECT_FALSE(s->waterLinks.count(hullLeft) && s->waterLinks.find(hullLeft)->second.count(hullRight));
    ASSERT_TRUE(s->waterLinks.count(woodEnd));
    EXPECT_TRUE(s->waterLinks.find(woodEnd)->second.count(hullRight));
    EXPECT_TRUE(s->waterLinks.find(hullRight)->second.count(woodEnd));
}

// A spring with one hull end takes the other end's material, whichever end
// the scan reaches first; a spring between two hull points is hull.
TEST_F(shipLoaderTest, springBetweenHullAndOtherTakesTheOther)
{
    struct endsCase
    {
        const char* row;
        int woodX;
    };
    const endsCase cases[] = {
        {"ssw", 1},  // the hull point is the spring's first end
        {"wss", -1}, // the hull point is its second end
    };
    for (const endsCase& c : cases)
    {
        SCOPED_TRACE(c.row);
        w = std::make_unique<world>(vec2(0, -9.8f), 4, 0.01);
        load({c.row});
        point* woodEnd = pointAt(c.woodX, 0);
        int mixed = 0;
        int hullOnly = 0;
        for (spring* sp : w->springs)
        {
            if (sp->a == woodEnd || sp->b == woodEnd)
            {
                ++mixed;
                EXPECT_EQ(sp->mat, wood);
            }
            else
            {
                ++hullOnly;
                EXPECT_EQ(sp->mat, steel);
            }
        }
        EXPECT_EQ(mixed, 1);
        EXPECT_EQ(hullOnly, 1);
    }
}

TEST_F(shipLoaderTest, loadingTwiceGivesTwoShips)
{
    load({"ww"});
    load({"ww"});
    EXPECT_EQ(w->ships.size(), 2u);
    EXPECT_EQ(w->points.size(), 4u);
}

struct badFileCase
{
    const char* name;
    std::string content; // empty: no file
    const char* reason;
};

TEST_F(shipLoaderTest, unreadablePicturesGiveEmptyShips)
{
    // A valid signature and header declaring 50000 x 50000 pixels, then nothing.
    const std::string huge =
        std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\xc3\x50\0\0\xc3\x50\x08\x02\0\0\0", 29);
    const badFileCase cases[] = {
        {"missing.png", "", "could not open ship picture \"missing.png\": No such file or directory"},
        {"text.png", "this is no picture", "not a PNG picture"},
        {"cut.png", std::string("\x89PNG\r\n\x1a\n", 8), "not a PNG picture"},
        {"huge.png", huge, "2500000000 pixels, more than the limit of 4194304"},
        {"broken.png", huge.substr(0, 16) + std::string("\0\0\0\x02\0\0\0\x02\x08\x02\0\0\0garbage", 20),
         "damaged or unsupported PNG"},
        {".", "", "could not read ship picture \".\": Is a directory"},
    };
    for (const badFileCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        w = std::make_unique<world>(vec2(0, -9.8f), 4, 0.01);
        if (!c.content.empty())
            folder.write(c.name, c.content);
        capturedOutput out;
        ship* s = loadShipPicture(*w, materials, c.name);
        EXPECT_EQ(w->ships.size(), 1u);
        EXPECT_TRUE(s->points.empty());
        EXPECT_NE(out.str().find(c.reason), std::string::npos) << out.str();
        EXPECT_NE(out.str().find(std::string("Loaded ship \"") + c.name + "\": 0 points, 0 springs.\n"),
                  std::string::npos);
    }
}

struct overrunCase
{
    const char* name;
    std::string content;
};

// Pictures whose chunks run past the end of the file, each refused as
// damaged, and a sound picture of several chunks with bytes after its end
// chunk, which loads. The decoder takes a chunk's declared length on trust
// and, past the end of the file, is handed zero bytes as if read; the first
// picture's compressed pixels make every zero bit another pixel byte, so a
// regression would decode on through all 1.6 GB declared and hold the test up
// for a minute or more.
TEST_F(shipLoaderTest, chunksRunningPastTheEndAreDamaged)
{
    using pngChunks::big32;
    using pngChunks::chunk;
    writePicture("good.png", {"ww", "ww"}, {{'w', wxColour(200, 150, 100)}});
    std::ifstream file("good.png", std::ios::binary);
    const std::string good((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::string header, pixels, tail; // IHDR, the compressed pixels, what follows them
    for (const pngChunks::chunkRecord& c : pngChunks::chunksOf(good))
    {
        if (c.type == "IHDR")
            header = chunk(c.type, c.data);
        else if (c.type == "IDAT")
            pixels += c.data;
        else if (!pixels.empty())
            tail += chunk(c.type, c.data);
    }
    ASSERT_FALSE(header.empty());
    ASSERT_FALSE(pixels.empty());
    const std::string start = pngChunks::SIGNATURE + header;
    const std::string rest = chunk("IDAT", pixels) + tail; // the pixels and the end chunk
    const std::uint32_t huge = 1626807576;
    const std::uint32_t largest = 0x7FFFFFFF; // the largest length a PNG chunk may declare
    // A 2 x 2 picture of black pixels: the zlib header, then a block of codes
    // of its own in which a zero bit is a zero byte (and "10" would end the
    // block), then zero bits.
    const std::string zeros =
        std::string("\x78\x01\x04\xc0\x81\x08\0\0\0\0\xa0\xfd\xa9\x0f", 14) + std::string(2, '\0');
    const std::string black = pngChunks::SIGNATURE +
                              chunk("IHDR", big32(2) + big32(2) + std::string("\x08\x02\0\0\0", 5)) +
                              chunk("IDAT", zeros);
    const overrunCase cases[] = {
        // a second data chunk declaring 1.6 GB, none of them there
        {"idat.png", black + big32(huge) + "IDAT"},
        // an ancillary chunk declaring 1.6 GB before the pixels
        {"text.png", start + big32(huge) + "tEXtComment" + std::string(1, '\0') + "ship" + rest},
        // an ancillary chunk at the largest length a chunk may declare
        {"gamma.png", start + big32(largest) + "gAMA" + big32(45455) + rest},
        // cut in the middle of the pixels
        {"cut.png", start + rest.substr(0, 8 + pixels.size() / 2)},
        // cut between the pixels and the end chunk
        {"unended.png", start + chunk("IDAT", pixels)},
    };
    for (const overrunCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        folder.write(c.name, c.content);
        shipPicture picture;
        capturedOutput out;
        EXPECT_FALSE(readShipPicture(c.name, picture));
        EXPECT_EQ(out.str(), std::string("Error: could not read ship picture \"") + c.name +
                                 "\": damaged or unsupported PNG\n");
        EXPECT_TRUE(picture.rgb.empty());
    }

    // The same pixels in three data chunks behind an ancillary chunk, and
    // bytes after the end chunk: all chunks fit, and the picture loads.
    const std::size_t third = pixels.size() / 3;
    folder.write("split.png", start + chunk("tEXt", std::string("Comment\0ship", 12)) +
                                  chunk("IDAT", pixels.substr(0, third)) +
                                  chunk("IDAT", pixels.substr(third, third)) +
                                  chunk("IDAT", pixels.substr(2 * third)) + tail + "trailing bytes");
    capturedOutput out;
    ship* s = loadShipPicture(*w, materials, "split.png");
    EXPECT_EQ(out.str(), "Loaded ship \"split.png\": 4 points, 6 springs.\n");
    EXPECT_EQ(s->points.size(), 4u);
}

// Every picture of a public PNG test suite. The valid ones, with one material
// per pixel colour the suite lists, must give a point of exactly that colour
// at every pixel (16-bit samples reduced to their high byte). The toolkit's
// reader turns the fully transparent pixels of pictures whose transparency is
// all-or-nothing into a mask colour of its own, so those pixels may also be
// empty. The corrupt ones must give no points.
TEST(shipLoaderCorpusTest, pngSuite)
{
    const std::filesystem::path suite = std::filesystem::path(FLOTSIM_CORPUS_DIR) / "pngsuite";
    ASSERT_TRUE(std::filesystem::is_directory(suite / "png")) << suite;
    int pictures = 0;
    for (const auto& entry : std::filesystem::directory_iterator(suite / "png"))
    {
        const std::string stem = entry.path().stem().string();
        SCOPED_TRACE(stem);
        ++pictures;
        world w(vec2(0, -9.8f), 4, 0.01);
        if (stem[0] == 'x')
        {
            capturedOutput out;
            std::vector<material*> none;
            ship* s = loadShipPicture(w, none, entry.path().string());
            EXPECT_TRUE(s->points.empty());
            EXPECT_NE(out.str().find("Error: "), std::string::npos) << out.str();
            continue;
        }
        Json::Value pixels;
        std::ifstream truth(suite / "json" / (stem + ".json"));
        ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), truth, &pixels, nullptr));
        wxImage sizeOnly(entry.path().string(), wxBITMAP_TYPE_PNG);
        const int width = sizeOnly.GetWidth();
        const int height = sizeOnly.GetHeight();
        ASSERT_EQ(pixels.size(), static_cast<Json::ArrayIndex>(width * height * 4));
        const int shift =
            pixels.size() && std::count_if(pixels.begin(), pixels.end(),
                                           [](const Json::Value& v) { return v.asInt() > 255; }) > 0
                ? 8
                : 0;
        auto sample = [&](int x, int y, int c) { return pixels[(y * width + x) * 4 + c].asInt() >> shift; };
        std::map<vec3, material*> byColour;
        std::vector<std::unique_ptr<material>> owned;
        std::vector<material*> materials;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                material* m = makeMaterial(sample(x, y, 0), sample(x, y, 1), sample(x, y, 2));
                if (byColour.emplace(m->colour, m).second)
                {
                    owned.emplace_back(m);
                    materials.push_back(m);
                }
                else
                    delete m;
            }
        capturedOutput out;
        loadShipPicture(w, materials, entry.path().string());
        std::map<std::pair<int, int>, point*> placed;
        for (point* p : w.points)
            placed[{static_cast<int>(p->position.x) + width / 2,
                    height - 1 - static_cast<int>(p->position.y)}] = p;
        int mismatches = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                auto found = placed.find({x, y});
                const bool transparent = sample(x, y, 3) == 0;
                if (found == placed.end())
                    mismatches += transparent ? 0 : 1;
                else
                    mismatches +=
                        found->second->mat->colour == vec3(sample(x, y, 0) / 255.0f, sample(x, y, 1) / 255.0f,
                                                           sample(x, y, 2) / 255.0f)
                            ? 0
                            : 1;
            }
        EXPECT_EQ(mismatches, 0);
    }
    EXPECT_EQ(pictures, 175);
}
} // namespace
