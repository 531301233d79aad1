#pragma once
// Level schedules: how the step runs a fixed sequence of visits, each of
// which reads and writes a few points (a spring correction its two ends, a
// water visit a point and its neighbours), faster than one by one, with
// exactly the results of one by one.
//
// Every visit gets a level, one more than the latest level among the earlier
// visits that touched any of its points. Run level by level, every point
// still sees its visits in their order, while the visits of one level share
// no point: the processor may overlap them and the threads may split them.
//
// A step makes several passes over the same visits (15 spring sweeps, 12
// water passes). A later pass need not wait for the whole of the previous
// one: a visit only waits for the visits before it at its own points, and
// the last of those in the previous pass usually lies a few levels after the
// first of the point's visits. So the passes overlap, each running `skew`
// levels behind the one before: in round r, pass k runs its level r - k skew.
// A skew greater than every point's span (the levels from its first visit to
// its last) keeps every point's visits in order across the passes too; the
// threads then meet once per round instead of once per level of each pass.

#include "sim/engine/stepTeam.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// The levels of a schedule, as ranges of its visits in run order.
struct levelSchedule
{
    std::vector<std::size_t> levelEnd; // where each level ends
    std::size_t skew = 1;              // levels by which each pass follows the one before

    std::size_t levels() const { return levelEnd.size(); }
    std::size_t levelBegin(std::size_t level) const { return level ? levelEnd[level - 1] : 0; }
    // The level of every visit in run order, counted from 1.
    std::vector<std::uint32_t> visitLevels() const;
};

// Gives each of a sequence of visits, each touching a set of points, its
// level; then orders them by level, stable within a level, and works out the
// skew.
class levelPlanner
{
public:
    explicit levelPlanner(std::size_t points) : points(points) {}

    // The next visit. A hint, if not 0, is the level the visit had in an
    // earlier schedule of mostly the same visits: a visit keeps it unless
    // the visits before it demand a later one, so that a schedule which only
    // lost visits is taken over as it was.
    template <class Touched> void add(const Touched& touched, std::uint32_t hint = 0)
    {
        for (std::uint32_t p : touched)
            flat.push_back(p);
        starts.push_back(static_cast<std::uint32_t>(flat.size()));
        hints.push_back(hint);
    }

    // order[i] is the visit that runs i-th, in `passes` passes. With
    // `search`, looks further for levels that let the passes overlap more,
    // which takes a few more walks over the visits.
    void plan(std::vector<std::uint32_t>& order, levelSchedule& schedule, int passes, bool search) const;

private:
    std::size_t points;
    std::vector<std::uint32_t> flat;      // the points each visit touches, one visit after another
    std::vector<std::uint32_t> starts{0}; // visit v's: flat[starts[v]..starts[v + 1])
    std::vector<std::uint32_t> hints;
};

// A thread's part [from, to) of `count` items that need no order, split
// among `threads` in parts of at least leastShare (so fewer parts for few
// items); a thread beyond the parts gets none.
struct share
{
    std::size_t from;
    std::size_t to;
};
inline share shareOf(std::size_t count, std::size_t leastShare, int thread, int threads)
{
    const std::size_t parts = std::clamp<std::size_t>(count / std::max<std::size_t>(leastShare, 1), 1,
                                                      static_cast<std::size_t>(threads));
    const std::size_t t = static_cast<std::size_t>(thread);
    if (t >= parts)
        return {count, count};
    return {count * t / parts, count * (t + 1) / parts};
}

// Runs `passes` passes over a schedule on a team: on every thread, calls
// visit(pass, from, to) for its share [from, to) of the levels of each round,
// meeting the others between rounds. A round with fewer than leastShare
// visits per thread runs on thread 0 alone, and consecutive such rounds need
// no meeting. Shares start at multiples of 8 visits into a level, for the
// vector instructions. Ends with a meeting, so that all results are seen.
template <class Visit>
void runPasses(const levelSchedule& s, int passes, std::size_t leastShare, stepTeam& team, int thread,
               Visit&& visit)
{
    const std::size_t n = s.levels();
    const std::size_t skew = std::clamp<std::size_t>(s.skew, 1, std::max<std::size_t>(n, 1));
    const std::size_t rounds = n == 0 ? 0 : n + static_cast<std::size_t>(passes - 1) * skew;
    const std::size_t threads = static_cast<std::size_t>(team.size());
    bool alone = true; // the previous round ran on thread 0 alone
    for (std::size_t r = 0; r < rounds; ++r)
    {
        // The passes under way: those with 0 <= r - k skew < n.
        const std::size_t firstPass = r >= n ? (r - n) / skew + 1 : 0;
        const std::size_t lastPass = std::min(static_cast<std::size_t>(passes - 1), r / skew);
        std::size_t total = 0;
        for (std::size_t k = firstPass; k <= lastPass; ++k)
        {
            const std::size_t l = r - k * skew;
            total += s.levelEnd[l] - s.levelBegin(l);
        }
        const std::size_t parts = std::min(threads, total / std::max<std::size_t>(leastShare, 1));
        if (parts <= 1)
        {
            if (!alone)
                team.sync(thread);
            alone = true;
            if (thread == 0)
                for (std::size_t k = firstPass; k <= lastPass; ++k)
                {
                    const std::size_t l = r - k * skew;
                    visit(static_cast<int>(k), s.levelBegin(l), s.levelEnd[l]);
                }
            continue;
        }
        if (r > 0)
            team.sync(thread);
        alone = false;
        const std::size_t t = static_cast<std::size_t>(thread);
        if (t >= parts)
            continue;
        // The round's levels laid end to end, pass after pass, cut into equal
        // parts; a thread's part is a run of whole levels, and at most its
        // first and last are shared with a neighbour. So the visits to a
        // point keep to one thread through most of a step's passes, and where
        // the caller keeps the points in the order the first pass reaches
        // them, the threads seldom write the same cache line at once. (Cutting
        // every level at its middle instead moved nearly every line of
        // positions from one processor's cache to the other's in every pass.)
        const std::size_t lo = total * t / parts;
        const std::size_t hi = total * (t + 1) / parts;
        std::size_t before = 0; // the round's visits in the passes before k
        for (std::size_t k = firstPass; k <= lastPass && before < hi; ++k)
        {
            const std::size_t l = r - k * skew;
            const std::size_t begin = s.levelBegin(l);
            const std::size_t size = s.levelEnd[l] - begin;
            // Where a cut at c visits into the round falls in this level.
            auto cut = [&](std::size_t c) -> std::size_t
            {
                if (c <= before)
                    return 0;
                return std::min(size, (c - before + 4) / 8 * 8);
            };
            const std::size_t from = t == 0 ? 0 : cut(lo);
            const std::size_t to = t + 1 == parts ? size : cut(hi);
            if (from < to)
                visit(static_cast<int>(k), begin + from, begin + to);
            before += size;
        }
    }
    team.sync(thread);
}
