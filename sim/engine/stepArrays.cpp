#include "sim/engine/stepArrays.h"

#include "sim/physics.h"
#include "sim/world.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace
{
using namespace physics;
constexpr std::size_t REBUILD_FRACTION = 8; // rebuild once 1/8 of the schedule is switched off
// The passes over the point objects wait on memory; asking for the object
// sixteen ahead keeps several on their way at once.
constexpr std::size_t PREFETCH_AHEAD = 16;
// Below these, a thread's part of a pass is not worth waking it for.
constexpr std::size_t LEAST_POINTS_PER_THREAD = 256;
constexpr std::size_t LEAST_TESTS_PER_THREAD = 1024; // break tests
// A world with fewer springs than this steps on the calling thread alone:
// waking the others would cost more than they could take off it.
constexpr std::size_t LEAST_SPRINGS_FOR_THREADS = 32768;

using clock = std::chrono::steady_clock;

double millisecondsSince(clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(clock::now() - start).count();
}
} // namespace

#if defined(__x86_64__)
// Eight springs at a time when the processor can. (Sixteen at a time with
// AVX-512 and its scattered stores measured no faster.)
bool stepArrays::vectorSweeps = __builtin_cpu_supports("avx2");
#else
bool stepArrays::vectorSweeps = false;
#endif
bool stepArrays::splitSmall = false;

void limitVectorSweeps(int lanes)
{
#if defined(__x86_64__)
    stepArrays::vectorSweeps = lanes >= 8 && __builtin_cpu_supports("avx2");
#else
    (void)lanes;
#endif
}

void splitSmallLevels(bool split) { stepArrays::splitSmall = split; }

// Two jobs for the team: the points, the spring sweeps and the break test;
// then, once the broken springs are gone, the water and the writing back.
// Between them the calling thread destroys the broken springs alone, in
// array order.
void stepArrays::step(world& w, double dt)
{
    auto start = clock::now();
    w.time += dt;
    const int threads = stepThreads();
    if (!team || team->size() != threads)
    {
        team.reset();
        team = std::make_unique<stepTeam>(threads);
        leakingFound.assign(static_cast<std::size_t>(threads), {});
        brokenFound.assign(static_cast<std::size_t>(threads), {});
        piecesFound = false; // each thread needs room of its own for the sums
    }
    if (builtFor != w.structureVersion || switchedOff * REBUILD_FRACTION > endA.size())
        rebuild(w);
    water.resize(pointCount());
    const float dragShare = static_cast<float>(1 - std::pow(WATER_DRAG_BASE, dt));
    const int sweeps = springSweeps(w.rigidity);
    calming = calmingShare(w.rigidity, dt);
    if (calming != 0)
    {
        starts.resize(pointCount());
        if (!piecesFound)
            findPieces(w);
    }

    double pointPass = 0;
    clock::time_point phase;
    auto springJob = [&](int thread)
    {
        movePoints(w, dt, dragShare, thread);
        team->sync(thread);
        if (thread == 0)
        {
            pointPass = millisecondsSince(start);
            phase = clock::now();
        }
        sweepSprings(sweeps, thread);
        if (calming != 0)
            sumMotion(thread);
        if (thread == 0)
        {
            w.lastStepTimings.springSweeps = millisecondsSince(phase);
            phase = clock::now();
        }
        testSprings(w, thread);
    };
    // Each thread adds what it finds to its own lists; a thread that has no
    // part this time leaves its lists empty.
    for (std::size_t t = 0; t < leakingFound.size(); ++t)
    {
        leakingFound[t].clear();
        brokenFound[t].clear();
    }
    const bool small = !splitSmall && endA.size() < LEAST_SPRINGS_FOR_THREADS;
    team->run(springJob, small);

    if (calming != 0)
        combineMotion();
    leaking.clear();
    for (const std::vector<std::uint32_t>& found : leakingFound)
        leaking.insert(leaking.end(), found.begin(), found.end());
    breakSprings(w);
    w.lastStepTimings.breakPass = millisecondsSince(phase);

    // Nothing after the point pass reads the objects' positions or water,
    // so both go back in one pass over the points.
    start = clock::now();
    prepareWater(w);
    auto waterJob = [&](int thread)
    {
        moveWater(w, dt, thread);
        if (thread == 0)
        {
            w.lastStepTimings.waterStep = millisecondsSince(start);
            phase = clock::now();
        }
        writeBack(w, thread);
    };
    team->run(waterJob, small);
    w.lastStepTimings.pointPass = pointPass + millisecondsSince(phase);
}

