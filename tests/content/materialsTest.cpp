#include "content/materials.h"

#include "tests/content/contentTestSupport.h"

#include <cmath>
#include <filesystem>
#include <json/reader.h>
#include <memory>

namespace
{
Json::Value parsed(const std::string& text)
{
    Json::Value v;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &v, &errors)) << text << errors;
    return v;
}

std::string byteColour(int r, int g, int b)
{
    return vec3(r / 255.0f, g / 255.0f, b / 255.0f).toString();
}

struct elementCase
{
    const char* json;
    bool added;
    const char* name;
    float mass;
    float strength;
    vec3 colour;
    bool isHull;
    const char* output; // the whole output when added, a part of it when skipped
};

TEST(materialsTest, elementsBecomeMaterialsOrAreSkipped)
{
    const vec3 orange(1, 128 / 255.0f, 0);
    const std::string orangeLine = "Adding new material: \"Unspecified\" " + byteColour(255, 128, 0) + "\n";
    const std::string badThenOrange = "Error: badly formed hex colour value!\n" + orangeLine;
    const elementCase cases[] = {
        // only a colour: every default
        {R"({"colour": "FF8000"})", true, "Unspecified", 1, 1000, orange, false, orangeLine.c_str()},
        // strength is per unit of the stored mass, times 1000
        {R"({"colour": "FF8000", "mass": 2, "strength": 3})", true, "Unspecified", 2, 1500, orange, false, nullptr},
        {R"({"colour": "FF8000", "mass": 4})", true, "Unspecified", 4, 250, orange, false, nullptr},
        // colour forms: hash, lower case, the other spelling
        {R"({"colour": "#FF8000"})", true, "Unspecified", 1, 1000, orange, false, orangeLine.c_str()},
        {R"({"colour": "ff8000"})", true, "Unspecified", 1, 1000, orange, false, orangeLine.c_str()},
        {R"({"color": "FF8000"})", true, "Unspecified", 1, 1000, orange, false, orangeLine.c_str()},
        // "colour" wins over "color"
        {R"({"color": "000000", "colour": "FF8000"})", true, "Unspecified", 1, 1000, orange, false, nullptr},
        // seven digits: the badly formed line first, the first six used
        {R"({"colour": "FF80001"})", true, "Unspecified", 1, 1000, orange, false,
         badThenOrange.c_str()},
        // five digits: blue from the fifth alone
        {R"({"colour": "FF80F"})", true, "Unspecified", 1, 1000, vec3(1, 128 / 255.0f, 15 / 255.0f), false,
         nullptr},
        // name, hull flag, booleans read as numbers the way the library converts them
        {R"({"name": "Oak", "colour": "102030", "isHull": true, "mass": true})", true, "Oak", 1, 1000,
         vec3(16 / 255.0f, 32 / 255.0f, 48 / 255.0f), true, nullptr},
        // skipped elements
        {R"([1, 2])", false, "", 0, 0, vec3(), false, "not an object"},
        {R"("FF8000")", false, "", 0, 0, vec3(), false, "not an object"},
        {R"({"colour": "FF8000", "mass": "heavy"})", false, "", 0, 0, vec3(), false, "\"mass\" is not a number"},
        {R"({"colour": "FF8000", "mass": null})", false, "", 0, 0, vec3(), false, "\"mass\" is not a number"},
        {R"({"colour": "FF8000", "strength": [1]})", false, "", 0, 0, vec3(), false,
         "\"strength\" is not a number"},
        {R"({"name": "x"})", false, "", 0, 0, vec3(), false, "no \"colour\""},
        {R"({"colour": 16744448})", false, "", 0, 0, vec3(), false, "\"colour\" is not text"},
        {R"({"colour": "#FF80"})", false, "", 0, 0, vec3(), false, "too short"},
        {R"({"colour": "FF80G0"})", false, "", 0, 0, vec3(), false, "not hexadecimal"},
        {R"({"colour": "-F8000"})", false, "", 0, 0, vec3(), false, "not hexadecimal"},
        {R"({"colour": "FF8000", "name": {"a": 1}})", false, "", 0, 0, vec3(), false, "\"name\" is not text"},
        {R"({"colour": "FF8000", "isHull": "yes"})", false, "", 0, 0, vec3(), false, "\"isHull\""},
        // the dynamics divide by the mass
        {R"({"colour": "FF8000", "mass": 0})", false, "", 0, 0, vec3(), false, "positive finite"},
        {R"({"colour": "FF8000", "mass": -1})", false, "", 0, 0, vec3(), false, "positive finite"},
        {R"({"colour": "FF8000", "mass": false})", false, "", 0, 0, vec3(), false, "positive finite"},
        {R"({"colour": "FF8000", "mass": 1e300})", false, "", 0, 0, vec3(), false, "positive finite"},
        {R"({"colour": "FF8000", "mass": 1e-50})", false, "", 0, 0, vec3(), false, "positive finite"},
        {R"({"colour": "FF8000", "strength": 1e300})", false, "", 0, 0, vec3(), false, "finite"},
    };
    for (const elementCase& c : cases)
    {
        SCOPED_TRACE(c.json);
        capturedOutput out;
        std::unique_ptr<material> m(materialFromJson(parsed(c.json)));
        if (!c.added)
        {
            EXPECT_EQ(m, nullptr);
            EXPECT_EQ(out.str().rfind("Skipping material ", 0), 0u) << out.str();
            EXPECT_NE(out.str().find(c.output), std::string::npos) << out.str();
            continue;
        }
        ASSERT_NE(m, nullptr) << out.str();
        EXPECT_EQ(m->name, c.name);
        EXPECT_EQ(m->mass, c.mass);
        EXPECT_EQ(m->strength, c.strength);
        EXPECT_EQ(m->colour, c.colour) << m->colour.toString();
        EXPECT_EQ(m->isHull, c.isHull);
        if (c.output)
            EXPECT_EQ(out.str(), c.output);
        else
            EXPECT_NE(out.str().find("Adding new material: \"" + std::string(c.name) + "\" "), std::string::npos);
    }
}

struct hexCase
{
    const char* text;
    int r, g, b;
    bool badlyFormed;
};

TEST(materialsTest, hexColoursReadPairsOfDigits)
{
    const hexCase cases[] = {
        {"FF8000", 255, 128, 0, false},  // upper case
        {"#0a0B0c", 10, 11, 12, false},  // one hash, mixed case
        {"##0a0B0c", 0, 160, 176, true}, // only one hash is dropped: "#0a0B0c" read in pairs
        {"FF80001", 255, 128, 0, true},  // too long: the first six digits
        {"FF80F", 255, 128, 15, true},   // too short: blue from the fifth digit alone
        {"F08G0Z", 240, 8, 0, false},    // a pair stops at its first non-digit
    };
    for (const hexCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        capturedOutput out;
        const vec3 colour = parseHexColour(c.text);
        EXPECT_EQ(colour, vec3(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f)) << colour.toString();
        EXPECT_EQ(out.str(), c.badlyFormed ? "Error: badly formed hex colour value!\n" : "");
    }
}

// Every colour byte converts the way picture pixels do, so they compare equal.
TEST(materialsTest, everyByteMatchesThePixelRule)
{
    const char* digits = "0123456789ABCDEF";
    for (int b = 0; b < 256; ++b)
    {
        const std::string text = std::string("0000") + digits[b / 16] + digits[b % 16];
        EXPECT_EQ(parseHexColour(text).z, static_cast<float>(b) / 255.0f) << text;
    }
}

struct catalogueCase
{
    const char* content; // nullptr: no file
    std::vector<std::string> names;
    const char* outputStart;
};

TEST(materialsTest, catalogueFileCases)
{
    const catalogueCase cases[] = {
        // missing file: one line, empty catalogue
        {nullptr, {}, "Error: could not open file data/materials.json\n"},
        // an empty array: nothing at all
        {"[]", {}, ""},
        // comments are allowed; order kept; equal names and colours both kept
        {"// ships\n[{\"name\": \"a\", \"colour\": \"010203\"}, /* x */ {\"name\": \"a\", \"colour\": \"010203\"},"
         " {\"name\": \"b\", \"colour\": \"FFFFFF\"}]",
         {"a", "a", "b"},
         "Adding new material: \"a\""},
        // a bad element is skipped, the rest kept
        {"[{\"name\": \"a\", \"colour\": \"010203\"}, 7, {\"name\": \"c\", \"colour\": \"FFFFFF\"}]",
         {"a", "c"},
         "Adding new material: \"a\""},
        // not JSON: the parse-error line, then the library's messages
        {"[{\"colour\": ", {}, "In file data/materials.json: Parsing error(s):\n* Line 1"},
        // valid JSON that is no array
        {"{\"colour\": \"FFFFFF\"}", {}, "Error: data/materials.json holds no array of materials"},
        {"42", {}, "Error: data/materials.json holds no array of materials"},
    };
    for (const catalogueCase& c : cases)
    {
        SCOPED_TRACE(c.content ? c.content : "(no file)");
        scratchFolder folder;
        if (c.content)
            folder.write("data/materials.json", c.content);
        std::vector<material*> materials;
        capturedOutput out;
        loadMaterials(materials);
        std::vector<std::string> names;
        for (material* m : materials)
            names.push_back(m->name);
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(out.str().rfind(c.outputStart, 0), 0u) << out.str();
        for (material* m : materials)
            delete m;
    }
}

// Documents nested far deeper than the reader allows make it throw; that
// must come out as a parse error, not end the program.
TEST(materialsTest, deepNestingIsAParseError)
{
    scratchFolder folder;
    folder.write("data/materials.json", std::string(100000, '['));
    std::vector<material*> materials;
    capturedOutput out;
    loadMaterials(materials);
    EXPECT_TRUE(materials.empty());
    EXPECT_EQ(out.str().rfind("In file data/materials.json: Parsing error(s):\n", 0), 0u) << out.str();
}

// Every document of a public JSON parsing suite, used as the catalogue: no
// crash, documents that must be accepted are, the rejected ones print the
// parse-error lines and give no material.
TEST(materialsTest, jsonParsingSuiteAsCatalogue)
{
    const std::filesystem::path suite = std::filesystem::path(FLOTSIM_CORPUS_DIR) / "json-test-suite/test_parsing";
    ASSERT_TRUE(std::filesystem::is_directory(suite)) << suite;
    int documents = 0;
    int rejected = 0;
    for (const auto& entry : std::filesystem::directory_iterator(suite))
    {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        scratchFolder folder;
        folder.write("data/materials.json", content);
        std::vector<material*> materials;
        capturedOutput out;
        loadMaterials(materials);
        const bool parseError = out.str().rfind("In file data/materials.json: Parsing error(s):\n", 0) == 0;
        ++documents;
        if (parseError)
        {
            ++rejected;
            EXPECT_TRUE(materials.empty());
            EXPECT_EQ(name[0] == 'y', false) << "a valid document was rejected";
        }
        for (material* m : materials)
        {
            EXPECT_GT(m->mass, 0);
            EXPECT_TRUE(std::isfinite(m->strength));
            delete m;
        }
    }
    EXPECT_EQ(documents, 318);
    EXPECT_GT(rejected, 100); // most of the documents that must be refused
}
} // namespace
