#include "sim/stepArrays.h"

#include "sim/material.h"
#include "sim/physics.h"
#include "sim/world.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace
{
using namespace physics;
constexpr std::size_t REBUILD_FRACTION = 8; // rebuild once 1/8 of the schedule is switched off
constexpr std::size_t MOST_KINDS = 65536;
// The passes over the point objects wait on memory; asking for the object
// sixteen ahead keeps several on their way at once.
constexpr std::size_t PREFETCH_AHEAD = 16; // as many as a two-byte number names
// Marks a link whose far end is not below: no water runs down it.
constexpr float NOT_DOWNHILL = -std::numeric_limits<float>::infinity();

std::uint64_t waterLinkChanges()
{
    return decltype(ship::waterLinks)::changeCount() + pointLinks::changeCount();
}

// Gives each of a sequence of visits, each touching a set of points, a level
// one more than the latest level among the earlier visits that touched any of
// its points; returns the visits' order by level, stable within a level.
class levelPlanner
{
public:
    explicit levelPlanner(std::size_t points) : latest(points, 0) {}

    template <class Touched> void add(const Touched& touched)
    {
        std::uint32_t l = 0;
        for (std::uint32_t p : touched)
            l = std::max(l, latest[p]);
        ++l;
        for (std::uint32_t p : touched)
            latest[p] = l;
        level.push_back(l);
        if (perLevel.size() <= l)
            perLevel.resize(l + 1, 0);
        ++perLevel[l];
    }

    // order[i] is the visit that runs i-th; levelEnds where each level ends.
    void plan(std::vector<std::uint32_t>& order, std::vector<std::size_t>* levelEnds = nullptr) const
    {
        std::vector<std::size_t> next(perLevel.size(), 0);
        for (std::size_t l = 1; l < perLevel.size(); ++l)
            next[l] = next[l - 1] + perLevel[l - 1];
        if (levelEnds)
        {
            levelEnds->assign(next.begin() + 1, next.end());
            levelEnds->push_back(level.size());
        }
        order.resize(level.size());
        for (std::size_t k = 0; k < level.size(); ++k)
            order[next[level[k]]++] = static_cast<std::uint32_t>(k);
    }

private:
    std::vector<std::uint32_t> latest;
    std::vector<std::uint32_t> level;
    std::vector<std::size_t> perLevel{0};
};

using clock = std::chrono::steady_clock;

#if defined(__x86_64__)
// Eight springs at a time when the processor can. (Sixteen at a time with
// AVX-512 and its scattered stores measured no faster.)
bool vectorSweeps = __builtin_cpu_supports("avx2");
#endif

double millisecondsSince(clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(clock::now() - start).count();
}
} // namespace

void limitVectorSweeps(int lanes)
{
#if defined(__x86_64__)
    vectorSweeps = lanes >= 8 && __builtin_cpu_supports("avx2");
#else
    (void)lanes;
#endif
}

void stepArrays::step(world& w, double dt)
{
    auto start = clock::now();
    w.time += dt;
    if (builtFor != w.structureVersion || switchedOff * REBUILD_FRACTION > endA.size())
        rebuild(w);
    movePoints(w, dt);
    double pointPass = millisecondsSince(start);

    start = clock::now();
    sweepSprings();
    w.lastStepTimings.springSweeps = millisecondsSince(start);

    start = clock::now();
    breakSprings(w);
    w.lastStepTimings.breakPass = millisecondsSince(start);

    start = clock::now();
    moveWater(w, dt);
    w.lastStepTimings.waterStep = millisecondsSince(start);

    // Nothing after the point pass reads the objects' positions or water,
    // so both go back in one pass over the points.
    start = clock::now();
    const std::size_t n = pointCount();
    for (std::size_t i = 0; i < n; ++i)
    {
        if (i + PREFETCH_AHEAD < n)
            __builtin_prefetch(w.points.raw(i + PREFETCH_AHEAD), 1);
        point* p = w.points.raw(i);
        p->position = positions[i];
        p->water = water[i];
    }
    w.lastStepTimings.pointPass = pointPass + millisecondsSince(start);
}

