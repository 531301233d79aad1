#include "sim/stepArrays.h"

#include "sim/material.h"
#include "sim/physics.h"
#include "sim/world.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace
{
using namespace physics;
constexpr std::size_t REBUILD_FRACTION = 8; // rebuild once 1/8 of the schedule is switched off

using clock = std::chrono::steady_clock;

#if defined(__x86_64__)
bool vectorSweeps = __builtin_cpu_supports("avx2");
#endif

double millisecondsSince(clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(clock::now() - start).count();
}
} // namespace

void allowVectorSweeps(bool allow)
{
#if defined(__x86_64__)
    vectorSweeps = allow && __builtin_cpu_supports("avx2");
#else
    (void)allow;
#endif
}

void stepArrays::step(world& w, double dt)
{
    auto start = clock::now();
    w.time += dt;
    if (builtFor != w.structureVersion || switchedOff * REBUILD_FRACTION > endA.size())
        rebuild(w);
    movePoints(w, dt);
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
    springs.assign(w.springs.begin(), w.springs.end());
    const std::size_t n = points.size();
    // One extra position stays at the origin: switched-off springs join it
    // to itself, and a spring whose ends coincide is never corrected.
    positions.assign(n + 1, vec2());

    // Levels: one more than the latest level at either end so far.
    std::vector<std::uint32_t> latest(n, 0);
    std::vector<std::uint32_t> level(springs.size());
    std::vector<std::size_t> perLevel(1, 0);
    for (std::size_t k = 0; k < springs.size(); ++k)
    {
        const std::uint32_t a = springs[k]->a->slot;
        const std::uint32_t b = springs[k]->b->slot;
        const std::uint32_t l = std::max(latest[a], latest[b]) + 1;
        latest[a] = latest[b] = level[k] = l;
        if (perLevel.size() <= l)
            perLevel.resize(l + 1, 0);
        ++perLevel[l];
    }
    std::vector<std::size_t> next(perLevel.size(), 0);
    for (std::size_t l = 1; l < perLevel.size(); ++l)
        next[l] = next[l - 1] + perLevel[l - 1];

    levelStart.assign(next.begin() + 1, next.end());
    levelStart.push_back(springs.size());

    const std::size_t m = springs.size();
    endA.resize(m);
    endB.resize(m);
    shareA.resize(m);
    shareB.resize(m);
    restLength.resize(m);
    scheduleIndex.resize(m);
    for (std::size_t k = 0; k < m; ++k)
    {
        spring* s = springs[k];
        const float ma = s->a->mat->mass;
        const float mb = s->b->mat->mass;
        const float t = static_cast<float>(SPRING_WEIGHT_FACTOR * mb + ma);
        const std::size_t i = next[level[k]]++;
        endA[i] = s->a->slot;
        endB[i] = s->b->slot;
        shareA[i] = mb / t;
        shareB[i] = ma / t;
        restLength[i] = s->restLength;
        scheduleIndex[k] = static_cast<std::uint32_t>(i);
    }
    switchedOff = 0;
    builtFor = w.structureVersion;
}

