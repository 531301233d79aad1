// The leak check: the Load Ship path (free the world, make a fresh one with
// the settings, load the picture, run a few ticks) done many times in a row.
// The heap in use and the bytes handed out by the point, spring and triangle
// pools are taken after the second load and after the last; the run fails
// when either has grown. (The first load is not the measure: the C library
// may carve a block a few bytes bigger than asked from what the first
// world's temporaries left free, once; a leak grows with every load.)
// Whatever is left at exit is for LeakSanitizer (in the sanitizer build) or
// valgrind to report.
//
//   flotsimLeakCheck PROJECT_FOLDER SHIP_PICTURE [LOADS]

#include "game/gameController.h"
#include "sim/storage/pool.h"
#include "sim/world.h"
#include "tests/soak/toolStart.h"

#include <cstdlib>
#include <iostream>
#include <malloc.h>

// The sanitizer runtime's count of the bytes allocated and not yet freed;
// null when the program runs without the sanitizer.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace
{
constexpr long DEFAULT_LOADS = 1000;
constexpr int TICKS_PER_LOAD = 3; // the step keeps arrays of its own; they must go with the world

// Bytes the program holds on the heap, in the arena and in blocks mapped
// one by one. The sanitizer's allocator replaces the C library's, whose own
// figures then stay at zero. The C library keeps a few freed blocks per size
// for quick reuse and counts them as in use, so that its figure wanders by
// a few kilobytes; run with GLIBC_TUNABLES=glibc.malloc.tcache_count=0 for
// exact figures. Under valgrind, whose allocator also replaces it, the
// figures stay at zero and valgrind's own report is the measure.
std::size_t heapInUse()
{
    if (__sanitizer_get_current_allocated_bytes)
        return __sanitizer_get_current_allocated_bytes();
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

std::size_t poolBytes()
{
    return pointPool().bytesInUse() + springPool().bytesInUse() + trianglePool().bytesInUse();
}

// Standard output is silenced while it lives: every load prints a line.
class quietOutput
{
public:
    quietOutput() : previous(std::cout.rdbuf(nullptr)) {}
    ~quietOutput()
    {
        std::cout.rdbuf(previous);
        std::cout.clear();
    }

private:
    std::streambuf* previous;
};
} // namespace

int main(int argc, char** argv)
{
    const toolStart start(argc, argv, "flotsimLeakCheck PROJECT_FOLDER SHIP_PICTURE [LOADS]");
    if (!start.ok)
        return 2;
    const long loads = start.count(DEFAULT_LOADS);

    std::size_t firstHeap = 0;
    std::size_t firstPools = 0;
    std::size_t lastHeap = 0;
    std::size_t lastPools = 0;
    std::size_t points = 0;
    {
        gameController game;
        quietOutput quiet;
        for (long load = 1; load <= loads; ++load)
        {
            game.replaceWorld();
            game.loadShip(argv[2]);
            for (int tick = 0; tick < TICKS_PER_LOAD; ++tick)
                game.update();
            if (load == 1 || load == 2)
            {
                firstHeap = heapInUse();
                firstPools = poolBytes();
                points = game.currentWorld->points.size();
            }
            lastHeap = heapInUse();
            lastPools = poolBytes();
        }
    }
    std::cout << "leak check: " << loads << " loads of " << points
              << " points; from the second load to the last, heap in use " << firstHeap << " -> " << lastHeap
              << " bytes, pools " << firstPools << " -> " << lastPools << " bytes\n";
    if (points == 0)
    {
        std::cout << "leak check: the ship has no points; nothing was measured\n";
        return 1;
    }
    if (lastHeap > firstHeap || lastPools != firstPools)
    {
        std::cout << "leak check: memory grew from the second load to the last\n";
        return 1;
    }
    return 0;
}
