#include "sim/stepArrays.h"

#include "sim/material.h"
#include "sim/physics.h"
#include "sim/world.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace
{
using namespace physics;
constexpr std::size_t REBUILD_FRACTION = 8; // rebuild once 1/8 of the schedule is switched off
// Marks a link whose far end is not below: no water runs down it.
constexpr float NOT_DOWNHILL = -std::numeric_limits<float>::infinity();
constexpr std::uint32_t NO_ENTRY = ~std::uint32_t(0);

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
    movePoints(dt);
    w.lastStepTimings.pointPass = millisecondsSince(start);

    start = clock::now();
    sweepSprings();
    for (std::size_t i = 0; i < points.size(); ++i)
        points[i]->position = positions[i];
    w.lastStepTimings.springSweeps = millisecondsSince(start);

    start = clock::now();
    breakSprings(w);
    w.lastStepTimings.breakPass = millisecondsSince(start);

    start = clock::now();
    moveWater(w, dt);
    w.lastStepTimings.waterStep = millisecondsSince(start);
}

void stepArrays::rebuild(world& w)
{
    w.points.compact();
    w.springs.compact();
    points.assign(w.points.begin(), w.points.end());
    const std::size_t n = points.size();
    // One extra position stays at the origin: switched-off springs join it
    // to itself, and a spring whose ends coincide is never corrected.
    positions.assign(n + 1, vec2());

    levelPlanner planner(n);
    for (spring* s : w.springs)
        planner.add(std::array<std::uint32_t, 2>{s->a->slot, s->b->slot});
    std::vector<std::uint32_t> order;
    planner.plan(order, &levelStart);

    const std::size_t m = w.springs.size();
    endA.resize(m);
    endB.resize(m);
    shareA.resize(m);
    shareB.resize(m);
    restLength.resize(m);
    for (std::size_t i = 0; i < m; ++i)
    {
        spring* s = w.springs[order[i]];
        const float ma = s->a->mat->mass;
        const float mb = s->b->mat->mass;
        const float t = static_cast<float>(SPRING_WEIGHT_FACTOR * mb + ma);
        endA[i] = s->a->slot;
        endB[i] = s->b->slot;
        shareA[i] = mb / t;
        shareB[i] = ma / t;
        restLength[i] = s->restLength;
        s->stepIndex = static_cast<std::uint32_t>(i);
    }
    switchedOff = 0;
    builtFor = w.structureVersion;
}

