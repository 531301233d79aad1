#include "sim/world.h"

#include "sim/engine/stepArrays.h"
#include "sim/storage/pool.h"

#include <vector>

world::world(vec2 gravity, double buoyancy, double strength)
    : gravity(gravity), buoyancy(buoyancy), strength(strength)
{
}

// Everything goes at once, in time linear in the size of the world: the
// ships' indexes are dropped first, then every triangle through its corners,
// then the springs, points and ships, whose destructors skip the removal
// bookkeeping while tearingDown is set.
world::~world()
{
    tearingDown = true;
    for (std::size_t i = 0; i < ships.rawSize(); ++i)
    {
        if (ship* s = ships.raw(i))
        {
            s->points.clear();
            s->springs.clear();
            s->waterLinks.clear();
            s->triangles.clear();
        }
    }
    // Each triangle once, found through its first corner, and all gathered
    // before any goes, since no set is kept up to date from here on.
    std::vector<triangle*> allTriangles;
    for (std::size_t i = 0; i < points.rawSize(); ++i)
        if (point* p = points.raw(i))
            for (triangle* t : p->triangles)
                if (t->a == p)
                    allTriangles.push_back(t);
    for (triangle* t : allTriangles)
        delete t;
    for (std::size_t i = 0; i < springs.rawSize(); ++i)
        delete springs.raw(i);
    for (std::size_t i = 0; i < points.rawSize(); ++i)
        delete points.raw(i);
    for (std::size_t i = 0; i < ships.rawSize(); ++i)
        delete ships.raw(i);
    springs.clear();
    points.clear();
    ships.clear();
}

ship::ship(world* parent) : parent(parent)
{
    parent->ships.push_back(this);
    ++parent->structureVersion;
}

void ship::shrinkToFit()
{
    for (point* p : points)
    {
        p->triangles.shrinkToFit();
        p->attachedSprings.shrinkToFit();
    }
    points.shrinkToFit();
    springs.shrinkToFit();
    triangles.shrinkToFit();
    waterLinks.shrinkToFit();
    for (auto& [q, links] : waterLinks)
        links.shrinkToFit();
}

// A ship only indexes the world's objects, so it frees nothing but its
// containers. Triangles that still name it forget it.
ship::~ship()
{
    if (parent->tearingDown)
        return;
    for (triangle* t : triangles)
        t->parent = nullptr;
    parent->ships.remove(this);
    ++parent->structureVersion;
}

triangle::triangle(ship* parent, point* a, point* b, point* c) : parent(parent), a(a), b(b), c(c)
{
    a->triangles.insert(this);
    try
    {
        b->triangles.insert(this);
        c->triangles.insert(this);
    }
    catch (...)
    {
        a->triangles.erase(this);
        b->triangles.erase(this);
        throw;
    }
}

triangle::~triangle()
{
    if (a->parent->tearingDown)
        return;
    if (parent)
        parent->triangles.erase(this);
    a->triangles.erase(this);
    b->triangles.erase(this);
    c->triangles.erase(this);
}

void* point::operator new(std::size_t size) { return pointPool().allocate(size); }

void point::operator delete(void* p) { pointPool().release(p); }

void* spring::operator new(std::size_t size) { return springPool().allocate(size); }

void spring::operator delete(void* p) { springPool().release(p); }

void* ship::operator new(std::size_t size) { return shipPool().allocate(size); }

void ship::operator delete(void* p) { shipPool().release(p); }

void* triangle::operator new(std::size_t size) { return trianglePool().allocate(size); }

void triangle::operator delete(void* p) { trianglePool().release(p); }
