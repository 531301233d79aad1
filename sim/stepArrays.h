#pragma once
// The world step on flat arrays.
//
// The objects of sim/world.h are the world's true state between steps; a step
// copies what it needs into arrays, works there and writes the results back,
// computing exactly what a walk over the objects in array order computes, in
// the same order and the same precision, so the results are bit-identical.
//
// Spring sweeps. A correction moves both ends of a spring, and every point
// must receive its corrections in the order of the world's springs. In plain
// array order each correction waits for the square root and divisions of the
// previous one at the same point. Instead every spring gets a level, one more
// than the highest level among the earlier springs that share an end with it,
// and the springs run level by level (array order within a level). Every point
// still sees its corrections in array order, while the springs of one level
// share no point, so the processor overlaps their work.
//
// What stays valid between steps: the point and spring arrays and the level
// schedule, until a point, spring or ship is made or destroyed elsewhere (a
// spring broken by the step itself is only switched off in the schedule), and
// the water link lists, until any water link is made or cut. Positions, forces,
// water and leaks are read from the objects every step, so changes made to
// them between steps are always seen; masses, rest lengths and material
// strengths, which the schedule holds, are taken to stay as the loader made
// them.

#include "sim/vec.h"

#include <cstdint>
#include <cstring>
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

class stepArrays
{
public:
    // One world step, as world::update documents it.
    void step(world& w, double dt);

private:
    void rebuild(world& w);
    void movePoints(world& w, double dt);
    void sweepSprings();
    void sweepSpringsScalar(std::size_t from, std::size_t to);
#if defined(__x86_64__)
    void sweepSpringsAvx2();
#endif
    void breakSprings(world& w);
    void moveWater(world& w, double dt);

    std::uint64_t builtFor = ~std::uint64_t(0); // the world's structureVersion when built
    std::vector<vec2> positions;                // the world's points', in array order, and one more

    // The schedule: the springs by level, array order within a level, one
    // array per field so that eight springs load at a time.
    std::vector<std::size_t> levelStart; // where each level begins, and the end
    std::vector<std::uint32_t> endA;     // point indices of the ends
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
    static springKind kindOfSpring(const spring* s);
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

    // Water. Each ship's links as index lists, built again only when a
    // point, spring, ship or water link changes. A pass visits the linked
    // points in map order, and what a visit touches is the point and its
    // neighbours; visits that share no point are independent, so, as with
    // the springs, the visits run level by level, which keeps every point's
    // own sequence of exchanges and lets the processor overlap the rest.
    struct shipWater
    {
        std::vector<std::uint32_t> linked;    // the points with links, by level
        std::vector<std::uint32_t> linkStart; // their neighbours: neighbour[linkStart[k]..linkStart[k+1])
        std::vector<std::uint32_t> neighbour;
        std::vector<float> downhillSlope; // per neighbour entry, this step: cosine to gravity if below
    };
    void rebuildWater(world& w);
    void buildShipWater(ship& s, shipWater& out);
    void stepShipWater(world& w, ship& s, shipWater& links, double dt);
    void admitWater(world& w, ship& s, double dt);
    void measureSlopes(shipWater& links, vec2 down);
    void measureSlopesScalar(shipWater& links, vec2 down, std::size_t from, std::size_t to);
#if defined(__x86_64__)
    void measureSlopesAvx2(shipWater& links, vec2 down);
#endif
    std::size_t pointCount() const { return positions.size() - 1; }

    std::uint64_t waterBuiltFor = ~std::uint64_t(0);
    std::uint64_t linksBuiltFor = ~std::uint64_t(0);
    std::vector<shipWater> ships;       // one per ship of the world, in its order
    std::vector<double> water;          // every point's water during the step
    std::vector<std::uint32_t> leaking; // the points that leak, in array order
};
