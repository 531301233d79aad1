#include "sim/engine/stepArrays.h"
#include "sim/physics.h"
#include "sim/world.h"

#include <algorithm>
#include <functional>
#include <limits>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace
{
using namespace physics;
// Marks a link whose far end is not below: no water runs down it.
constexpr float NOT_DOWNHILL = -std::numeric_limits<float>::infinity();
// Below these, a thread's part of a round of water visits (or of the links
// measured) is not worth a meeting of the threads.
constexpr std::size_t LEAST_VISITS_PER_THREAD = 32;
constexpr std::size_t LEAST_MEASURED_PER_THREAD = 256;
constexpr int WATER_PASSES = 2 * DOWNHILL_ROUNDS + EXTRA_SHARING_ROUNDS;

std::uint64_t waterLinkChanges()
{
    return decltype(ship::waterLinks)::changeCount() + pointLinks::changeCount();
}
} // namespace

void stepArrays::prepareWater(world& w)
{
    if (waterBuiltFor != w.structureVersion || linksBuiltFor != waterLinkChanges())
        rebuildWater(w);
}

void stepArrays::rebuildWater(world& w)
{
    std::vector<shipWater> before;
    before.swap(ships);
    for (std::size_t i = 0; i < w.ships.rawSize(); ++i)
        if (ship* s = w.ships.raw(i))
        {
            const std::size_t at = ships.size();
            ships.emplace_back();
            buildShipWater(*s, ships.back(),
                           at < before.size() && before[at].owner == s ? &before[at] : nullptr);
        }
    waterBuiltFor = w.structureVersion;
    linksBuiltFor = waterLinkChanges();
}

// A linked point that was linked at the last rebuild keeps its level, unless
// points have been linked since, when the levels are worked out afresh.
void stepArrays::buildShipWater(ship& s, shipWater& out, const shipWater* before)
{
    const bool afresh = !before || s.waterLinks.size() > before->keys.size();
    std::size_t old = 0; // the next of the earlier keys, in the same (address) order
    // The links in map order, by point index; a point linked to itself
    // exchanges nothing and is left out.
    std::vector<std::uint32_t> keys;
    std::vector<std::uint32_t> starts;
    std::vector<std::uint32_t> links;
    levelPlanner planner(pointCount());
    std::vector<std::uint32_t> touched;
    out.owner = &s;
    out.keys.clear();
    for (auto& [q, neighbours] : s.waterLinks)
    {
        std::uint32_t hint = 0;
        if (!afresh)
        {
            while (old < before->keys.size() && std::less<const point*>()(before->keys[old], q))
                ++old;
            if (old < before->keys.size() && before->keys[old] == q)
                hint = before->keyLevel[old];
        }
        out.keys.push_back(q);
        keys.push_back(placeOf[q->slot]);
        starts.push_back(static_cast<std::uint32_t>(links.size()));
        touched.assign(1, keys.back());
        for (point* n : neighbours)
            if (n != q)
            {
                links.push_back(placeOf[n->slot]);
                touched.push_back(links.back());
            }
        planner.add(touched, hint);
    }
    starts.push_back(static_cast<std::uint32_t>(links.size()));

    std::vector<std::uint32_t> order;
    planner.plan(order, out.levels, WATER_PASSES, afresh);
    const std::vector<std::uint32_t> levels = out.levels.visitLevels();
    out.keyLevel.resize(order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        out.keyLevel[order[i]] = levels[i];
    out.linked.resize(keys.size());
    out.linkStart.resize(keys.size() + 1);
    out.neighbour.resize(links.size());
    std::uint32_t filled = 0;
    for (std::size_t i = 0; i < order.size(); ++i)
    {
        const std::uint32_t k = order[i];
        out.linked[i] = keys[k];
        out.linkStart[i] = filled;
        std::copy(links.begin() + starts[k], links.begin() + starts[k + 1], out.neighbour.begin() + filled);
        filled += starts[k + 1] - starts[k];
    }
    out.linkStart[keys.size()] = filled;
    out.downhillSlope.assign(links.size(), NOT_DOWNHILL);
}

// How steeply each link runs down: the cosine between the link and gravity
// where the far end lies below, else NOT_DOWNHILL. It only depends on the
// positions, which the water step leaves alone, so it is measured once per
// step instead of once per round.
void stepArrays::measureSlopes(shipWater& links, vec2 down, std::size_t from, std::size_t to)
{
#if defined(__x86_64__)
    if (vectorSweeps)
    {
        measureSlopesAvx2(links, down, from, to);
        return;
    }
#endif
    measureSlopesScalar(links, down, from, to);
}

void stepArrays::measureSlopesScalar(shipWater& links, vec2 down, std::size_t from, std::size_t to)
{
    for (std::size_t k = from; k < to; ++k)
    {
        const vec2 q = positions[links.linked[k]];
        for (std::uint32_t j = links.linkStart[k]; j < links.linkStart[k + 1]; ++j)
        {
            const float c = (positions[links.neighbour[j]] - q).normalise().dot(down);
            links.downhillSlope[j] = c > 0 ? c : NOT_DOWNHILL;
        }
    }
}

#if defined(__x86_64__)
// Eight links of one point at a time, lane by lane the scalar arithmetic.
__attribute__((target("avx2"))) void stepArrays::measureSlopesAvx2(shipWater& links, vec2 down,
                                                                   std::size_t from, std::size_t to)
{
    const float* const base = reinterpret_cast<const float*>(positions.data());
    const __m256 downX = _mm256_set1_ps(down.x);
    const __m256 downY = _mm256_set1_ps(down.y);
    const __m256 zero = _mm256_setzero_ps();
    const __m256 notDownhill = _mm256_set1_ps(NOT_DOWNHILL);
    for (std::size_t k = from; k < to; ++k)
    {
        const std::uint32_t first = links.linkStart[k];
        const std::uint32_t last = links.linkStart[k + 1];
        if (last - first != 8)
        {
            measureSlopesScalar(links, down, k, k + 1);
            continue;
        }
        const vec2 q = positions[links.linked[k]];
        const __m256i at = _mm256_slli_epi32(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(links.neighbour.data() + first)), 1);
        const __m256 dx = _mm256_sub_ps(_mm256_i32gather_ps(base, at, 4), _mm256_set1_ps(q.x));
        const __m256 dy = _mm256_sub_ps(_mm256_i32gather_ps(base + 1, at, 4), _mm256_set1_ps(q.y));
        const __m256 length = _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy)));
        const __m256 c = _mm256_add_ps(_mm256_mul_ps(_mm256_div_ps(dx, length), downX),
                                       _mm256_mul_ps(_mm256_div_ps(dy, length), downY));
        const __m256 below = _mm256_cmp_ps(c, zero, _CMP_GT_OQ);
        _mm256_storeu_ps(links.downhillSlope.data() + first, _mm256_blendv_ps(notDownhill, c, below));
    }
}
#endif

