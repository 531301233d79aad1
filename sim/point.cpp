#include "sim/material.h"
#include "sim/physics.h"
#include "sim/world.h"

#include <algorithm>

namespace
{
const vec3 WATER_BLUE(0, 0, 0.8f); // the colour of a point holding a full load
} // namespace

point::point(world* parent, vec2 position, material* mat, double buoyancy)
    : parent(parent), position(position), previousPosition(position), buoyancy(buoyancy), mat(mat)
{
    parent->points.push_back(this);
    ++parent->structureVersion;
}

// Puncture, destroy every spring at this point (in creation order, each of
// which punctures its far end), then leave every ship and the world.
point::~point()
{
    if (parent->tearingDown)
        return;
    puncture();
    while (!attachedSprings.empty())
        delete *attachedSprings.begin();
    for (ship* s : parent->ships)
    {
        s->points.erase(this);
        auto links = s->waterLinks.find(this);
        if (links != s->waterLinks.end())
        {
            // Normally empty by now, since every link runs along a spring; a
            // link made by hand without one is cut here too, so no neighbour
            // keeps a pointer to this point.
            for (point* n : links->second)
                if (n != this)
                {
                    auto back = s->waterLinks.find(n);
                    if (back != s->waterLinks.end())
                        back->second.erase(this);
                }
            s->waterLinks.erase(links);
        }
    }
    parent->points.remove(this);
    ++parent->structureVersion;
}

void point::puncture()
{
    leaking = true;
    while (!triangles.empty())
        delete *triangles.begin();
}

vec3 point::tintedColour(vec3 base)
{
    double w = std::min(water, 1.0);
    return base * static_cast<float>(1 - w) + WATER_BLUE * static_cast<float>(w);
}

double point::outsidePressure() { return physics::seaPressure(parent->gravity, position.y); }
