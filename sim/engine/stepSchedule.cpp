#include "sim/engine/stepSchedule.h"

namespace
{
constexpr std::uint32_t NONE = ~std::uint32_t(0);
// The skews the search tries, in multiples of the most visits any point has
// (its own visits alone need as many levels), and the walks over the visits
// it gives each to settle (an even number: the last walk runs forward).
constexpr std::uint32_t SKEW_AIMS[] = {2, 4, 8, 16, 32};
constexpr int SEARCH_WALKS = 12;
static_assert(SEARCH_WALKS % 2 == 0, "the last walk runs forward");
} // namespace

std::vector<std::uint32_t> levelSchedule::visitLevels() const
{
    std::vector<std::uint32_t> out(levelEnd.empty() ? 0 : levelEnd.back());
    for (std::size_t l = 0; l < levels(); ++l)
        std::fill(out.begin() + static_cast<std::ptrdiff_t>(levelBegin(l)),
                  out.begin() + static_cast<std::ptrdiff_t>(levelEnd[l]), static_cast<std::uint32_t>(l + 1));
    return out;
}

// The levels first: each visit at its hint or one after the latest earlier
// visit at any of its points, whichever is later. Then the skew: one more
// than the widest span of a point, from its first visit to its last.
//
// The search. Levels as early as possible leave some visits much earlier
// than they need be (a chain of visits along the top row of a ship, say, whose
// next visits come only after the whole hull below), and the points they touch
// get wide spans. For a skew d, a point's first visit may as well sit no more
// than d - 1 levels before its last; raising it there, and everything after it
// that must follow, and again until nothing moves, gives levels for which d is
// enough, if any do. Walks over the visits alternately backward and forward
// carry those raises along, for a few walks at most. The skew tried first is
// small; larger ones follow until one settles.
void levelPlanner::plan(std::vector<std::uint32_t>& order, levelSchedule& schedule, int passes,
                        bool search) const
{
    const std::size_t visits = hints.size();
    std::vector<std::uint32_t> level(visits);
    std::vector<std::uint32_t> previous(flat.size()); // per entry: the last earlier visit at its point
    std::vector<std::uint32_t> last(points, NONE);    // per point: its latest visit
    std::vector<std::uint32_t> count(points, 0);      // per point: its visits
    std::uint32_t mostVisits = 1;
    for (std::size_t v = 0; v < visits; ++v)
    {
        std::uint32_t l = std::max<std::uint32_t>(hints[v], 1);
        for (std::uint32_t j = starts[v]; j < starts[v + 1]; ++j)
        {
            previous[j] = last[flat[j]];
            if (previous[j] != NONE)
                l = std::max(l, level[previous[j]] + 1);
        }
        level[v] = l;
        for (std::uint32_t j = starts[v]; j < starts[v + 1]; ++j)
        {
            last[flat[j]] = static_cast<std::uint32_t>(v);
            mostVisits = std::max(mostVisits, ++count[flat[j]]);
        }
    }
    std::vector<std::uint32_t>().swap(count);

    auto skewOf = [&](const std::vector<std::uint32_t>& l)
    {
        std::uint32_t widest = 0;
        for (std::size_t v = 0; v < visits; ++v)
            for (std::uint32_t j = starts[v]; j < starts[v + 1]; ++j)
                if (previous[j] == NONE)
                    widest = std::max(widest, l[last[flat[j]]] - l[v]);
        return widest + 1;
    };
    auto costOf = [&](const std::vector<std::uint32_t>& l, std::uint32_t skew)
    {
        const auto [low, high] = std::minmax_element(l.begin(), l.end());
        const std::uint64_t n = l.empty() ? 0 : *high - *low + 1;
        return n + static_cast<std::uint64_t>(passes - 1) * std::min<std::uint64_t>(skew, n);
    };
    std::uint32_t skew = skewOf(level);

    if (search)
    {
        std::uint64_t cost = costOf(level, skew);
        auto settles = [&](std::vector<std::uint32_t>& l, std::uint32_t tried)
        {
            auto raise = [&](std::size_t v, bool& moved)
            {
                std::uint32_t at = l[v];
                for (std::uint32_t j = starts[v]; j < starts[v + 1]; ++j)
                {
                    const std::uint32_t u = previous[j];
                    if (u != NONE)
                        at = std::max(at, l[u] + 1);
                    else if (const std::uint32_t end = l[last[flat[j]]]; end >= tried)
                        at = std::max(at, end - (tried - 1));
                }
                moved |= at != l[v];
                l[v] = at;
            };
            for (int walk = 0; walk < SEARCH_WALKS; ++walk)
            {
                bool moved = false;
                if (walk % 2 == 0)
                    for (std::size_t v = visits; v-- > 0;)
                        raise(v, moved);
                else
                    for (std::size_t v = 0; v < visits; ++v)
                        raise(v, moved);
                if (!moved)
                    return true;
            }
            return false;
        };
        // Smaller skews first; the first that settles is about as good as
        // any larger one. One that has not settled still gives a sound
        // schedule (the last walk runs forward, so every visit follows those
        // before it), only with the skew its spans need.
        std::vector<std::uint32_t> best;
        const std::uint32_t asap = skew;
        for (std::uint32_t factor : SKEW_AIMS)
        {
            const std::uint32_t tried = factor * mostVisits;
            if (tried >= asap)
                break;
            std::vector<std::uint32_t> l(level);
            const bool settled = settles(l, tried);
            const std::uint32_t found = skewOf(l);
            if (const std::uint64_t c = costOf(l, found); c < cost)
            {
                best.swap(l);
                skew = found;
                cost = c;
            }
            if (settled)
                break;
        }
        if (!best.empty())
            level.swap(best);
    }

    // The levels in use, numbered from 1 without gaps (spans only shrink).
    std::uint32_t most = 0;
    for (std::uint32_t l : level)
        most = std::max(most, l);
    std::vector<std::uint32_t> number(most + 1, 0);
    for (std::uint32_t l : level)
        number[l] = 1;
    std::uint32_t used = 0;
    for (std::uint32_t& n : number)
        if (n)
            n = ++used;
    for (std::uint32_t& l : level)
        l = number[l];
    skew = skewOf(level);

    // Level l runs from next[l], array order within it.
    std::vector<std::size_t> next(used + 1, 0);
    for (std::uint32_t l : level)
        ++next[l];
    schedule.levelEnd.resize(used);
    std::size_t end = 0;
    for (std::uint32_t l = 1; l <= used; ++l)
    {
        const std::size_t size = next[l];
        next[l] = end;
        end += size;
        schedule.levelEnd[l - 1] = end;
    }
    order.resize(visits);
    for (std::size_t v = 0; v < visits; ++v)
        order[next[level[v]]++] = static_cast<std::uint32_t>(v);
    schedule.skew = skew;
}
