#pragma once
// How many threads a test steps its worlds on, and whether even the smallest
// levels are split among them (else small test scenes would run almost wholly
// on one thread, as they should in use).

#include "sim/engine/stepArrays.h"
#include "sim/engine/stepTeam.h"

#include <ostream>

struct threading
{
    int threads;
    bool splitSmall;
};

inline void PrintTo(const threading& t, std::ostream* out)
{
    *out << t.threads << (t.threads == 1 ? " thread" : " threads")
         << (t.splitSmall ? ", small levels split" : "");
}

// Steps from now on run so.
inline void stepWith(const threading& t)
{
    setStepThreads(t.threads);
    splitSmallLevels(t.splitSmall);
}

// Back to what the program does: the default number of threads, small levels
// left whole.
inline void stepAsUsual() { stepWith({0, false}); }