// Calls visit(place, point) for this thread's share of the points, by
// place, asking for the point objects a little ahead.
template <class Visit> void stepArrays::forMyPoints(world& w, int thread, Visit&& visit)
{
    const share mine = shareOf(pointCount(), leastShare(LEAST_POINTS_PER_THREAD), thread, team->size());
    for (std::size_t i = mine.from; i < mine.to; ++i)
    {
        if (i + PREFETCH_AHEAD < mine.to)
            __builtin_prefetch(w.points.raw(slotAt[i + PREFETCH_AHEAD]), 1);
        visit(i, w.points.raw(slotAt[i]));
    }
}

// Each point is integrated, and what the rest of the step needs of it is
// read while it is at hand: its position, its water and whether it leaks.
void stepArrays::movePoints(world& w, double dt, float dragShare, int thread)
{
    std::vector<std::uint32_t>& leaks = leakingFound[static_cast<std::size_t>(thread)];
    forMyPoints(w, thread,
                [&](std::size_t i, point* p)
                {
                    p->integrate(dt, dragShare);
                    positions[i] = p->position;
                    if (calming != 0)
                        starts[i] = p->previousPosition;
                    water[i] = p->water;
                    if (p->leaking)
                        leaks.push_back(static_cast<std::uint32_t>(i));
                });
}

void stepArrays::writeBack(world& w, int thread)
{
    forMyPoints(w, thread,
                [&](std::size_t i, point* p)
                {
                    p->position = positions[i];
                    p->water = water[i];
                    if (calming != 0)
                        p->previousPosition =
                            calmedStart(positions[i], starts[i], motions[pieceAt[i]], calming);
                });
}

// Every spring present at the start is tested once. A test reads only
// positions, which breaking does not move, and a spring's own constants, so
// the tests run on the schedule in any order and on any thread.
void stepArrays::testSprings(world& w, int thread)
{
    const std::uint32_t offPoint = static_cast<std::uint32_t>(pointCount());
    const share mine = shareOf(endA.size(), leastShare(LEAST_TESTS_PER_THREAD), thread, team->size());
    std::vector<std::uint32_t>& broken = brokenFound[static_cast<std::size_t>(thread)];
    for (std::size_t i = mine.from; i < mine.to; ++i)
    {
        if (endA[i] == offPoint)
            continue;
        const springKind& k = kindAt(i);
        if (overstretched(positions[endA[i]] - positions[endB[i]], k.restLength, k.strength * w.strength + 1))
            broken.push_back(static_cast<std::uint32_t>(i));
    }
}

// The broken springs are destroyed in array order, running the removal
// cascade. The schedule stays valid: a broken spring's entry is only
// switched off.
void stepArrays::breakSprings(world& w)
{
    // The springs of the broken entries: each is among its end a's springs.
    std::vector<spring*> broken;
    for (const std::vector<std::uint32_t>& found : brokenFound)
        for (std::uint32_t i : found)
            for (spring* s : w.points[slotAt[endA[i]]]->attachedSprings)
                if (s->stepIndex == i)
                {
                    broken.push_back(s);
                    break;
                }
    if (broken.empty())
        return;
    piecesFound = false;
    std::sort(broken.begin(), broken.end()); // address order is array order
    const std::uint32_t offPoint = static_cast<std::uint32_t>(pointCount());
    const std::uint64_t before = w.structureVersion;
    for (spring* s : broken)
    {
        // Both ends leak from now on, in time for the water step.
        leaking.push_back(placeOf[s->a->slot]);
        leaking.push_back(placeOf[s->b->slot]);
        endA[s->stepIndex] = offPoint;
        endB[s->stepIndex] = offPoint;
        delete s;
        ++switchedOff;
    }
    if (builtFor == before && w.structureVersion == before + broken.size())
        builtFor = w.structureVersion;
    w.springs.compact();
    std::sort(leaking.begin(), leaking.end());
    leaking.erase(std::unique(leaking.begin(), leaking.end()), leaking.end());
}
