#pragma once
// The invariants of a world as one function that names the first one broken,
// for tools that run without a test framework (the soak run, the fuzz
// targets): every point and spring listed once, nothing destroyed still
// referred to, triangles known to all three corners and to their ship, water
// links symmetric, every position finite and every water amount finite and
// never negative.

#include "sim/world.h"

#include <cmath>
#include <sstream>
#include <string>
#include <unordered_set>

namespace worldInvariants
{
inline bool finite(vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

inline std::string pointFault(const world& w, point* p, std::unordered_set<point*>& live)
{
    std::ostringstream why;
    if (!live.insert(p).second)
        why << "point " << p << " is listed twice";
    else if (p->parent != &w)
        why << "point " << p << " belongs to another world";
    else if (!finite(p->position) || !finite(p->previousPosition))
        why << "point " << p << " has a position that is not a number: " << p->position.toString();
    else if (!std::isfinite(p->water) || p->water < 0)
        why << "point " << p << " holds water " << p->water;
    else
        for (triangle* t : p->triangles)
            if (t->a != p && t->b != p && t->c != p)
                why << "point " << p << " lists a triangle it is no corner of";
    return why.str();
}

inline std::string shipFault(ship* s, const std::unordered_set<point*>& livePoints,
                             const std::unordered_set<spring*>& liveSprings)
{
    std::ostringstream why;
    for (point* p : s->points)
        if (!livePoints.count(p))
            return (why << "ship lists a destroyed point " << p, why.str());
    for (spring* sp : s->springs)
        if (!liveSprings.count(sp))
            return (why << "ship lists a destroyed spring " << sp, why.str());
    for (triangle* t : s->triangles)
    {
        if (t->parent != s)
            return (why << "triangle " << t << " listed by a ship that is not its own", why.str());
        for (point* corner : {t->a, t->b, t->c})
            if (!livePoints.count(corner) || !corner->triangles.count(t))
                return (why << "triangle " << t << " has a corner that does not list it", why.str());
    }
    for (auto& [q, neighbours] : s->waterLinks)
    {
        if (!livePoints.count(q))
            return (why << "water links kept for a destroyed point " << q, why.str());
        for (point* n : neighbours)
        {
            auto back = s->waterLinks.find(n);
            if (!livePoints.count(n) || back == s->waterLinks.end() || !back->second.count(q))
                return (why << "one-way water link from " << q << " to " << n, why.str());
        }
    }
    return "";
}
} // namespace worldInvariants

// Empty when the world is sound, else a line naming the first fault found.
inline std::string firstWorldFault(const world& w)
{
    std::unordered_set<point*> livePoints;
    for (point* p : w.points)
    {
        std::string fault = worldInvariants::pointFault(w, p, livePoints);
        if (!fault.empty())
            return fault;
    }
    std::unordered_set<spring*> liveSprings;
    for (spring* s : w.springs)
    {
        if (!liveSprings.insert(s).second)
            return "a spring is listed twice";
        if (!livePoints.count(s->a) || !livePoints.count(s->b))
            return "a spring ends at a destroyed point";
    }
    std::unordered_set<triangle*> shipTriangles;
    for (ship* s : w.ships)
    {
        std::string fault = worldInvariants::shipFault(s, livePoints, liveSprings);
        if (!fault.empty())
            return fault;
        shipTriangles.insert(s->triangles.begin(), s->triangles.end());
    }
    for (point* p : w.points)
        for (triangle* t : p->triangles)
            if (!shipTriangles.count(t))
                return "a point lists a triangle no ship has";
    return "";
}
