#include "sim/engine/stepArrays.h"
#include "sim/material.h"
#include "sim/physics.h"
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
constexpr std::uint32_t NO_PLACE = ~std::uint32_t(0);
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

    // Each point's place in the step's arrays: the order in which the sweeps
    // first reach the points, then the points without springs. A cache line
    // of positions then holds points the sweeps reach together, which keeps
    // each line on one thread for most of a step.
    placeOf.assign(n, NO_PLACE);
    slotAt.resize(n);
    std::uint32_t placed = 0;
    auto place = [&](std::uint32_t slot)
    {
        if (placeOf[slot] == NO_PLACE)
        {
            placeOf[slot] = placed;
            slotAt[placed++] = slot;
        }
        return placeOf[slot];
    };
    endA.resize(m);
    endB.resize(m);
    for (std::size_t i = 0; i < m; ++i)
    {
        endA[i] = place(ends[2 * order[i]]);
        endB[i] = place(ends[2 * order[i] + 1]);
    }
    for (std::uint32_t slot = 0; slot < n; ++slot)
        place(slot);
    // The water links name points by place too.
    waterBuiltFor = ~std::uint64_t(0);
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
    piecesFound = false;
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

// The sweeps, round by round of levels (sim/engine/stepSchedule.h).
void stepArrays::sweepSprings(int sweeps, int thread)
{
    runPasses(springLevels, sweeps, leastShare(LEAST_SPRINGS_PER_THREAD), *team, thread,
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
// within one level): they share no point, so all sixteen ends are loaded,
// corrected and stored together. Every operation is the scalar one lane by
// lane (square root and division round the same way), so the results are
// identical.
//
// A position is a pair of floats, loaded and stored as one 64-bit value. The
// pairs of springs 0-3 and of springs 4-7 come apart into x's and y's with
// one shuffle each, which leaves the lanes in the order 0 1 4 5 2 3 6 7; the
// shares of the springs' kinds, a pair of floats too, come apart the same
// way, and the rest lengths are loaded in that order; one unpack then puts
// the corrected pairs back together for springs 0-3 and 4-7.
static_assert(sizeof(vec2) == 2 * sizeof(float), "a position is read as a pair of floats");

namespace
{
// Four 64-bit values, loaded one by one: on the processor measured (an AMD
// EPYC), a quarter faster over the whole sweep than a gather.
__attribute__((target("avx2"))) inline __m256d loadFour(const double* p0, const double* p1, const double* p2,
                                                        const double* p3)
{
    const __m128d low = _mm_loadh_pd(_mm_load_sd(p0), p1);
    const __m128d high = _mm_loadh_pd(_mm_load_sd(p2), p3);
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(low), high, 1);
}

// The positions base[index[0..3]].
__attribute__((target("avx2"))) inline __m256 loadPairs(const double* base, const std::uint32_t* index)
{
    return _mm256_castpd_ps(loadFour(base + index[0], base + index[1], base + index[2], base + index[3]));
}

// The lane each of eight springs runs in.
constexpr int LANE_OF_SPRING[8] = {0, 1, 4, 5, 2, 3, 6, 7};

// Corrects the eight springs with ends ea[0..7] and eb[0..7] and kinds
// kind[0..7] (each three doubles: the shares as a pair of floats, the rest
// length and the strength).
__attribute__((target("avx2"))) inline void correctEight(const double* pairs, const std::uint32_t* ea,
                                                         const std::uint32_t* eb, const double* const* kind)
{
    const __m256 pa03 = loadPairs(pairs, ea);
    const __m256 pa47 = loadPairs(pairs, ea + 4);
    const __m256 pb03 = loadPairs(pairs, eb);
    const __m256 pb47 = loadPairs(pairs, eb + 4);
    const __m256 ax = _mm256_shuffle_ps(pa03, pa47, _MM_SHUFFLE(2, 0, 2, 0));
    const __m256 ay = _mm256_shuffle_ps(pa03, pa47, _MM_SHUFFLE(3, 1, 3, 1));
    const __m256 bx = _mm256_shuffle_ps(pb03, pb47, _MM_SHUFFLE(2, 0, 2, 0));
    const __m256 by = _mm256_shuffle_ps(pb03, pb47, _MM_SHUFFLE(3, 1, 3, 1));

    const __m256 dx = _mm256_sub_ps(ax, bx);
    const __m256 dy = _mm256_sub_ps(ay, by);
    const __m256 length = _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy)));
    const __m256 coincident = _mm256_cmp_ps(length, _mm256_setzero_ps(), _CMP_EQ_OQ);

    // The kinds' shares, and their rest lengths for the error in double, as
    // the rest length is, then rounded; the low half of the lanes holds
    // springs 0 1 4 5, the high half 2 3 6 7.
    const __m256 k03 = _mm256_castpd_ps(loadFour(kind[0], kind[1], kind[2], kind[3]));
    const __m256 k47 = _mm256_castpd_ps(loadFour(kind[4], kind[5], kind[6], kind[7]));
    const __m256 sa = _mm256_shuffle_ps(k03, k47, _MM_SHUFFLE(2, 0, 2, 0));
    const __m256 sb = _mm256_shuffle_ps(k03, k47, _MM_SHUFFLE(3, 1, 3, 1));
    const __m256d restLow = loadFour(kind[0] + 1, kind[1] + 1, kind[4] + 1, kind[5] + 1);
    const __m256d restHigh = loadFour(kind[2] + 1, kind[3] + 1, kind[6] + 1, kind[7] + 1);
    const __m256d lengthLow = _mm256_cvtps_pd(_mm256_castps256_ps128(length));
    const __m256d lengthHigh = _mm256_cvtps_pd(_mm256_extractf128_ps(length, 1));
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
    // The corrected pairs, springs 0 1 | 2 3 and 4 5 | 6 7. Springs with
    // coincident ends leave their ends alone; they are not even stored back,
    // since every switched-off entry joins the spare position to itself and
    // another thread may be reading it.
    const __m256 a03 = _mm256_unpacklo_ps(newAx, newAy);
    const __m256 a47 = _mm256_unpackhi_ps(newAx, newAy);
    const __m256 b03 = _mm256_unpacklo_ps(newBx, newBy);
    const __m256 b47 = _mm256_unpackhi_ps(newBx, newBy);
    const __m128 corrected[4][2] = {
        {_mm256_castps256_ps128(a03), _mm256_castps256_ps128(b03)},     // springs 0, 1
        {_mm256_extractf128_ps(a03, 1), _mm256_extractf128_ps(b03, 1)}, // 2, 3
        {_mm256_castps256_ps128(a47), _mm256_castps256_ps128(b47)},     // 4, 5
        {_mm256_extractf128_ps(a47, 1), _mm256_extractf128_ps(b47, 1)}, // 6, 7
    };
    __m64* const pos = reinterpret_cast<__m64*>(const_cast<double*>(pairs));
    const int still = _mm256_movemask_ps(coincident); // by lane
    for (int two = 0; two < 4; ++two)
    {
        if (!(still >> LANE_OF_SPRING[2 * two] & 1))
        {
            _mm_storel_pi(pos + ea[2 * two], corrected[two][0]);
            _mm_storel_pi(pos + eb[2 * two], corrected[two][1]);
        }
        if (!(still >> LANE_OF_SPRING[2 * two + 1] & 1))
        {
            _mm_storeh_pi(pos + ea[2 * two + 1], corrected[two][0]);
            _mm_storeh_pi(pos + eb[2 * two + 1], corrected[two][1]);
        }
    }
}
} // namespace

