#pragma once
// Consistency checks of a world, for tests: every object where it must be,
// nothing destroyed still referred to, water links symmetric, all state finite.

#include "sim/world.h"

#include <cmath>
#include <gtest/gtest.h>
#include <set>

inline void expectConsistent(world* w)
{
    std::set<point*> livePoints;
    for (point* p : w->points)
    {
        EXPECT_TRUE(livePoints.insert(p).second) << "point listed twice";
        EXPECT_EQ(p->parent, w);
        EXPECT_TRUE(std::isfinite(p->position.x) && std::isfinite(p->position.y)) << p->position.toString();
        EXPECT_TRUE(std::isfinite(p->water));
        EXPECT_GE(p->water, 0.0);
        for (triangle* t : p->triangles)
            EXPECT_TRUE(t->a == p || t->b == p || t->c == p);
    }
    std::set<spring*> liveSprings;
    for (spring* s : w->springs)
    {
        EXPECT_TRUE(liveSprings.insert(s).second) << "spring listed twice";
        EXPECT_TRUE(livePoints.count(s->a) && livePoints.count(s->b)) << "spring at a destroyed point";
    }
    for (ship* s : w->ships)
    {
        for (point* p : s->points)
            EXPECT_TRUE(livePoints.count(p)) << "ship lists a destroyed point";
        for (spring* sp : s->springs)
            EXPECT_TRUE(liveSprings.count(sp)) << "ship lists a destroyed spring";
        for (triangle* t : s->triangles)
        {
            ASSERT_TRUE(livePoints.count(t->a) && livePoints.count(t->b) && livePoints.count(t->c));
            EXPECT_TRUE(t->a->triangles.count(t) && t->b->triangles.count(t) && t->c->triangles.count(t));
            EXPECT_EQ(t->parent, s);
        }
        for (auto& [q, neighbours] : s->waterLinks)
        {
            EXPECT_TRUE(livePoints.count(q)) << "water links of a destroyed point";
            for (point* n : neighbours)
            {
                ASSERT_TRUE(livePoints.count(n)) << "water link to a destroyed point";
                auto back = s->waterLinks.find(n);
                ASSERT_NE(back, s->waterLinks.end());
                EXPECT_TRUE(back->second.count(q)) << "one-way water link";
            }
        }
    }
}

inline double totalWater(ship* s)
{
    double total = 0;
    for (point* p : s->points)
        total += p->water;
    return total;
}