void stepArrays::rebuild(world& w)
{
    w.points.compact();
    w.springs.compact();
    const std::size_t n = w.points.size();
    // One extra position stays at the origin: switched-off springs join it
    // to itself, and a spring whose ends coincide is never corrected.
    positions.assign(n + 1, vec2());

    // One forward pass over the springs reads what the schedule needs, in
    // array order; the schedule is then filled from that, not from the
    // objects in level order, which would miss the cache at every spring.
    const std::size_t m = w.springs.size();
    std::vector<std::uint32_t> ends(2 * m);
    std::vector<std::uint16_t> kindInOrder(m);
    levelPlanner planner(n);
    kinds.clear();
    byKind = true;
    kindTable numbers;
    std::size_t k = 0;
    for (spring* s : w.springs)
    {
        const std::array<std::uint32_t, 2> e{s->a->slot, s->b->slot};
        planner.add(e);
        ends[2 * k] = e[0];
        ends[2 * k + 1] = e[1];
        if (byKind)
        {
            const std::size_t number = numbers.find(kindOfSpring(s), kinds);
            if (number == MOST_KINDS)
                byKind = false;
            else
                kindInOrder[k] = static_cast<std::uint16_t>(number);
        }
        ++k;
    }
    std::vector<std::uint32_t> order;
    planner.plan(order, &levelStart);

    std::vector<std::uint32_t> entryOf(m);
    for (std::size_t i = 0; i < m; ++i)
        entryOf[order[i]] = static_cast<std::uint32_t>(i);
    k = 0;
    for (spring* s : w.springs)
        s->stepIndex = entryOf[k++];

    endA.resize(m);
    endB.resize(m);
    for (std::size_t i = 0; i < m; ++i)
    {
        endA[i] = ends[2 * order[i]];
        endB[i] = ends[2 * order[i] + 1];
    }
    if (byKind)
    {
        std::vector<springKind>().swap(ownKind);
        kindOf.resize(m);
        for (std::size_t i = 0; i < m; ++i)
            kindOf[i] = kindInOrder[order[i]];
    }
    else
    {
        // Too many kinds: each spring keeps its own.
        std::vector<std::uint16_t>().swap(kindOf);
        std::vector<springKind>().swap(kinds);
        ownKind.resize(m);
        for (std::size_t i = 0; i < m; ++i)
            ownKind[i] = kindOfSpring(w.springs[order[i]]);
    }
    switchedOff = 0;
    builtFor = w.structureVersion;
}

std::size_t stepArrays::kindTable::find(const springKind& k, std::vector<springKind>& kinds)
{
    for (std::uint16_t r : recent)
        if (r < kinds.size() && kinds[r] == k)
            return r;
    const std::size_t mask = slots.size() - 1;
    std::size_t at = k.hash() & mask;
    while (slots[at] != 0 && !(kinds[slots[at] - 1] == k))
        at = (at + 1) & mask;
    if (slots[at] == 0)
    {
        if (kinds.size() == MOST_KINDS)
            return MOST_KINDS;
        kinds.push_back(k);
        slots[at] = static_cast<std::uint32_t>(kinds.size());
        if (kinds.size() * 2 > slots.size())
        {
            // Keep the table at most half full: twice the room, all placed again.
            slots.assign(slots.size() * 2, 0);
            for (std::size_t n = 0; n < kinds.size(); ++n)
            {
                std::size_t free = kinds[n].hash() & (slots.size() - 1);
                while (slots[free] != 0)
                    free = (free + 1) & (slots.size() - 1);
                slots[free] = static_cast<std::uint32_t>(n + 1);
            }
        }
        recent[nextRecent++ % 4] = static_cast<std::uint16_t>(kinds.size() - 1);
        return kinds.size() - 1;
    }
    recent[nextRecent++ % 4] = static_cast<std::uint16_t>(slots[at] - 1);
    return slots[at] - 1;
}

stepArrays::springKind stepArrays::kindOfSpring(const spring* s)
{
    const endShares share = springShares(s->a->mat->mass, s->b->mat->mass);
    return {share.a, share.b, s->restLength, s->mat->strength};
}

// Each point is integrated, and what the rest of the step needs of it is
// read while it is at hand: its position, its water and whether it leaks.
void stepArrays::movePoints(world& w, double dt)
{
    const float dragShare = static_cast<float>(1 - std::pow(WATER_DRAG_BASE, dt));
    water.resize(pointCount());
    leaking.clear();
    const std::uint32_t n = static_cast<std::uint32_t>(pointCount());
    for (std::uint32_t i = 0; i < n; ++i)
    {
        if (i + PREFETCH_AHEAD < n)
            __builtin_prefetch(w.points.raw(i + PREFETCH_AHEAD), 1);
        point* p = w.points.raw(i);
        p->integrate(dt, dragShare);
        positions[i] = p->position;
        water[i] = p->water;
        if (p->leaking)
            leaking.push_back(i);
    }
}

