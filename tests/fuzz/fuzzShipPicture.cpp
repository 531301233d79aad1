// Fuzz target: ship pictures. The input is written as a PNG file and loaded
// through the game controller's Load Ship path (a fresh world, then the
// picture) with a copy of the shipped catalogue; the world then steps with a smash and
// a grab, and is checked after every step. The ship check that the load runs
// must agree with the ship built: as many points, and leaks where the loader
// made them.

#include "content/shipCheck.h"
#include "content/shipLoader.h"
#include "game/gameController.h"
#include "sim/world.h"
#include "tests/fuzz/fuzzSupport.h"
#include "tests/support/pngChunks.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace
{
// Large pictures only cost time (the loader's own size limit is tested
// elsewhere), and an input that takes seconds counts as a finding: a fully
// painted 64 x 64 ship, the most this lets through, takes about a second in
// the sanitized build, a 128 x 128 one five.
constexpr std::uint64_t FUZZ_MAX_PIXELS = 64 * 64;
constexpr int STEPS = 5;
constexpr int SMASH_STEP = 2;
constexpr int GRAB_FROM_STEP = 3;
const vec2 GRAB_AT(0, 6);

// Mutated chunks almost always fail their checksum, and the decoder stops
// there. Recomputing the checksums lets half of the inputs (those of even
// length) reach the chunk contents; the other half keep theirs and test the
// damaged-file path.
void repairChecksums(std::vector<std::uint8_t>& png)
{
    using namespace pngChunks;
    std::size_t at = SIGNATURE_BYTES;
    while (at + CHUNK_OVERHEAD <= png.size())
    {
        const std::size_t length = readBig32(&png[at]);
        if (length > png.size() - at - CHUNK_OVERHEAD)
            return;
        writeBig32(&png[at + 8 + length], crc(&png[at + 4], length + 4));
        at += length + CHUNK_OVERHEAD;
    }
}

// The picture size declared in the header chunk; 0 when there is none.
std::uint64_t declaredPixels(const std::vector<std::uint8_t>& png)
{
    if (png.size() < 24)
        return 0;
    return std::uint64_t(pngChunks::readBig32(&png[16])) * pngChunks::readBig32(&png[20]);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::filesystem::path catalogue = std::filesystem::path(FLOTSIM_DATA_DIR) / "materials.json";
    if (!fuzzSupport::prepare())
        return 1;
    std::filesystem::copy_file(catalogue, "data/materials.json");
    return 0;
}

namespace
{
// The check of the picture against the ship the loader built from it.
void compareCheck(const gameController& game, const world& w)
{
    shipPicture picture;
    if (!readShipPicture("ship.png", picture))
        return;
    const shipCheck c = game.checkPicture(picture);
    std::size_t leaking = 0;
    for (const point* p : w.points)
        leaking += p->leaking;
    const char* fault = nullptr;
    if (c.points != w.points.size())
        fault = "the check counts other points than the loader made";
    else if (c.leaks != leaking)
        fault = "the check finds other leaks than the loader marked";
    else if (!std::isfinite(c.draft) || c.draft < 0 || (c.floats && c.draft > c.height))
        fault = "the draft is no height within the picture";
    else if (shipReport(c, "ship.png").empty())
        fault = "no report";
    if (!fault)
        return;
    std::fprintf(stderr, "%s\n", fault);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> png(data, data + size);
    if (size % 2 == 0)
        repairChecksums(png);
    if (declaredPixels(png) > FUZZ_MAX_PIXELS)
        return 0;
    fuzzSupport::writeFile("ship.png", png.data(), png.size());
    // A controller of its own for every input, so that nothing outlives the
    // input for the leak check to report.
    gameController game;
    game.replaceWorld();
    game.loadShip("ship.png");
    world& w = *game.currentWorld;
    fuzzSupport::check(w, 0);
    compareCheck(game, w);
    for (int step = 1; step <= STEPS; ++step)
    {
        // Smash where a point is, so that something breaks whenever there is a ship.
        if (step == SMASH_STEP && !w.points.empty())
            w.smash(w.points[w.points.size() / 2]->position);
        if (step >= GRAB_FROM_STEP)
            w.grab(GRAB_AT);
        game.update();
        fuzzSupport::check(w, step);
    }
    return 0;
}