// The water step of every ship in turn, as ship::update does it on the
// objects.
void stepArrays::moveWater(world& w, double dt, int thread)
{
    std::size_t next = 0;
    for (std::size_t i = 0; i < w.ships.rawSize(); ++i)
        if (ship* s = w.ships.raw(i))
            stepShipWater(w, *s, ships[next++], dt, thread);
}

// ship::admitWater on the arrays: the leaking points of this ship. Each takes
// in water by itself alone, so the order they come in makes no difference.
void stepArrays::admitWater(world& w, ship& s, double dt)
{
    for (std::uint32_t i : leaking)
    {
        if (!s.points.contains(w.points.raw(slotAt[i])))
            continue;
        const vec2 p = positions[i];
        if (!w.isUnderSea(p))
            continue;
        if (!(water[i] < INFLOW_STOP))
            continue;
        water[i] = afterInflow(water[i], seaPressure(w.gravity, p.y), w.waterPressure, dt);
    }
}

// The inflow on thread 0, while the others measure the slopes; then the
// passes, round by round of levels (sim/engine/stepSchedule.h): rounds of downhill
// flow and sharing, then more sharing.
void stepArrays::stepShipWater(world& w, ship& s, shipWater& links, double dt, int thread)
{
    if (thread == 0)
        admitWater(w, s, dt);
    const vec2 down = w.gravity.normalise();
    const share mine =
        shareOf(links.linked.size(), leastShare(LEAST_MEASURED_PER_THREAD), thread, team->size());
    measureSlopes(links, down, mine.from, mine.to);
    team->sync(thread);
    runPasses(links.levels, WATER_PASSES, leastShare(LEAST_VISITS_PER_THREAD), *team, thread,
              [&](int pass, std::size_t from, std::size_t to)
              {
                  if (pass < 2 * DOWNHILL_ROUNDS && pass % 2 == 0)
                      flowDown(links, dt, from, to);
                  else
                      shareWater(links, dt, from, to);
              });
}

// A point never gives more than it holds at that moment; one that holds
// nothing gives nothing (as long as time runs forward, every amount is
// positive), which spares the dry parts of a ship the walk.
void stepArrays::flowDown(const shipWater& links, double dt, std::size_t from, std::size_t to)
{
    double* const h = water.data();
    const std::uint32_t* const linked = links.linked.data();
    const std::uint32_t* const start = links.linkStart.data();
    const std::uint32_t* const neighbour = links.neighbour.data();
    const float* const downhill = links.downhillSlope.data();
    const bool forward = dt >= 0;
    for (std::size_t k = from; k < to; ++k)
    {
        double held = h[linked[k]];
        if (held == 0 && forward)
            continue;
        for (std::uint32_t j = start[k]; j < start[k + 1]; ++j)
            if (downhill[j] != NOT_DOWNHILL)
            {
                const double amount = std::min(DOWNHILL_RATE * downhill[j] * dt, held);
                held -= amount;
                h[neighbour[j]] += amount;
            }
        h[linked[k]] = held;
    }
}

// A full point evens out with each neighbour in turn.
void stepArrays::shareWater(const shipWater& links, double dt, std::size_t from, std::size_t to)
{
    double* const h = water.data();
    const std::uint32_t* const linked = links.linked.data();
    const std::uint32_t* const start = links.linkStart.data();
    const std::uint32_t* const neighbour = links.neighbour.data();
    for (std::size_t k = from; k < to; ++k)
    {
        double held = h[linked[k]];
        if (held < SHARING_THRESHOLD)
            continue;
        for (std::uint32_t j = start[k]; j < start[k + 1]; ++j)
        {
            const double f = (h[neighbour[j]] - held) * SHARING_RATE * dt;
            held += f;
            h[neighbour[j]] -= f;
        }
        h[linked[k]] = held;
    }
}
