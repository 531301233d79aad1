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
// them between steps are always seen; masses and rest lengths, which the
// schedule holds, are taken to stay as the loader made them.

#include "sim/vec.h"

#include <cstdint>
#include <vector>

class point;
class ship;
class spring;
class world;

// The most springs the sweeps may correct at once with the processor's vector
// instructions: 8, or 1 for none. By default they take eight at a time when
// the processor has AVX2; the results are the same either way.
void limitVectorSweeps(int lanes);

class stepArrays
{
public:
    // One world step, as world::update documents it.
    void step(world& w, double dt);

private:
    void rebuild(world& w);
    void movePoints(double dt);
    void sweepSprings();
    void sweepSpringsScalar(std::size_t from, std::size_t to);
#if defined(__x86_64__)
    void sweepSpringsAvx2();
#endif
    void breakSprings(world& w);
    void moveWater(world& w, double dt);

    std::uint64_t builtFor = ~std::uint64_t(0); // the world's structureVersion when built
    std::vector<point*> points;                 // the world's points, in array order
    std::vector<vec2> positions;                // theirs, during the sweeps

    // The schedule: the springs by level, array order within a level, one
    // array per field so that eight springs load at a time.
    std::vector<std::size_t> levelStart; // where each level begins, and the end
    std::vector<std::uint32_t> endA;     // point indices of the ends
    std::vector<std::uint32_t> endB;
    std::vector<float> shareA; // m_b / (0.8 m_b + m_a): the part of the error end a takes
    std::vector<float> shareB; // m_a / (0.8 m_b + m_a)
    std::vector<double> restLength;
    std::size_t switchedOff = 0; // schedule entries of broken springs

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
        std::vector<float> downhillSlope;   // per neighbour entry, this step: cosine to gravity if below
        std::vector<std::uint32_t> reverse; // per neighbour entry: the entry of the way back, if any
    };
    void rebuildWater(world& w);
    void buildShipWater(ship& s, shipWater& out);
    void stepShipWater(world& w, ship& s, shipWater& links, double dt);

    std::uint64_t waterBuiltFor = ~std::uint64_t(0);
    std::uint64_t linksBuiltFor = ~std::uint64_t(0);
    std::vector<shipWater> ships; // one per ship of the world, in its order
    std::vector<double> water;    // every point's water during a ship's water step
};
