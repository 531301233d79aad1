/*
 * Places item indices into a level-by-level order with a stable counting sort, records where each
 * level ends, and sets a skew.
 */
#include "sim/stepSchedule.h"

void levelPlanner::plan(std::vector<std::uint32_t>& order, levelSchedule& schedule) const
{
    // Levels count from 1; level l runs from next[l].
    std::vector<std::size_t> next(perLevel.size(), 0);
    schedule.levelEnd.clear();
    for (std::size_t l = 1; l < perLevel.size(); ++l)
    {
        // Each level starts where the previous ended: counts 3 and 2 give ends 3 and 5.
        next[l] = l > 1 ? schedule.levelEnd.back() : 0;
        schedule.levelEnd.push_back(next[l] + perLevel[l]);
    }
    order.resize(level.size());
    for (std::size_t k = 0; k < level.size(); ++k)
        order[next[level[k]]++] = static_cast<std::uint32_t>(k);

    std::uint32_t widest = 0;
    // The skew is one more than the largest latest-minus-first, among entries whose first is
    // nonzero.
    for (std::size_t p = 0; p < latest.size(); ++p)
        if (first[p] != 0)
            widest = std::max(widest, latest[p] - first[p]);
    schedule.skew = widest + 1;
}
