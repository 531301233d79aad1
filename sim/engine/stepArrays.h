#pragma once
// The world step on flat arrays, on every core.
//
// The objects of sim/world.h are the world's true state between steps; a step
// copies what it needs into arrays, works there and writes the results back,
// computing exactly what a walk over the objects in array order computes, in
// the same order and the same precision, so the results are bit-identical,
// whatever the number of threads.
//
// Spring sweeps. A correction moves both ends of a spring, and every point
// must receive its corrections in the order of the world's springs. The
// springs run by level (sim/engine/stepSchedule.h): the springs of one level
// share no point, so the processor overlaps their work, eight at a time with
// vector instructions, and the threads split each round of levels. The water
// passes run on index lists scheduled the same way. The point pass, the break
// test and the writing back have no order to keep and are simply split among
// the threads. Rigidity's calming (sim/calming.h) sums over fixed blocks of
// the world's order of points, which the threads share out, and adds the
// blocks' sums up in order on one thread.
//
// The files: sim/engine/stepArrays.cpp the step as a whole, the point pass and
// breaking; sim/engine/stepSprings.cpp the spring schedule and corrections;
// sim/engine/stepWater.cpp the water; sim/engine/stepCalming.cpp the calming;
// sim/engine/stepSchedule.h the levels; sim/engine/stepTeam.h the threads.
//
// What stays valid between steps: the point and spring arrays and the level
// schedule, until a point, spring or ship is made or destroyed elsewhere (a
// spring broken by the step itself is only switched off in the schedule), and
// the water link lists, until any water link is made or cut. Positions, forces,
// water and leaks are read from the objects every step, so changes made to
// them between steps are always seen; masses, rest lengths and material
// strengths, which the schedule holds, are taken to stay as the loader made
// them.

#include "sim/calming.h"
#include "sim/engine/stepSchedule.h"
#include "sim/engine/stepTeam.h"
#include "sim/vec.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

class point;
class ship;
class spring;
class world;

// The most springs the sweeps may correct at once with the processor's vector
// instructions (and water links the step measures at once): 8, or 1 for none.
// By default they take eight at a time when the processor has AVX2; the
// results are the same either way.
void limitVectorSweeps(int lanes);

// Normally a level is split among the threads only where each gets enough
// work to be worth a meeting; tests split even the smallest levels, so that
// small scenes take the paths of big ones.
void splitSmallLevels(bool split);

class stepArrays
{
public:
    // One world step, as world::update documents it.
    void step(world& w, double dt);

private:
    friend void limitVectorSweeps(int lanes);
    friend void splitSmallLevels(bool split);
    static bool vectorSweeps; // eight springs at a time
    static bool splitSmall;
    // The fewest visits worth a thread's while in one round of levels.
    static std::size_t leastShare(std::size_t normally) { return splitSmall ? 1 : normally; }

    // The step as a whole, the point pass and breaking (sim/engine/stepArrays.cpp).
    void movePoints(world& w, double dt, float dragShare, int thread);
    void testSprings(world& w, int thread);
    void breakSprings(world& w);
    void writeBack(world& w, int thread);
    template <class Visit> void forMyPoints(world& w, int thread, Visit&& visit);
    std::size_t pointCount() const { return positions.size() - 1; }

    std::unique_ptr<stepTeam> team;
    // The step's arrays hold a point at its place, the order in which the
    // sweeps first reach it (sim/engine/stepSprings.cpp), not at its slot in the
    // world's array of points.
    std::vector<std::uint32_t> placeOf; // by slot
    std::vector<std::uint32_t> slotAt;  // by place
    std::vector<vec2> positions;        // the world's points', by place, and one more
    std::vector<double> water;          // every point's water during the step, by place
    std::vector<std::uint32_t> leaking; // the places of the points that leak, in no order
    // What each thread found in its share: leaking points, broken springs.
    std::vector<std::vector<std::uint32_t>> leakingFound;
    std::vector<std::vector<std::uint32_t>> brokenFound;

    // Rigidity's calming (sim/engine/stepCalming.cpp): the pieces, each
    // block's sums, their totals and the rigid motions, and the calmed starts
    // of the step.
    void findPieces(world& w);
    void sumMotion(int thread);
    void combineMotion();
    float calming = 0;                  // this step's share; 0 when Rigidity adds none
    bool piecesFound = false;           // since the last rebuild or broken spring
    std::vector<vec2> starts;           // each point's position at the start of the step, by place
    std::vector<float> massAt;          // by place
    std::vector<std::uint32_t> pieceAt; // by place
    std::vector<std::uint32_t> firstAt; // the place of each piece's first point
    std::vector<std::vector<std::pair<std::uint32_t, motionSums>>> blockSums; // per block: piece, sums
    std::vector<std::vector<std::int32_t>> entryOf; // per thread, by piece: its entry in the block's sums
    std::vector<motionSums> totals;                 // by piece
    std::vector<rigidMotion> motions;               // by piece

