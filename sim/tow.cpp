#include "sim/tow.h"

#include "sim/material.h"
#include "sim/world.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
// The handle behaves as a critically damped spring that would swing the
// whole ship, were it rigid, toward the target once a second: stiffness and
// damping scale with the ship's mass, so big and small ships answer alike.
constexpr double TOW_FREQUENCY = 1.0; // hertz
constexpr double TOW_DAMPING = 1.0;   // share of critical damping
// The pull never passes this multiple of the ship's weight, water included:
// enough to lift a ship clear of the water and swing it about. Held within
// TOW_RADIUS, the start-up coaster and the fishing boat yanked 50 units in
// one tick and lifted 30 lose no spring at three times their weight, held at
// the middle or at either end; at four times, a few springs near the hold
// break.
constexpr double TOW_CAP = 3.0;
} // namespace

void towHold::takeHold(world& w, vec2 at)
{
    letGo();
    point* nearest = nullptr;
    float best = TOW_REACH;
    for (point* p : w.points)
    {
        const float d = (p->position - at).length();
        if (d <= best)
        {
            best = d;
            nearest = p;
        }
    }
    if (!nearest)
        return;
    for (ship* s : w.ships)
        if (s->points.contains(nearest))
            towed = s;
    if (!towed)
        return;
    for (point* p : w.points)
        if (p == nearest || ((p->position - at).length() <= TOW_RADIUS && towed->points.contains(p)))
            held.push_back(p);
}

void towHold::letGo()
{
    held.clear();
    towed = nullptr;
}

// The ship's mass counts the water it holds, as its weight does; the held
// points' centre and its velocity come from the last step's positions.
void towHold::pull(vec2 target, double dt) const
{
    if (held.empty() || !(dt > 0))
        return;
    const world& w = *towed->parent;
    double shipMass = 0;
    for (point* p : towed->points)
        shipMass += p->mat->mass * (std::min(p->water, 1.0) * w.buoyancy * p->buoyancy + 1);
    double heldMass = 0;
    double cx = 0, cy = 0, vx = 0, vy = 0;
    for (point* p : held)
    {
        const double m = p->mat->mass;
        heldMass += m;
        cx += m * p->position.x;
        cy += m * p->position.y;
        vx += m * (p->position.x - p->previousPosition.x) / dt;
        vy += m * (p->position.y - p->previousPosition.y) / dt;
    }
    cx /= heldMass;
    cy /= heldMass;
    vx /= heldMass;
    vy /= heldMass;
    const double omega = 2 * std::numbers::pi * TOW_FREQUENCY;
    const double k = shipMass * omega * omega;
    const double c = shipMass * 2 * TOW_DAMPING * omega;
    double fx = k * (target.x - cx) - c * vx;
    double fy = k * (target.y - cy) - c * vy;
    const double most = TOW_CAP * shipMass * w.gravity.length();
    const double size = std::hypot(fx, fy);
    if (size > most)
    {
        fx *= most / size;
        fy *= most / size;
    }
    // Shared by mass, so that the held points move together.
    for (point* p : held)
    {
        const double share = p->mat->mass / heldMass;
        p->applyForce(vec2(static_cast<float>(fx * share), static_cast<float>(fy * share)));
    }
}
