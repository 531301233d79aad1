/*
 * Builds and removes springs between two points, keeping each end's attachedSprings, the world's
 * spring list and, on removal, every ship's water links and spring set in step; each change raises
 * structureVersion.
 */
#include "sim/world.h"

// A restLength of -1 takes the current distance between the ends, e.g. ends at (0,0) and (3,4)
// give 5.
spring::spring(world* parent, point* a, point* b, material* mat, double restLength)
    : parent(parent), a(a), b(b),
      restLength(restLength == -1 ? (a->position - b->position).length() : restLength), mat(mat)
{
    a->attachedSprings.insert(this);
    try
    {
        b->attachedSprings.insert(this);
        parent->springs.push_back(this);
        ++parent->structureVersion;
    }
    catch (...)
    {
        // If a later step throws, both ends drop the spring before rethrowing; erasing from b is
        // harmless if it was never inserted.
        a->attachedSprings.erase(this);
        b->attachedSprings.erase(this);
        throw;
    }
}

// Both ends start leaking and lose their triangles; water no longer passes
// between them in any ship.
spring::~spring()
{
    // During teardown no bookkeeping is done.
    if (parent->tearingDown)
        return;
    a->puncture();
    b->puncture();
    for (ship* s : parent->ships)
    {
        auto linksOfA = s->waterLinks.find(a);
        if (linksOfA != s->waterLinks.end())
            linksOfA->second.erase(b);
        auto linksOfB = s->waterLinks.find(b);
        if (linksOfB != s->waterLinks.end())
            linksOfB->second.erase(a);
        s->springs.erase(this);
    }
    a->attachedSprings.erase(this);
    b->attachedSprings.erase(this);
    parent->springs.remove(this);
    ++parent->structureVersion;
}