// Eight at a time; the last few of a level too, made up to eight with
// springs that join the spare position to itself, which nothing corrects.
__attribute__((target("avx2"))) void stepArrays::correctSpringsAvx2(std::size_t from, std::size_t to)
{
    const double* const pairs = reinterpret_cast<const double*>(positions.data());
    const double* const kindPairs = reinterpret_cast<const double*>(byKind ? kinds.data() : ownKind.data());
    // The kind of spring j, three doubles.
    auto kindOfEntry = [&](std::size_t j) { return kindPairs + 3 * (byKind ? kindOf[j] : j); };
    const double* kind[8];
    std::size_t i = from;
    for (; i + 8 <= to; i += 8)
    {
        for (std::size_t k = 0; k < 8; ++k)
            kind[k] = kindOfEntry(i + k);
        correctEight(pairs, endA.data() + i, endB.data() + i, kind);
    }
    if (i == to)
        return;
    const std::uint32_t spare = static_cast<std::uint32_t>(pointCount());
    std::uint32_t a[8];
    std::uint32_t b[8];
    for (std::size_t k = 0; k < 8; ++k)
    {
        const bool real = i + k < to;
        a[k] = real ? endA[i + k] : spare;
        b[k] = real ? endB[i + k] : spare;
        kind[k] = kindOfEntry(real ? i + k : i);
    }
    correctEight(pairs, a, b, kind);
}
#endif