void stepArrays::sweepSprings()
{
#if defined(__x86_64__)
    if (vectorSweeps)
    {
        sweepSpringsAvx2();
        return;
    }
#endif
    for (int pass = 0; pass < SPRING_PASSES; ++pass)
        sweepSpringsScalar(0, endA.size());
}

// The correction of spring::update, on the position array: the length and
// direction are taken before either end moves, and each end moves by its
// share of the error along the spring.
void stepArrays::sweepSpringsScalar(std::size_t from, std::size_t to)
{
    vec2* const pos = positions.data();
    for (std::size_t i = from; i < to; ++i)
    {
        vec2 a = pos[endA[i]];
        vec2 b = pos[endB[i]];
        const float dx = a.x - b.x;
        const float dy = a.y - b.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        if (length == 0)
            continue;
        const springKind& k = byKind ? kinds[kindOf[i]] : ownKind[i];
        const float e = static_cast<float>(k.restLength - length);
        const float nx = (b.x - a.x) / length;
        const float ny = (b.y - a.y) / length;
        const float ka = k.shareA * e;
        const float kb = k.shareB * e;
        a.x -= nx * ka;
        a.y -= ny * ka;
        b.x += nx * kb;
        b.y += ny * kb;
        pos[endA[i]] = a;
        pos[endB[i]] = b;
    }
}

#if defined(__x86_64__)
// The same correction, eight springs of one level at a time: they share no
// point, so all sixteen ends are loaded, corrected and stored together. Every
// operation is the scalar one lane by lane (square root and division round
// the same way), so the results are identical.
static_assert(sizeof(vec2) == 2 * sizeof(float), "positions are read as pairs of floats");