    // The springs (sim/engine/stepSprings.cpp).
    void rebuild(world& w);
    void sweepSprings(int sweeps, int thread);
    void correctSprings(std::size_t from, std::size_t to);
    void correctSpringsScalar(std::size_t from, std::size_t to);
#if defined(__x86_64__)
    void correctSpringsAvx2(std::size_t from, std::size_t to);
#endif

    std::uint64_t builtFor = ~std::uint64_t(0); // the world's structureVersion when built

    // The schedule: the springs by level, array order within a level, one
    // array per field so that eight springs load at a time.
    levelSchedule springLevels;
    std::vector<std::uint32_t> endA; // places of the ends
    std::vector<std::uint32_t> endB;

    // What a correction needs besides the ends. A ship has few different
    // springs (a pair of materials and one of two lengths), so each names
    // its kind in two bytes; a world with more kinds gives each its own.
    struct springKind
    {
        float shareA;      // m_b / (0.8 m_b + m_a): the part of the error end a takes
        float shareB;      // m_a / (0.8 m_b + m_a)
        double restLength; // the vector sweep reads a kind as six floats
        double strength;   // of the spring's material

        bool operator==(const springKind& o) const { return std::memcmp(this, &o, sizeof o) == 0; }
        // Every bit of the kind stirred into every bit of the result: rest
        // lengths that are floats leave the low half of the double zero.
        std::uint64_t hash() const
        {
            std::uint64_t bits[3];
            std::memcpy(bits, this, sizeof bits);
            std::uint64_t h = bits[0] * 0x9E3779B97F4A7C15ull ^ bits[1] * 0xC2B2AE3D27D4EB4Full ^
                              bits[2] * 0x165667B19E3779F9ull;
            h ^= h >> 29;
            h *= 0xBF58476D1CE4E5B9ull;
            return h ^ (h >> 32);
        }
    };
    static_assert(sizeof(springKind) == 24, "a kind is compared and hashed as its bytes");
    static_assert(offsetof(springKind, shareB) == 4 && offsetof(springKind, restLength) == 8,
                  "the vector sweep reads a kind as a pair of floats and a double");
    static springKind kindOfSpring(const spring* s);
    const springKind& kindAt(std::size_t entry) const
    {
        return byKind ? kinds[kindOf[entry]] : ownKind[entry];
    }
    // Numbers the kinds as they come, in an open hash table of kind
    // numbers; neighbouring springs are mostly of the few kinds seen last,
    // which are checked first.
    class kindTable
    {
    public:
        // The kind's number, added to kinds if new; MOST_KINDS once full.
        std::size_t find(const springKind& k, std::vector<springKind>& kinds);

    private:
        std::vector<std::uint32_t> slots = std::vector<std::uint32_t>(64, 0); // kind number + 1; 0 is free
        std::uint16_t recent[4] = {};
        std::size_t nextRecent = 0;
    };
    bool byKind = true;
    std::vector<springKind> kinds;     // the different kinds, when byKind
    std::vector<std::uint16_t> kindOf; // and each schedule entry's
    std::vector<springKind> ownKind;   // each entry's own, when not
    std::size_t switchedOff = 0;       // schedule entries of broken springs

    // Water (sim/engine/stepWater.cpp). Each ship's links as index lists, built
    // again only when a point, spring, ship or water link changes. A pass
    // visits the linked points in map order, and what a visit touches is the
    // point and its neighbours; so, as with the springs, the visits run level
    // by level, which keeps every point's own sequence of exchanges.
    struct shipWater
    {
        std::vector<std::uint32_t> linked;    // the places of the points with links, by level
        std::vector<std::uint32_t> linkStart; // their neighbours: neighbour[linkStart[k]..linkStart[k+1])
        std::vector<std::uint32_t> neighbour;
        std::vector<float> downhillSlope; // per neighbour entry, this step: cosine to gravity if below
        levelSchedule levels;
        // The linked points in map order, with their levels: what the next
        // rebuild keeps of this one.
        const ship* owner = nullptr;
        std::vector<const point*> keys;
        std::vector<std::uint32_t> keyLevel;
    };
    void prepareWater(world& w);
    void moveWater(world& w, double dt, int thread);
    void rebuildWater(world& w);
    void buildShipWater(ship& s, shipWater& out, const shipWater* before);
    void stepShipWater(world& w, ship& s, shipWater& links, double dt, int thread);
    void admitWater(world& w, ship& s, double dt);
    void measureSlopes(shipWater& links, vec2 down, std::size_t from, std::size_t to);
    void measureSlopesScalar(shipWater& links, vec2 down, std::size_t from, std::size_t to);
#if defined(__x86_64__)
    void measureSlopesAvx2(shipWater& links, vec2 down, std::size_t from, std::size_t to);
#endif
    void flowDown(const shipWater& links, double dt, std::size_t from, std::size_t to);
    void shareWater(const shipWater& links, double dt, std::size_t from, std::size_t to);

    std::uint64_t waterBuiltFor = ~std::uint64_t(0);
    std::uint64_t linksBuiltFor = ~std::uint64_t(0);
    std::vector<shipWater> ships; // one per ship of the world, in its order
};
