#include "sim/material.h"
#include "sim/physics.h"
#include "sim/stepArrays.h"
#include "sim/world.h"

#include <array>
#include <cmath>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace
{
using namespace physics;
constexpr std::size_t MOST_KINDS = 65536; // as many as a two-byte number names
// Below this, a thread's part of a round of spring levels is not worth a
// meeting of the threads.
constexpr std::size_t LEAST_SPRINGS_PER_THREAD = 256;
} // namespace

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
    // A spring that was here at the last rebuild keeps its level, unless
    // springs have been added, when the levels are worked out afresh.
    const std::vector<std::uint32_t> oldLevels = springLevels.visitLevels();
    const bool afresh = oldLevels.empty() || m > oldLevels.size();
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
        planner.add(e, afresh || s->stepIndex >= oldLevels.size() ? 0 : oldLevels[s->stepIndex]);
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
    planner.plan(order, springLevels, SPRING_PASSES, afresh);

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

// The sweeps, round by round of levels (sim/stepSchedule.h).
void stepArrays::sweepSprings(int thread)
{
    runPasses(springLevels, SPRING_PASSES, leastShare(LEAST_SPRINGS_PER_THREAD), *team, thread,
              [this](int, std::size_t from, std::size_t to) { correctSprings(from, to); });
}

void stepArrays::correctSprings(std::size_t from, std::size_t to)
{
#if defined(__x86_64__)
    if (vectorSweeps)
    {
        correctSpringsAvx2(from, to);
        return;
    }
#endif
    correctSpringsScalar(from, to);
}

// The correction of spring::update, on the position array: the length and
// direction are taken before either end moves, and each end moves by its
// share of the error along the spring.
void stepArrays::correctSpringsScalar(std::size_t from, std::size_t to)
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
        const springKind& k = kindAt(i);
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
// The same correction, eight springs of one level at a time (from, to lie
// within one level): they share no point, so all sixteen ends are loaded, corrected and stored together.
// Every operation is the scalar one lane by lane (square root and division round the same way), so the
// results are identical.
static_assert(sizeof(vec2) == 2 * sizeof(float), "positions are read as pairs of floats");

__attribute__((target("avx2"))) void stepArrays::correctSpringsAvx2(std::size_t from, std::size_t to)
{
    float* const base = reinterpret_cast<float*>(positions.data());
    const __m256 zero = _mm256_setzero_ps();
    const __m256i laneNumbers = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256d allLanes = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    std::size_t i = from;
    for (; i + 8 <= to; i += 8)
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
        // The kinds of the eight: shares and rest lengths.
        __m256i at;
        const float* kindBase;
        if (byKind)
        {
            at = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(kindOf.data() + i)));
            kindBase = reinterpret_cast<const float*>(kinds.data());
        }
        else
        {
            at = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(i)), laneNumbers);
            kindBase = reinterpret_cast<const float*>(ownKind.data());
        }
        at = _mm256_add_epi32(_mm256_slli_epi32(at, 2), _mm256_slli_epi32(at, 1)); // six floats a kind
        const __m256 sa = _mm256_i32gather_ps(kindBase, at, 4);
        const __m256 sb = _mm256_i32gather_ps(kindBase + 1, at, 4);
        const double* const restBase = reinterpret_cast<const double*>(kindBase + 2);
        const __m256d restLow =
            _mm256_mask_i32gather_pd(_mm256_setzero_pd(), restBase, _mm256_castsi256_si128(at), allLanes, 4);
        const __m256d restHigh = _mm256_mask_i32gather_pd(_mm256_setzero_pd(), restBase,
                                                          _mm256_extracti128_si256(at, 1), allLanes, 4);
        const __m128 eLow = _mm256_cvtpd_ps(_mm256_sub_pd(restLow, lengthLow));
        const __m128 eHigh = _mm256_cvtpd_ps(_mm256_sub_pd(restHigh, lengthHigh));
        const __m256 e = _mm256_set_m128(eHigh, eLow);

        const __m256 nx = _mm256_div_ps(_mm256_sub_ps(bx, ax), length);
        const __m256 ny = _mm256_div_ps(_mm256_sub_ps(by, ay), length);
        const __m256 ka = _mm256_mul_ps(sa, e);
        const __m256 kb = _mm256_mul_ps(sb, e);
        const __m256 newAx = _mm256_sub_ps(ax, _mm256_mul_ps(nx, ka));
        const __m256 newAy = _mm256_sub_ps(ay, _mm256_mul_ps(ny, ka));
        const __m256 newBx = _mm256_add_ps(bx, _mm256_mul_ps(nx, kb));
        const __m256 newBy = _mm256_add_ps(by, _mm256_mul_ps(ny, kb));

        alignas(32) float out[4][8];
        _mm256_store_ps(out[0], newAx);
        _mm256_store_ps(out[1], newAy);
        _mm256_store_ps(out[2], newBx);
        _mm256_store_ps(out[3], newBy);
        // Springs with coincident ends leave their ends alone; they
        // are not even stored back, since every switched-off entry
        // joins the spare position to itself and another thread may
        // be reading it.
        const int moved = ~_mm256_movemask_ps(coincident) & 0xFF;
        vec2* const pos = positions.data();
        for (int lane = 0; lane < 8; ++lane)
            if (moved & (1 << lane))
            {
                pos[endA[i + lane]] = vec2(out[0][lane], out[1][lane]);
                pos[endB[i + lane]] = vec2(out[2][lane], out[3][lane]);
            }
    }
    correctSpringsScalar(i, to);
}
#endif
