// Fuzz target: the material catalogue. The input is written as
// data/materials.json, the game controller reads it as the program does at
// start-up, paints a small ship with every material it accepted, loads it and
// steps the world, smashing once and grabbing, checking the world after
// every step.

#include "game/gameController.h"
#include "sim/material.h"
#include "sim/world.h"
#include "tests/fuzz/fuzzSupport.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
constexpr int PICTURE_WIDTH = 8; // pixels; enough for springs in every direction
constexpr int PICTURE_HEIGHT = 5;
constexpr int STEPS = 6;
constexpr int SMASH_STEP = 3;
constexpr int GRAB_FROM_STEP = 4;
const vec2 SMASH_AT(0, 2); // inside the painted block
const vec2 GRAB_AT(3, 7);  // above its right half

unsigned char colourByte(float component) { return static_cast<unsigned char>(std::lround(component * 255)); }

// The materials in turn, shifted by three per row so that neighbours differ;
// one cell is left white, which only a catalogue colour of white fills.
void writeShipPicture(const std::vector<material*>& materials)
{
    wxImage image(PICTURE_WIDTH, PICTURE_HEIGHT);
    image.SetRGB(wxRect(0, 0, PICTURE_WIDTH, PICTURE_HEIGHT), 255, 255, 255);
    for (int y = 0; y < PICTURE_HEIGHT && !materials.empty(); ++y)
        for (int x = 0; x < PICTURE_WIDTH; ++x)
        {
            if (x == 2 && y == 2)
                continue;
            const vec3 c = materials[static_cast<std::size_t>(x + 3 * y) % materials.size()]->colour;
            image.SetRGB(x, y, colourByte(c.x), colourByte(c.y), colourByte(c.z));
        }
    image.SaveFile("ship.png", wxBITMAP_TYPE_PNG);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return fuzzSupport::prepare() ? 0 : 1; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzSupport::writeFile("data/materials.json", data, size);
    gameController game;
    writeShipPicture(game.materials);
    game.loadShip("ship.png");
    world& w = *game.currentWorld;
    fuzzSupport::check(w, 0);
    for (int step = 1; step <= STEPS; ++step)
    {
        if (step == SMASH_STEP)
            w.smash(SMASH_AT);
        if (step >= GRAB_FROM_STEP)
            w.grab(GRAB_AT);
        game.update();
        fuzzSupport::check(w, step);
    }
    return 0;
}