__attribute__((target("avx2"))) void stepArrays::sweepSpringsAvx2()
{
    float* const base = reinterpret_cast<float*>(positions.data());
    const __m256 zero = _mm256_setzero_ps();
    const __m256i laneNumbers = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256d allLanes = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    for (int pass = 0; pass < SPRING_PASSES; ++pass)
    {
        std::size_t from = 0;
        for (std::size_t levelEnd : levelStart)
        {
            std::size_t i = from;
            for (; i + 8 <= levelEnd; i += 8)
            {
                const __m256i ia = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(endA.data() + i));
                const __m256i ib = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(endB.data() + i));
                const __m256i fa = _mm256_slli_epi32(ia, 1); // two floats per position
                const __m256i fb = _mm256_slli_epi32(ib, 1);
                const __m256 ax = _mm256_i32gather_ps(base, fa, 4);
                const __m256 ay = _mm256_i32gather_ps(base + 1, fa, 4);
                const __m256 bx = _mm256_i32gather_ps(base, fb, 4);
                const __m256 by = _mm256_i32gather_ps(base + 1, fb, 4);

                const __m256 dx = _mm256_sub_ps(ax, bx);
                const __m256 dy = _mm256_sub_ps(ay, by);
                const __m256 length =
                    _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy)));
                const __m256 coincident = _mm256_cmp_ps(length, zero, _CMP_EQ_OQ);

                // The error in double, as the rest length is, then rounded.
                const __m256d lengthLow = _mm256_cvtps_pd(_mm256_castps256_ps128(length));
                const __m256d lengthHigh = _mm256_cvtps_pd(_mm256_extractf128_ps(length, 1));
                // The kinds of the eight: shares and rest lengths.
                __m256i at;
                const float* kindBase;
                if (byKind)
                {
                    at = _mm256_cvtepu16_epi32(
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(kindOf.data() + i)));
                    kindBase = reinterpret_cast<const float*>(kinds.data());
                }
                else
                {
                    at = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(i)), laneNumbers);
                    kindBase = reinterpret_cast<const float*>(ownKind.data());
                }
                at =
                    _mm256_add_epi32(_mm256_slli_epi32(at, 2), _mm256_slli_epi32(at, 1)); // six floats a kind
                const __m256 sa = _mm256_i32gather_ps(kindBase, at, 4);
                const __m256 sb = _mm256_i32gather_ps(kindBase + 1, at, 4);
                const double* const restBase = reinterpret_cast<const double*>(kindBase + 2);
                const __m256d restLow = _mm256_mask_i32gather_pd(_mm256_setzero_pd(), restBase,
                                                                 _mm256_castsi256_si128(at), allLanes, 4);
                const __m256d restHigh = _mm256_mask_i32gather_pd(
                    _mm256_setzero_pd(), restBase, _mm256_extracti128_si256(at, 1), allLanes, 4);
                const __m128 eLow = _mm256_cvtpd_ps(_mm256_sub_pd(restLow, lengthLow));
                const __m128 eHigh = _mm256_cvtpd_ps(_mm256_sub_pd(restHigh, lengthHigh));
                const __m256 e = _mm256_set_m128(eHigh, eLow);

                const __m256 nx = _mm256_div_ps(_mm256_sub_ps(bx, ax), length);
                const __m256 ny = _mm256_div_ps(_mm256_sub_ps(by, ay), length);
                const __m256 ka = _mm256_mul_ps(sa, e);
                const __m256 kb = _mm256_mul_ps(sb, e);
                // Springs with coincident ends keep their ends where they are.
                const __m256 newAx =
                    _mm256_blendv_ps(_mm256_sub_ps(ax, _mm256_mul_ps(nx, ka)), ax, coincident);
                const __m256 newAy =
                    _mm256_blendv_ps(_mm256_sub_ps(ay, _mm256_mul_ps(ny, ka)), ay, coincident);
                const __m256 newBx =
                    _mm256_blendv_ps(_mm256_add_ps(bx, _mm256_mul_ps(nx, kb)), bx, coincident);
                const __m256 newBy =
                    _mm256_blendv_ps(_mm256_add_ps(by, _mm256_mul_ps(ny, kb)), by, coincident);

                alignas(32) float out[4][8];
                _mm256_store_ps(out[0], newAx);
                _mm256_store_ps(out[1], newAy);
                _mm256_store_ps(out[2], newBx);
                _mm256_store_ps(out[3], newBy);
                vec2* const pos = positions.data();
                for (int lane = 0; lane < 8; ++lane)
                {
                    pos[endA[i + lane]] = vec2(out[0][lane], out[1][lane]);
                    pos[endB[i + lane]] = vec2(out[2][lane], out[3][lane]);
                }
            }
            sweepSpringsScalar(i, levelEnd);
            from = levelEnd;
        }
    }
}
#endif

// Every spring present at the start is tested once. A test reads only
// positions, which breaking does not move, and a spring's own constants, so
// the tests run on the schedule in any order and the broken springs are then
// destroyed in array order, running the removal cascade. The schedule stays
// valid: a broken spring's entry is only switched off.
void stepArrays::breakSprings(world& w)
{
    const std::uint32_t offPoint = static_cast<std::uint32_t>(pointCount());
    std::vector<std::uint32_t> brokenEntries;
    for (std::size_t i = 0; i < endA.size(); ++i)
    {
        if (endA[i] == offPoint)
            continue;
        const springKind& k = byKind ? kinds[kindOf[i]] : ownKind[i];
        if (overstretched(positions[endA[i]] - positions[endB[i]], k.restLength, k.strength * w.strength + 1))
            brokenEntries.push_back(static_cast<std::uint32_t>(i));
    }
    if (brokenEntries.empty())
        return;

    // The springs of those entries: each is among its end a's springs.
    std::vector<spring*> broken;
    for (std::uint32_t i : brokenEntries)
        for (spring* s : w.points[endA[i]]->attachedSprings)
            if (s->stepIndex == i)
            {
                broken.push_back(s);
                break;
            }
    std::sort(broken.begin(), broken.end()); // address order is array order
    const std::uint64_t before = w.structureVersion;
    for (spring* s : broken)
    {
        // Both ends leak from now on, in time for the water step.
        leaking.push_back(s->a->slot);
        leaking.push_back(s->b->slot);
        endA[s->stepIndex] = offPoint;
        endB[s->stepIndex] = offPoint;
        delete s;
        ++switchedOff;
    }
    if (builtFor == before && w.structureVersion == before + broken.size())
        builtFor = w.structureVersion;
    w.springs.compact();
    std::sort(leaking.begin(), leaking.end());
    leaking.erase(std::unique(leaking.begin(), leaking.end()), leaking.end());
}

