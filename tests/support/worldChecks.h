#pragma once
// Consistency checks of a world, for tests: the invariants of
// worldInvariants.h as a test expectation that names the first one broken.

#include "sim/world.h"
#include "tests/support/worldInvariants.h"

#include <gtest/gtest.h>

inline void expectConsistent(world* w) { EXPECT_EQ(firstWorldFault(*w), "") << "the world is inconsistent"; }

inline double totalWater(ship* s)
{
    double total = 0;
    for (point* p : s->points)
        total += p->water;
    return total;
}