void stepArrays::movePoints(world& w, double dt)
{
    const float dragShare = static_cast<float>(1 - std::pow(WATER_DRAG_BASE, dt));
    (void)w;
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
                const __m256 length = _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy)));
                const __m256 coincident = _mm256_cmp_ps(length, zero, _CMP_EQ_OQ);

                // The error in double, as the rest length is, then rounded.
                const __m256d lengthLow = _mm256_cvtps_pd(_mm256_castps256_ps128(length));
                const __m256d lengthHigh = _mm256_cvtps_pd(_mm256_extractf128_ps(length, 1));
                const __m128 eLow = _mm256_cvtpd_ps(_mm256_sub_pd(_mm256_loadu_pd(restLength.data() + i), lengthLow));
                const __m128 eHigh =
                    _mm256_cvtpd_ps(_mm256_sub_pd(_mm256_loadu_pd(restLength.data() + i + 4), lengthHigh));
                const __m256 e = _mm256_set_m128(eHigh, eLow);

                const __m256 nx = _mm256_div_ps(_mm256_sub_ps(bx, ax), length);
                const __m256 ny = _mm256_div_ps(_mm256_sub_ps(by, ay), length);
                const __m256 ka = _mm256_mul_ps(_mm256_loadu_ps(shareA.data() + i), e);
                const __m256 kb = _mm256_mul_ps(_mm256_loadu_ps(shareB.data() + i), e);
                // Springs with coincident ends keep their ends where they are.
                const __m256 newAx = _mm256_blendv_ps(_mm256_sub_ps(ax, _mm256_mul_ps(nx, ka)), ax, coincident);
                const __m256 newAy = _mm256_blendv_ps(_mm256_sub_ps(ay, _mm256_mul_ps(ny, ka)), ay, coincident);
                const __m256 newBx = _mm256_blendv_ps(_mm256_add_ps(bx, _mm256_mul_ps(nx, kb)), bx, coincident);
                const __m256 newBy = _mm256_blendv_ps(_mm256_add_ps(by, _mm256_mul_ps(ny, kb)), by, coincident);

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
    for (std::size_t k = 0; k < springs.size(); ++k)
    {
        spring* s = springs[k];
        if (s && s->isOverstretched())
        {
            delete s;
            springs[k] = nullptr;
            endA[scheduleIndex[k]] = offPoint;
            endB[scheduleIndex[k]] = offPoint;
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

// The water step of every ship in turn, as ship::update does it on the
// objects. The links are read afresh, and the downhill share of each link is
// worked out once, since the water step moves no point.
void stepArrays::moveWater(world& w, double dt)
{
    const vec2 down = w.gravity.normalise();
    water.resize(points.size());
    for (std::size_t shipIndex = 0; shipIndex < w.ships.rawSize(); ++shipIndex)
    {
        ship* s = w.ships.raw(shipIndex);
        if (!s)
            continue;
        s->admitWater(dt);

        linkedPoints.clear();
        linkStart.clear();
        neighbours.clear();
        downhillStart.clear();
        downhill.clear();
        downhillAmount.clear();
        for (auto& [q, links] : s->waterLinks)
        {
            linkedPoints.push_back(q->slot);
            linkStart.push_back(static_cast<std::uint32_t>(neighbours.size()));
            downhillStart.push_back(static_cast<std::uint32_t>(downhill.size()));
            for (point* n : links)
            {
                if (n == q) // a point linked to itself exchanges nothing
                    continue;
                neighbours.push_back(n->slot);
                const float c = (n->position - q->position).normalise().dot(down);
                if (c > 0)
                {
                    downhill.push_back(n->slot);
                    downhillAmount.push_back(DOWNHILL_RATE * c * dt);
                }
            }
        }
        if (linkedPoints.empty())
            continue;
        linkStart.push_back(static_cast<std::uint32_t>(neighbours.size()));
        downhillStart.push_back(static_cast<std::uint32_t>(downhill.size()));

        for (std::size_t i = 0; i < points.size(); ++i)
            water[i] = points[i]->water;
        double* const h = water.data();
        const std::size_t keys = linkedPoints.size();

        auto flowDown = [&] {
            for (std::size_t i = 0; i < keys; ++i)
            {
                const std::uint32_t q = linkedPoints[i];
                double held = h[q];
                for (std::uint32_t j = downhillStart[i]; j < downhillStart[i + 1]; ++j)
                {
                    const double amount = std::min(downhillAmount[j], held);
                    held -= amount;
                    h[downhill[j]] += amount;
                }
                h[q] = held;
            }
        };
        auto level = [&] {
            for (std::size_t i = 0; i < keys; ++i)
            {
                const std::uint32_t q = linkedPoints[i];
                double held = h[q];
                if (held < SHARING_THRESHOLD)
                    continue;
                for (std::uint32_t j = linkStart[i]; j < linkStart[i + 1]; ++j)
                {
                    const double f = (h[neighbours[j]] - held) * SHARING_RATE * dt;
                    held += f;
                    h[neighbours[j]] -= f;
                }
                h[q] = held;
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
}
