#include "sim/world.h"

#include <algorithm>

namespace
{
constexpr double INFLOW_STOP = 1.5;    // a leaking point stops taking in water here
constexpr double DOWNHILL_RATE = 0.5;  // per second and link, for a link straight down
constexpr double SHARING_THRESHOLD = 1; // only a point this full shares
constexpr double SHARING_RATE = 8;     // fraction of the difference per second
constexpr int DOWNHILL_ROUNDS = 4;     // rounds of (downhill flow, sharing)
constexpr int EXTRA_SHARING_ROUNDS = 4;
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
        if (!(parent->seaSurfaceAt(p->position.x) > p->position.y))
            continue;
        if (!(p->water < INFLOW_STOP))
            continue;
        p->water += dt * parent->waterPressure * (p->outsidePressure() - p->water);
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