void stepArrays::rebuildWater(world& w)
{
    ships.clear();
    for (std::size_t i = 0; i < w.ships.rawSize(); ++i)
        if (ship* s = w.ships.raw(i))
        {
            ships.emplace_back();
            buildShipWater(*s, ships.back());
        }
    waterBuiltFor = w.structureVersion;
    linksBuiltFor = waterLinkChanges();
}

void stepArrays::buildShipWater(ship& s, shipWater& out)
{
    // The links in map order, by point index; a point linked to itself
    // exchanges nothing and is left out.
    std::vector<std::uint32_t> keys;
    std::vector<std::uint32_t> starts;
    std::vector<std::uint32_t> links;
    levelPlanner planner(pointCount());
    std::vector<std::uint32_t> touched;
    for (auto& [q, neighbours] : s.waterLinks)
    {
        keys.push_back(q->slot);
        starts.push_back(static_cast<std::uint32_t>(links.size()));
        touched.assign(1, q->slot);
        for (point* n : neighbours)
            if (n != q)
            {
                links.push_back(n->slot);
                touched.push_back(n->slot);
            }
        planner.add(touched);
    }
    starts.push_back(static_cast<std::uint32_t>(links.size()));

    std::vector<std::uint32_t> order;
    planner.plan(order);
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
void stepArrays::measureSlopes(shipWater& links, vec2 down)
{
#if defined(__x86_64__)
    if (vectorSweeps)
    {
        measureSlopesAvx2(links, down);
        return;
    }
#endif
    measureSlopesScalar(links, down, 0, links.linked.size());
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
__attribute__((target("avx2"))) void stepArrays::measureSlopesAvx2(shipWater& links, vec2 down)
{
    const float* const base = reinterpret_cast<const float*>(positions.data());
    const __m256 downX = _mm256_set1_ps(down.x);
    const __m256 downY = _mm256_set1_ps(down.y);
    const __m256 zero = _mm256_setzero_ps();
    const __m256 notDownhill = _mm256_set1_ps(NOT_DOWNHILL);
    for (std::size_t k = 0; k < links.linked.size(); ++k)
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
void stepArrays::moveWater(world& w, double dt)
{
    if (waterBuiltFor != w.structureVersion || linksBuiltFor != waterLinkChanges())
        rebuildWater(w);
    std::size_t next = 0;
    for (std::size_t i = 0; i < w.ships.rawSize(); ++i)
        if (ship* s = w.ships.raw(i))
            stepShipWater(w, *s, ships[next++], dt);
}

// ship::admitWater on the arrays: the leaking points of this ship, in the
// order of its points (creation order, as the array's).
void stepArrays::admitWater(world& w, ship& s, double dt)
{
    for (std::uint32_t i : leaking)
    {
        if (!s.points.contains(w.points[i]))
            continue;
        const vec2 p = positions[i];
        if (!w.isUnderSea(p))
            continue;
        if (!(water[i] < INFLOW_STOP))
            continue;
        water[i] = afterInflow(water[i], seaPressure(w.gravity, p.y), w.waterPressure, dt);
    }
}

void stepArrays::stepShipWater(world& w, ship& s, shipWater& links, double dt)
{
    admitWater(w, s, dt);
    if (links.linked.empty())
        return;

    measureSlopes(links, w.gravity.normalise());

    double* const h = water.data();
    const std::uint32_t* const linked = links.linked.data();
    const std::uint32_t* const start = links.linkStart.data();
    const std::uint32_t* const neighbour = links.neighbour.data();
    const float* const downhill = links.downhillSlope.data();
    const std::size_t keys = links.linked.size();

    // A point never gives more than it holds at that moment; one that holds
    // nothing gives nothing (as long as time runs forward, every amount is
    // positive), which spares the dry parts of a ship the walk.
    const bool forward = dt >= 0;
    auto flowDown = [&]
    {
        for (std::size_t k = 0; k < keys; ++k)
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
    };
    // A full point evens out with each neighbour in turn.
    auto level = [&]
    {
        for (std::size_t k = 0; k < keys; ++k)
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
    };
    for (int round = 0; round < DOWNHILL_ROUNDS; ++round)
    {
        flowDown();
        level();
    }
    for (int round = 0; round < EXTRA_SHARING_ROUNDS; ++round)
        level();
}