void stepArrays::movePoints(double dt)
{
    const float dragShare = static_cast<float>(1 - std::pow(WATER_DRAG_BASE, dt));
    for (std::size_t i = 0; i < points.size(); ++i)
    {
        points[i]->integrate(dt, dragShare);
        positions[i] = points[i]->position;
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
        const float e = static_cast<float>(restLength[i] - length);
        const float nx = (b.x - a.x) / length;
        const float ny = (b.y - a.y) / length;
        const float ka = shareA[i] * e;
        const float kb = shareB[i] * e;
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
                const __m128 eLow =
                    _mm256_cvtpd_ps(_mm256_sub_pd(_mm256_loadu_pd(restLength.data() + i), lengthLow));
                const __m128 eHigh =
                    _mm256_cvtpd_ps(_mm256_sub_pd(_mm256_loadu_pd(restLength.data() + i + 4), lengthHigh));
                const __m256 e = _mm256_set_m128(eHigh, eLow);

                const __m256 nx = _mm256_div_ps(_mm256_sub_ps(bx, ax), length);
                const __m256 ny = _mm256_div_ps(_mm256_sub_ps(by, ay), length);
                const __m256 ka = _mm256_mul_ps(_mm256_loadu_ps(shareA.data() + i), e);
                const __m256 kb = _mm256_mul_ps(_mm256_loadu_ps(shareB.data() + i), e);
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

// Every spring present at the start is tested once, in array order; a broken
// one runs the removal cascade and is switched off in the schedule, which
// stays valid because no point moved or went.
void stepArrays::breakSprings(world& w)
{
    const std::uint64_t before = w.structureVersion;
    std::uint64_t broken = 0;
    const std::uint32_t offPoint = static_cast<std::uint32_t>(points.size());
    for (std::size_t k = 0; k < w.springs.rawSize(); ++k)
    {
        spring* s = w.springs.raw(k);
        if (s && s->isOverstretched())
        {
            endA[s->stepIndex] = offPoint;
            endB[s->stepIndex] = offPoint;
            delete s;
            ++switchedOff;
            ++broken;
        }
    }
    if (broken == 0)
        return;
    if (builtFor == before && w.structureVersion == before + broken)
        builtFor = w.structureVersion;
    w.springs.compact();
    for (std::size_t i = 0; i < w.ships.rawSize(); ++i)
        if (ship* s = w.ships.raw(i))
        {
            if (s->triangles.wantsCompacting())
                s->triangles.compact();
            if (s->springs.wantsCompacting())
                s->springs.compact();
        }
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
    levelPlanner planner(points.size());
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
    out.linked.clear();
    out.linkStart.clear();
    out.neighbour.clear();
    std::vector<std::uint32_t> keyOf(points.size(), NO_ENTRY);
    for (std::uint32_t k : order)
    {
        keyOf[keys[k]] = static_cast<std::uint32_t>(out.linked.size());
        out.linked.push_back(keys[k]);
        out.linkStart.push_back(static_cast<std::uint32_t>(out.neighbour.size()));
        out.neighbour.insert(out.neighbour.end(), links.begin() + starts[k], links.begin() + starts[k + 1]);
    }
    out.linkStart.push_back(static_cast<std::uint32_t>(out.neighbour.size()));
    out.downhillSlope.assign(out.neighbour.size(), NOT_DOWNHILL);

    // The way back of every link, so that each is measured once.
    out.reverse.assign(out.neighbour.size(), NO_ENTRY);
    for (std::size_t k = 0; k < out.linked.size(); ++k)
    {
        const std::uint32_t q = out.linked[k];
        for (std::uint32_t j = out.linkStart[k]; j < out.linkStart[k + 1]; ++j)
        {
            const std::uint32_t n = keyOf[out.neighbour[j]]; // a link made one way only has none
            if (n == NO_ENTRY)
                continue;
            for (std::uint32_t r = out.linkStart[n]; r < out.linkStart[n + 1]; ++r)
                if (out.neighbour[r] == q)
                    out.reverse[j] = r;
        }
    }
}

// The water step of every ship in turn, as ship::update does it on the
// objects.
void stepArrays::moveWater(world& w, double dt)
{
    if (waterBuiltFor != w.structureVersion || linksBuiltFor != waterLinkChanges())
        rebuildWater(w);
    water.resize(points.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < w.ships.rawSize(); ++i)
        if (ship* s = w.ships.raw(i))
            stepShipWater(w, *s, ships[next++], dt);
}

void stepArrays::stepShipWater(world& w, ship& s, shipWater& links, double dt)
{
    s.admitWater(dt);
    if (links.linked.empty())
        return;

    // How steeply each link runs down: it only depends on the positions,
    // which the water step leaves alone. The way back of a link has exactly
    // the opposite slope, so each link is measured once.
    const vec2 down = w.gravity.normalise();
    for (std::size_t k = 0; k < links.linked.size(); ++k)
    {
        const std::uint32_t q = links.linked[k];
        for (std::uint32_t j = links.linkStart[k]; j < links.linkStart[k + 1]; ++j)
        {
            const std::uint32_t n = links.neighbour[j];
            const std::uint32_t back = links.reverse[j];
            if (back != NO_ENTRY && n < q)
                continue; // measured from the other end
            const float c = (positions[n] - positions[q]).normalise().dot(down);
            links.downhillSlope[j] = c > 0 ? c : NOT_DOWNHILL;
            if (back != NO_ENTRY)
                links.downhillSlope[back] = -c > 0 ? -c : NOT_DOWNHILL;
        }
    }

    for (std::size_t i = 0; i < points.size(); ++i)
        water[i] = points[i]->water;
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

    for (std::size_t i = 0; i < points.size(); ++i)
        points[i]->water = water[i];
}
