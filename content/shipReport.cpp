// The ship check as text: the report printed before every load and by
// flotsim --check, its one-line summary, and the line that refuses a picture
// without a catalogued colour.
#include "content/shipCheck.h"
#include "sim/material.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <sstream>

namespace
{
// Used for both hollow spaces and separate pieces: at most three sizes are named and a longer list
// ends in ", ...", so sizes 40, 12, 5, 2 print as "40, 12, 5, ...".
constexpr std::size_t PIECES_SHOWN = 3; // sizes named in a warning or hint

// Each channel becomes two upper-case hex digits, zero-padded, so 10, 200, 3 gives "#0AC803".
std::string hexColour(int r, int g, int b)
{
    std::ostringstream text;
    text << '#' << std::uppercase << std::hex << std::setfill('0') << std::setw(2) << r << std::setw(2) << g
         << std::setw(2) << b;
    return text.str();
}

std::string hexColour(const material* m)
{
    // Catalogue colours hold channels from 0 to 1; scaling by 255 and rounding to the nearest
    // whole number turns a channel stored as byte/255 back into that byte, so the report shows the
    // same code a painter would use.
    auto byte = [](float channel) { return static_cast<int>(std::lround(channel * 255)); };
    return hexColour(byte(m->colour.x), byte(m->colour.y), byte(m->colour.z));
}

// Positions are shown in picture coordinates, from the top left corner, as the report's opening
// line tells the reader.
std::string at(picturePixel p) { return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")"; }

std::string plural(std::size_t n, const std::string& one, const std::string& many)
{
    // Only exactly 1 takes the singular, so zero reads "0 pixels"; the count is always written
    // before the word.
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Figures with one decimal, as masses and heights are shown.
std::string figure(double value)
{
    // Fixed notation with one decimal: 7 shows as "7.0" and 3.14159 as "3.1".
    std::ostringstream text;
    text << std::fixed << std::setprecision(1) << value;
    return text.str();
}

std::string massText(const material* m)
{
    // Default stream formatting rather than figure, so a catalogued mass prints as written: 2 as
    // "2", 0.25 as "0.25".
    std::ostringstream text;
    text << m->mass;
    return text.str();
}

// The short names listed in brackets in the one-line summary, in the order warningsOf gives them.
const char* warningName(shipWarning w)
{
    switch (w)
    {
    case shipWarning::noCatalogued:
        return "no catalogued colour";
    case shipWarning::nearMisses:
        return "near-miss colours";
    case shipWarning::sinks:
        return "sinks";
    case shipWarning::leaksBelow:
        return "leaks below the waterline";
    case shipWarning::hollow:
        return "hollow spaces";
    }
    // Reached only for a value outside the listed enumerators; it then gives an empty name.
    return "";
}

// The first NEAR_MISS_SHOWN colours each get their own line; the rest are folded into one line
// with their pixel total. With eight near misses, six are named and the last line reads "2 more
// near-miss colours". Each entry's misses is read, so it must point at a material.
void writeNearMissWarnings(std::ostream& out, const shipCheck& c)
{
    std::size_t restColours = 0, restPixels = 0;
    for (std::size_t i = 0; i < c.nearMisses.size(); ++i)
    {
        const nearMissColour& miss = c.nearMisses[i];
        if (i >= NEAR_MISS_SHOWN)
        {
            ++restColours;
            restPixels += miss.pixels;
            continue;
        }
        out << "Warning: " << plural(miss.pixels, "pixel", "pixels") << " of "
            << hexColour(miss.red, miss.green, miss.blue) << ", the first at " << at(miss.first)
            << ", are left empty: the colour misses " << miss.misses->name << " " << hexColour(miss.misses)
            << " by a few steps; paint with its exact colour and without anti-aliasing\n";
    }
    if (restColours > 0)
        out << "Warning: " << plural(restColours, "more near-miss colour", "more near-miss colours") << ", "
            << plural(restPixels, "pixel", "pixels") << " in all, are left empty too\n";
}

// Writes warnings in the order warningsOf returns them, so the report and the summary list the
// same warnings in the same order.
void writeWarnings(std::ostream& out, const shipCheck& c)
{
    for (shipWarning w : warningsOf(c))
    {
        switch (w)
        {
        case shipWarning::noCatalogued:
            out << "Warning: no pixel has the colour of a catalogued material, so there is no ship; paint "
                   "with "
                   "the exact colours of data/materials.json\n";
            break;
        case shipWarning::nearMisses:
            writeNearMissWarnings(out, c);
            break;
        case shipWarning::sinks:
            // Example: Buoyancy 2, non-hull mass 40 and whole mass 100 print "2 x ... 40.0 = 80.0
            // is less than the whole mass 100.0".
            out << "Warning: it sinks: only non-hull material is lifted, and Buoyancy " << c.buoyancy
                << " x the non-hull mass " << figure(c.liftingMass) << " = "
                << figure(c.buoyancy * c.liftingMass) << " is less than the whole mass " << figure(c.mass)
                << "; fill the hull with non-hull material instead of hull material or empty pixels\n";
            break;
        case shipWarning::leaksBelow:
            out << "Warning: " << plural(c.leaksBelow, "leak", "leaks")
                << " below the waterline, the lowest at " << at(c.lowestLeak)
                << ": a non-hull point on the outline lets the sea in from the first second; plate the "
                   "outline below the waterline with hull material\n";
            break;
        case shipWarning::hollow:
        {
            out << "Warning: " << plural(c.hollowSizes.size(), "hollow space", "hollow spaces")
                << " enclosed by the ship (";
            for (std::size_t i = 0; i < c.hollowSizes.size() && i < PIECES_SHOWN; ++i)
                out << (i > 0 ? ", " : "") << c.hollowSizes[i];
            out << (c.hollowSizes.size() > PIECES_SHOWN ? ", ..." : "") << " pixels), the first at "
                << at(c.firstHollow)
                << ": empty pixels are neither air nor lift, and a non-hull point beside them lets water in; "
                   "fill them with non-hull material\n";
            break;
        }
        }
    }
}

void writeHints(std::ostream& out, const shipCheck& c)
{
    // Hints appear in the order the check stored them. Each hint reads its own figures, and the
    // massRatio and tallBlock lines read material pointers, so those must be set whenever that
    // hint is listed.
    for (shipHint h : c.hints)
    {
        switch (h)
        {
        case shipHint::lowFreeboard:
            // The reach is the drop-in dip plus the crest height; a Wave Height of 5 gives 3 + 0.8
            // x 5 = 7.0. The absolute value makes a negative setting reach as far as a positive
            // one.
            out << "Hint: the lowest leak, at " << at(c.lowestLeak) << ", lies only " << figure(c.freeboard)
                << " above the waterline, and the drop into the sea and the waves reach about "
                << figure(DROP_IN_DIP + WAVE_REACH * std::abs(c.waveHeight))
                << "; raise the open outline or plate it with hull material\n";
            break;
        case shipHint::massRatio:
            out << "Hint: " << plural(c.heavyJoins, "spring joins", "springs join")
                << " regions more than twice each other's mass, the first " << c.heavySide->name << " ("
                << massText(c.heavySide) << ") to " << c.lightSide->name << " (" << massText(c.lightSide)
                << ") at " << at(c.heavyJoinAt)
                << ": such joins wobble until the ship buckles; put a material of middle mass between them, "
                   "or mix the two as a fine checkerboard\n";
            break;
        case shipHint::tallBlock:
            out << "Hint: " << c.tallestMaterial->name << " stands " << c.tallestRows
                << " rows above the waterline at " << at(c.tallestTop)
                << ": a tall block of one material shakes itself apart; keep it lower, or paint it as a "
                   "checkerboard of a heavy and a light material\n";
            break;
        case shipHint::thinParts:
            out << "Hint: " << plural(c.thinPoints, "point lies", "points lie")
                << " in parts one pixel thick, the first at " << at(c.firstThin)
                << ": such parts sag and flap; paint them two pixels thick or more\n";
            break;
        case shipHint::pieces:
        {
            out << "Hint: the picture holds " << c.pieceSizes.size() << " separate pieces (";
            for (std::size_t i = 0; i < c.pieceSizes.size() && i < PIECES_SHOWN; ++i)
                out << (i > 0 ? ", " : "") << c.pieceSizes[i];
            out << (c.pieceSizes.size() > PIECES_SHOWN ? ", ..." : "")
                << " points): no spring joins them, so each floats or sinks on its own\n";
            break;
        }
        }
    }
}
} // namespace

std::string shipReport(const shipCheck& c, const std::string& path)
{
    std::ostringstream out;
    // The heading states the picture size and the coordinate convention that every later position
    // uses.
    out << "Ship check of \"" << path << "\" (" << c.width << " x " << c.height
        << " pixels; positions (x, y) from its top left corner; Buoyancy " << c.buoyancy << "):\n";
    out << "  points          " << c.points;
    for (std::size_t i = 0; i < c.pointsPerMaterial.size(); ++i)
        out << (i == 0 ? ": " : ", ") << c.pointsPerMaterial[i].mat->name << " "
            << c.pointsPerMaterial[i].points;
    out << '\n';
    // Mass, lift, leaks, hollow spaces and pieces are shown only when the picture has points. A
    // picture without points gets only its point and near-miss lines, then the warnings, hints and
    // summary.
    if (c.points > 0)
    {
        out << "  mass            " << figure(c.mass) << ", of it non-hull (lifted by the sea) "
            << figure(c.liftingMass) << '\n';
        if (c.floats)
            out << "  lift            floats upright at a draft of " << figure(c.draft)
                << ", the waterline at row " << figure(c.waterlineRow) << '\n';
        else
            out << "  lift            sinks: Buoyancy x non-hull mass " << figure(c.buoyancy * c.liftingMass)
                << " < whole mass " << figure(c.mass) << '\n';
        out << "  leaks           " << c.leaks << " on the outline";
        // The count below the waterline and the freeboard apply only to a floating ship with
        // leaks. The freeboard is signed, so -1.5 prints as "1.5 below it".
        if (c.leaks > 0 && c.floats)
            out << ", " << c.leaksBelow << " below the waterline; the lowest at " << at(c.lowestLeak) << ", "
                << figure(std::abs(c.freeboard)) << (c.freeboard < 0 ? " below" : " above") << " it";
        out << '\n';
        out << "  hollow spaces   " << c.hollowSizes.size() << '\n';
        out << "  pieces          " << c.pieceSizes.size() << '\n';
    }
    out << "  near misses     " << c.nearMisses.size() << (c.nearMisses.size() == 1 ? " colour" : " colours")
        << '\n';
    writeWarnings(out, c);
    writeHints(out, c);
    // The summary line closes the report with its own line feed, so every line of the report ends
    // in one.
    out << shipSummary(c, path) << '\n';
    return out.str();
}

std::string shipSummary(const shipCheck& c, const std::string& path)
{
    std::ostringstream out;
    out << "Ship check \"" << path << "\": ";
    // A check without points reads "no ship" before floats is looked at, so an empty picture is
    // never said to sink.
    if (c.points == 0)
        out << "no ship";
    else if (c.floats)
        out << "floats at a draft of " << figure(c.draft);
    else
        out << "sinks";
    // Warnings are worked out afresh from the check rather than stored, so this line always agrees
    // with the report's warning lines.
    const std::vector<shipWarning> warnings = warningsOf(c);
    if (warnings.empty())
        out << "; no warnings";
    else
    {
        out << "; " << plural(warnings.size(), "warning", "warnings") << " (";
        for (std::size_t i = 0; i < warnings.size(); ++i)
            out << (i > 0 ? ", " : "") << warningName(warnings[i]);
        out << ")";
    }
    // Hints are given only as a count here; their text appears only in the full report.
    out << (c.hints.empty() ? "; no hints" : "; " + plural(c.hints.size(), "hint", "hints")) << '.';
    return out.str();
}

std::string noCataloguedColourLine(const shipCheck& c, const std::string& path)
{
    std::ostringstream out;
    // Unlike the report, this is a single line without a line feed.
    out << "Error: ship picture \"" << path << "\" has no pixel of a catalogued colour; not loaded";
    if (c.nearMisses.empty())
        out << " (no near-miss colours either)";
    else
    {
        out << " (near misses:";
        // Each entry starts with a space, and every entry after the first is preceded by ";", so
        // the list reads "(near misses: #... for ..., 3 pixels; #... for ...)".
        for (std::size_t i = 0; i < c.nearMisses.size() && i < NEAR_MISS_SHOWN; ++i)
        {
            const nearMissColour& miss = c.nearMisses[i];
            out << (i > 0 ? ";" : "") << ' ' << hexColour(miss.red, miss.green, miss.blue) << " for "
                << miss.misses->name << " " << hexColour(miss.misses) << ", "
                << plural(miss.pixels, "pixel", "pixels");
        }
        // Only a count is given for the rest; nine near misses end in "; 3 more".
        if (c.nearMisses.size() > NEAR_MISS_SHOWN)
            out << "; " << c.nearMisses.size() - NEAR_MISS_SHOWN << " more";
        out << ")";
    }
    return out.str();
}
