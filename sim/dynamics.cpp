#include "sim/engine/stepArrays.h"
#include "sim/material.h"
#include "sim/physics.h"
#include "sim/world.h"

#include <algorithm>
#include <cmath>

namespace
{
using physics::WATER_DRAG_BASE;
constexpr double WAVE_FREQUENCY_LONG = 0.1; // per world unit
constexpr double WAVE_AMPLITUDE_LONG = 0.5;
constexpr double WAVE_FREQUENCY_SHORT = 0.3; // per world unit
constexpr double WAVE_AMPLITUDE_SHORT = 0.3;
constexpr double WAVE_SPEED_SHORT = 1.1; // the short wave runs the other way, faster
constexpr float SMASH_RADIUS = 0.5f;     // world units
constexpr double GRAB_STRENGTH = 50000;  // force numerator
constexpr double GRAB_SOFTENING = 0.1;   // added to the distance before its root
} // namespace

double world::seaSurfaceAt(double x)
{
    return (std::sin(time + WAVE_FREQUENCY_LONG * x) * WAVE_AMPLITUDE_LONG +
            std::sin(WAVE_FREQUENCY_SHORT * x - WAVE_SPEED_SHORT * time) * WAVE_AMPLITUDE_SHORT) *
           waveHeight;
}

// The step itself runs on flat copies of the world (sim/engine/stepArrays.h).
//
// The step stops a point at the sea floor where it would pass it and leaves
// its previous position below, so a point that falls onto the floor keeps
// the bounce the springs give it. A floor raised between steps is another
// matter: it may overtake a wreck lying on the old floor by the whole rise
// at once, and that rise would be read as speed in the next step and throw
// the wreck as high. So whatever lies below a floor that has risen since the
// last step is first set on it at rest.
void world::update(double dt)
{
    if (floorDepthOfLastStep && oceanDepth < *floorDepthOfLastStep)
        setOnRaisedFloor();
    floorDepthOfLastStep = oceanDepth;
    if (!arrays)
        arrays = std::make_unique<stepArrays>();
    arrays->step(*this, dt);
}

void world::setOnRaisedFloor()
{
    const float floorY = static_cast<float>(-oceanDepth);
    for (point* p : points)
        if (p->position.y < -oceanDepth)
        {
            p->position.y = floorY;
            p->previousPosition = p->position;
        }
}

void world::smash(vec2 position)
{
    for (std::size_t i = 0; i < points.rawSize(); ++i)
    {
        point* p = points.raw(i);
        if (p && (p->position - position).length() < SMASH_RADIUS)
            delete p;
    }
    points.compact();
    springs.compact();
    for (std::size_t i = 0; i < ships.rawSize(); ++i)
        if (ship* s = ships.raw(i); s && s->waterLinks.wantsCompacting())
            s->waterLinks.compact();
}

// The pull falls off with the square root of the distance and acts through
// the force accumulator in the next step. A point exactly at the grab
// position has no direction to be pulled in and gets no pull.
void world::grab(vec2 position)
{
    for (point* p : points)
    {
        vec2 d = position - p->position;
        float distance = d.length();
        if (distance == 0)
            continue;
        double s = std::sqrt(distance + GRAB_SOFTENING);
        p->force += d.normalise() * static_cast<float>(GRAB_STRENGTH / s);
    }
}

void point::update(double dt) { integrate(dt, static_cast<float>(1 - std::pow(WATER_DRAG_BASE, dt))); }

void point::integrate(double dt, float dragShare)
{
    const double m = mat->mass;
    const double seaLift = parent->buoyancy;
    const double w = std::min(water, 1.0);
    const vec2 gravity = parent->gravity;

    // Water held at a non-hull point adds up to seaLift times its dry weight.
    force += gravity * static_cast<float>((w * seaLift * buoyancy + 1) * m);
    // Under the surface a dry non-hull point is lifted by seaLift times its
    // weight (net 3 g upward with the default 4); a hull point only sinks.
    if (parent->isUnderSea(position))
        force += gravity * static_cast<float>(-seaLift * buoyancy * m);

    const vec2 start = position;
    position += (position - previousPosition) + force * static_cast<float>(dt * dt / m);

    // Water drag pulls the new position back toward the previous one.
    if (parent->isUnderSea(position))
        position += (previousPosition - position) * dragShare;

    if (position.y < -parent->oceanDepth)
        position.y = static_cast<float>(-parent->oceanDepth);

    previousPosition = start;
    force = vec2(0, 0);
}

// Moves both ends along the spring to restore its rest length, each by a
// share that depends on the two masses; the shares add up to a little more
// than the whole error, so a correction overshoots slightly. Ends that
// coincide have no direction to be pushed apart in: no correction.
void spring::update()
{
    const float length = (a->position - b->position).length();
    if (length == 0)
        return;
    const float e = static_cast<float>(restLength - length);
    const vec2 d = (b->position - a->position).normalise();
    const physics::endShares share = physics::springShares(a->mat->mass, b->mat->mass);
    a->position -= d * (share.a * e);
    b->position += d * (share.b * e);
}

bool spring::isOverstretched()
{
    return physics::overstretched(a->position - b->position, restLength,
                                  mat->strength * parent->strength + 1);
}
