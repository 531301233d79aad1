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
// schedule, until a point, spring or ship is made or destroyed elsewhere. A
// spring broken by the step itself is only switched off in the schedule. The
// water links are read afresh every step.

#include "sim/vec.h"

#include <cstdint>
#include <vector>

class point;
class spring;
class world;

// Whether the spring sweeps may use the processor's vector instructions when
// it has them (on by default); the results are the same either way.
void allowVectorSweeps(bool allow);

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
    std::vector<point*> points;                  // the world's points, in array order
    std::vector<vec2> positions;                 // theirs, during the sweeps
    std::vector<spring*> springs;                // the world's springs in array order; broken ones null
    std::vector<std::uint32_t> scheduleIndex;    // of each spring above, in the schedule

    // The schedule: the springs by level, array order within a level, one
    // array per field so that eight springs load at a time.
    std::vector<std::size_t> levelStart; // where each level begins, and the end
    std::vector<std::uint32_t> endA;     // point indices of the ends
    std::vector<std::uint32_t> endB;
    std::vector<float> shareA; // m_b / (0.8 m_b + m_a): the part of the error end a takes
    std::vector<float> shareB; // m_a / (0.8 m_b + m_a)
    std::vector<double> restLength;
    std::size_t switchedOff = 0;                 // schedule entries of broken springs

    // Water, per ship: link lists in map order by point index, and the water
    // of the linked points.
    std::vector<double> water;
    std::vector<std::uint32_t> linkedPoints; // the points that have links, map order
    std::vector<std::uint32_t> linkStart;    // their neighbours: neighbours[linkStart[i]..linkStart[i+1])
    std::vector<std::uint32_t> neighbours;
    std::vector<std::uint32_t> downhillStart; // their lower neighbours and the share each gets per pass
    std::vector<std::uint32_t> downhill;
    std::vector<double> downhillAmount;
};
