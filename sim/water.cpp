#include "sim/physics.h"
#include "sim/world.h"

#include <algorithm>

namespace
{
using namespace physics;
} // namespace

void ship::update(double dt)
{
    admitWater(dt);
    for (int round = 0; round < DOWNHILL_ROUNDS; ++round)
    {
        flowWaterDown(dt);
        levelWater(dt);
    }
    for (int round = 0; round < EXTRA_SHARING_ROUNDS; ++round)
        levelWater(dt);
}

// Sea water seeps in through a leaking point under the surface until the
// point holds the pressure at its depth; the gap closes at waterPressure per
// second. A point above still water level feels no pressure and drains.
void ship::admitWater(double dt)
{
    for (point* p : points)
    {
        if (!p->leaking)
            continue;
        if (!parent->isUnderSea(p->position))
            continue;
        if (!(p->water < INFLOW_STOP))
            continue;
        p->water = afterInflow(p->water, p->outsidePressure(), parent->waterPressure, dt);
    }
}

// Water runs from a point to each linked neighbour below it, faster the more
// directly below; a point never gives more than it holds.
void ship::flowWaterDown(double dt)
{
    const vec2 down = parent->gravity.normalise();
    for (auto& [q, neighbours] : waterLinks)
    {
        for (point* s : neighbours)
        {
            const float c = (s->position - q->position).normalise().dot(down);
            if (c > 0)
            {
                const double amount = std::min(DOWNHILL_RATE * c * dt, q->water);
                q->water -= amount;
                s->water += amount;
            }
        }
    }
}

// A full point evens out its water with each neighbour in turn, in either
// direction; each exchange moves SHARING_RATE x dt of the difference.
void ship::levelWater(double dt)
{
    for (auto& [q, neighbours] : waterLinks)
    {
        if (q->water < SHARING_THRESHOLD)
            continue;
        for (point* s : neighbours)
        {
            const double f = (s->water - q->water) * SHARING_RATE * dt;
            q->water += f;
            s->water -= f;
        }
    }
}
