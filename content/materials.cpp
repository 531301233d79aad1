#include "content/materials.h"

#include <cmath>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <json/reader.h>
#include <json/writer.h>
#include <memory>
#include <sstream>

namespace
{
const char* const CATALOGUE_PATH = "data/materials.json";
constexpr float COLOUR_BYTE_SCALE = 255;   // a colour byte b is the component b / 255
constexpr std::size_t COLOUR_DIGITS = 6;   // RRGGBB
constexpr std::size_t SHORTEST_COLOUR = 5; // RRGGB still names a colour, its blue from one digit
constexpr std::size_t QUOTED_ELEMENT_LIMIT = 120; // characters of a skipped element shown
// The masses the single-precision dynamics carry: a much lighter point held
// by the grab is flung so far that squared distances overflow, or its step
// divides by too small a number; a much heavier one's weight overflows.
constexpr float LIGHTEST_MASS = 1e-6f;
constexpr float HEAVIEST_MASS = 1e6f;

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Up to two characters read as a hexadecimal number, stopping at the first
// character that is not a digit; no digit at all reads as 0.
int hexPairValue(const std::string& digits, std::size_t first)
{
    int value = 0;
    for (std::size_t i = first; i < first + 2 && i < digits.size(); ++i)
    {
        int d = hexDigitValue(digits[i]);
        if (d < 0)
            break;
        value = value * 16 + d;
    }
    return value;
}

std::string withoutHash(const std::string& text)
{
    return !text.empty() && text[0] == '#' ? text.substr(1) : text;
}

// Parses a whole file; on failure the reason is already on standard output.
// The reader also throws for documents nested beyond its stack limit, which
// counts as one more parse error.
bool parseJsonFile(const std::string& path, Json::Value& root)
{
    root = Json::Value();
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        std::cout << "Error: could not open file " << path << "\n";
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());

    Json::CharReaderBuilder builder; // defaults: comments accepted and collected
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    bool parsed = false;
    try
    {
        parsed = reader->parse(text.data(), text.data() + text.size(), &root, &errors);
    }
    catch (const std::exception& e)
    {
        errors = std::string("* ") + e.what() + "\n";
    }
    if (!parsed)
    {
        root = Json::Value();
        std::cout << "In file " << path << ": Parsing error(s):\n" << errors;
    }
    return parsed;
}

// A short one-line form of a catalogue element, for the line that says why
// it was skipped.
std::string quoted(const Json::Value& element)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    std::string text = Json::writeString(builder, element);
    if (text.size() > QUOTED_ELEMENT_LIMIT)
        text = text.substr(0, QUOTED_ELEMENT_LIMIT) + "...";
    return text;
}

material* skipped(const Json::Value& element, const std::string& reason)
{
    std::cout << "Skipping material " << quoted(element) << ": " << reason << "\n";
    return nullptr;
}

// Numbers, and booleans as 1 and 0 the way the JSON library converts them;
// text, arrays, objects and null are no quantity.
bool isQuantity(const Json::Value& v)
{
    return v.isNumeric() || v.isBool();
}

// Why a colour text cannot name a colour, or empty when it can. Every digit
// that is read must be hexadecimal, so a typing slip is caught instead of
// giving a colour nobody painted.
std::string colourFault(const std::string& text)
{
    const std::string digits = withoutHash(text);
    if (digits.size() < SHORTEST_COLOUR)
        return "colour \"" + text + "\" is too short, it needs six hexadecimal digits RRGGBB";
    for (std::size_t i = 0; i < std::min(digits.size(), COLOUR_DIGITS); ++i)
        if (hexDigitValue(digits[i]) < 0)
            return "colour \"" + text + "\" is not hexadecimal";
    return "";
}
} // namespace

vec3 parseHexColour(const std::string& text)
{
    const std::string digits = withoutHash(text);
    if (digits.size() != COLOUR_DIGITS)
        std::cout << "Error: badly formed hex colour value!\n";
    return vec3(hexPairValue(digits, 0) / COLOUR_BYTE_SCALE, hexPairValue(digits, 2) / COLOUR_BYTE_SCALE,
                hexPairValue(digits, 4) / COLOUR_BYTE_SCALE);
}

Json::Value readJsonFile(const std::string& path)
{
    Json::Value root;
    parseJsonFile(path, root);
    return root;
}

material* materialFromJson(const Json::Value& element)
{
    if (!element.isObject())
        return skipped(element, "not an object");

    const Json::Value name = element.get("name", "Unspecified");
    if (!name.isConvertibleTo(Json::stringValue))
        return skipped(element, "\"name\" is not text");
    const Json::Value mass = element.get("mass", 1);
    if (!isQuantity(mass))
        return skipped(element, "\"mass\" is not a number");
    const Json::Value strength = element.get("strength", 1);
    if (!isQuantity(strength))
        return skipped(element, "\"strength\" is not a number");
    const Json::Value colourText = element.isMember("colour") ? element["colour"] : element["color"];
    if (colourText.isNull())
        return skipped(element, "no \"colour\"");
    if (!colourText.isString())
        return skipped(element, "\"colour\" is not text");
    const std::string fault = colourFault(colourText.asString());
    if (!fault.empty())
        return skipped(element, fault);
    const Json::Value isHull = element.get("isHull", false);
    if (!isHull.isConvertibleTo(Json::booleanValue))
        return skipped(element, "\"isHull\" is not true or false");

    // The dynamics divide by the mass, and breaking compares stretches with
    // the strength per unit mass: both must be ordinary numbers, the mass
    // positive and within the range above.
    const float storedMass = static_cast<float>(mass.asDouble());
    if (!(storedMass >= LIGHTEST_MASS && storedMass <= HEAVIEST_MASS))
        return skipped(element, "\"mass\" must be a positive finite number from 1e-6 to 1e6");
    const float storedStrength = static_cast<float>(strength.asDouble() / storedMass * 1000);
    if (!std::isfinite(storedStrength))
        return skipped(element, "\"strength\" must be a finite number");

    material* m = new material;
    m->name = name.asString();
    m->mass = storedMass;
    m->strength = storedStrength;
    m->colour = parseHexColour(colourText.asString());
    m->isHull = isHull.asBool();
    std::cout << "Adding new material: \"" << m->name << "\" " << m->colour.toString() << "\n";
    return m;
}

void loadMaterials(std::vector<material*>& materials)
{
    Json::Value root;
    if (!parseJsonFile(CATALOGUE_PATH, root))
        return;
    if (!root.isArray())
    {
        std::cout << "Error: " << CATALOGUE_PATH << " holds no array of materials; no material added\n";
        return;
    }
    for (Json::ArrayIndex i = 0; i < root.size(); ++i)
    {
        material* m = nullptr;
        try
        {
            m = materialFromJson(root[i]);
        }
        catch (const std::exception& e)
        {
            std::cout << "Skipping material " << i << " of " << CATALOGUE_PATH << ": " << e.what() << "\n";
        }
        if (m)
            materials.push_back(m);
    }
}
