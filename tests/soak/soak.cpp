// The soak run: a sample ship stepped for many ticks while smashes and grabs
// land at random places near it, drawn from a fixed seed so that a failure
// repeats. After every step the world is checked (every point listed once,
// triangle sets consistent, water links symmetric, positions finite, water
// never negative); the first violation ends the run with a message and exit
// status 1. Once the ship has lost three quarters of its springs it is
// loaded anew through the Load Ship path (a fresh world, then the picture),
// so that the whole run works on real structure. A summary line closes a
// clean run.
//
//   flotsimSoak PROJECT_FOLDER SHIP_PICTURE [STEPS [SEED]]
//
// PROJECT_FOLDER holds data/materials.json; SHIP_PICTURE is read from there
// too when it is a relative path.

#include "game/gameController.h"
#include "sim/world.h"
#include "tests/soak/toolStart.h"
#include "tests/support/worldInvariants.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>

namespace
{
constexpr long DEFAULT_STEPS = 100000;
constexpr std::uint32_t DEFAULT_SEED = 20260613;
// One tick in this many starts a smash, one in that many a grab held for a
// while: over a long run the ship is holed hundreds of times and dragged
// about, yet something of it stays.
constexpr int SMASH_ONE_IN = 250;
constexpr int GRAB_ONE_IN = 120;
constexpr int GRAB_SHORTEST = 10; // ticks
constexpr int GRAB_LONGEST = 250;
constexpr float SMASH_SCATTER = 1.0f; // world units around a live point
constexpr float GRAB_SCATTER = 8.0f;
constexpr std::size_t RELOAD_BELOW_SPRINGS_DIVISOR = 4; // reload under a quarter of the springs

struct soakCounts
{
    long steps = 0;
    long smashes = 0;
    long grabTicks = 0;
    long reloads = 0;
};

class soakRun
{
public:
    explicit soakRun(std::uint32_t seed) : random(seed) {}

    // A place at most scatter away from a point of the world picked at
    // random, or near the origin when no point is left.
    vec2 placeNear(world& w, float scatter)
    {
        vec2 base(0, 0);
        if (!w.points.empty())
        {
            std::uniform_int_distribution<std::size_t> pick(0, w.points.size() - 1);
            base = w.points[pick(random)]->position;
        }
        std::uniform_real_distribution<float> offset(-scatter, scatter);
        const float dx = offset(random);
        return base + vec2(dx, offset(random));
    }

    // Applies this tick's tools before the step, as the controller does.
    void applyTools(world& w, soakCounts& counts)
    {
        if (grabLeft == 0 && chance(GRAB_ONE_IN))
        {
            grabLeft = std::uniform_int_distribution<int>(GRAB_SHORTEST, GRAB_LONGEST)(random);
            grabTarget = placeNear(w, GRAB_SCATTER);
        }
        if (grabLeft > 0)
        {
            w.grab(grabTarget);
            --grabLeft;
            ++counts.grabTicks;
        }
        if (chance(SMASH_ONE_IN))
        {
            w.smash(placeNear(w, SMASH_SCATTER));
            ++counts.smashes;
        }
    }

private:
    bool chance(int oneIn) { return std::uniform_int_distribution<int>(1, oneIn)(random) == 1; }

    std::mt19937 random;
    int grabLeft = 0;
    vec2 grabTarget;
};
} // namespace

int main(int argc, char** argv)
{
    const toolStart start(argc, argv, "flotsimSoak PROJECT_FOLDER SHIP_PICTURE [STEPS [SEED]]");
    if (!start.ok)
        return 2;
    const long steps = start.count(DEFAULT_STEPS);
    const auto seed = static_cast<std::uint32_t>(argc > 4 ? std::stoul(argv[4]) : DEFAULT_SEED);

    gameController game;
    game.loadShip(argv[2]);
    if (game.currentWorld->springs.empty())
    {
        std::cerr << "soak: the ship has no springs; nothing to soak\n";
        return 2;
    }
    const std::size_t startPoints = game.currentWorld->points.size();
    const std::size_t startSprings = game.currentWorld->springs.size();

    soakRun run(seed);
    soakCounts counts;
    const auto began = std::chrono::steady_clock::now();
    for (counts.steps = 1; counts.steps <= steps; ++counts.steps)
    {
        if (game.currentWorld->springs.size() < startSprings / RELOAD_BELOW_SPRINGS_DIVISOR)
        {
            game.replaceWorld();
            game.loadShip(argv[2]);
            ++counts.reloads;
        }
        world& w = *game.currentWorld;
        run.applyTools(w, counts);
        game.update();
        const std::string fault = firstWorldFault(w);
        if (!fault.empty())
        {
            std::cerr << "soak: after step " << counts.steps << " (seed " << seed << "): " << fault << "\n";
            return 1;
        }
    }
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - began;
    const world& w = *game.currentWorld;
    std::cout << "soak: " << steps << " steps, seed " << seed << ", " << counts.smashes << " smashes, "
              << counts.grabTicks << " grab ticks, " << counts.reloads << " reloads; points " << startPoints
              << " -> " << w.points.size() << ", springs " << startSprings << " -> " << w.springs.size()
              << "; " << seconds.count() << " s\n";
    return 0;
}
