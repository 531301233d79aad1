#include "sim/stepArrays.h"

#include "sim/material.h"
#include "sim/physics.h"
#include "sim/world.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace
{
using namespace physics;
constexpr std::size_t REBUILD_FRACTION = 8; // rebuild once 1/8 of the schedule is switched off

using clock = std::chrono::steady_clock;

double millisecondsSince(clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(clock::now() - start).count();
}
} // namespace

void stepArrays::step(world& w, double dt)
{
    auto start = clock::now();
    w.time += dt;
    if (builtFor != w.structureVersion || switchedOff * REBUILD_FRACTION > schedule.size())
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

    schedule.resize(springs.size());
    scheduleIndex.resize(springs.size());
    for (std::size_t k = 0; k < springs.size(); ++k)
    {
        spring* s = springs[k];
        const float ma = s->a->mat->mass;
        const float mb = s->b->mat->mass;
        const float t = static_cast<float>(SPRING_WEIGHT_FACTOR * mb + ma);
        const std::size_t i = next[level[k]]++;
        schedule[i] = {s->a->slot, s->b->slot, mb / t, ma / t, s->restLength};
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

// The correction of spring::update, on the position array: the length and
// direction are taken before either end moves, and each end moves by its
// share of the error along the spring.
void stepArrays::sweepSprings()
{
    vec2* const pos = positions.data();
    const scheduledSpring* const first = schedule.data();
    const scheduledSpring* const last = first + schedule.size();
    for (int pass = 0; pass < SPRING_PASSES; ++pass)
    {
        for (const scheduledSpring* s = first; s != last; ++s)
        {
            vec2 a = pos[s->a];
            vec2 b = pos[s->b];
            const float dx = a.x - b.x;
            const float dy = a.y - b.y;
            const float length = std::sqrt(dx * dx + dy * dy);
            if (length == 0)
                continue;
            const float e = static_cast<float>(s->restLength - length);
            const float nx = (b.x - a.x) / length;
            const float ny = (b.y - a.y) / length;
            const float ka = s->shareA * e;
            const float kb = s->shareB * e;
            a.x -= nx * ka;
            a.y -= ny * ka;
            b.x += nx * kb;
            b.y += ny * kb;
            pos[s->a] = a;
            pos[s->b] = b;
        }
    }
}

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
            schedule[scheduleIndex[k]].a = offPoint;
            schedule[scheduleIndex[k]].b = offPoint;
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
