#pragma once
// The constants of the step, shared by the object-by-object operations and
// the array-based step that must compute exactly the same.

#include "sim/vec.h"

#include <algorithm>
#include <cmath>

namespace physics
{
// Springs and points.
constexpr int SPRING_PASSES = 15;            // sweeps over all springs per step
constexpr double SPRING_WEIGHT_FACTOR = 0.8; // scales end b's mass in a correction
constexpr double WATER_DRAG_BASE = 0.6;      // under water a point keeps 0.6^dt of its motion

// Rigidity, 0 to MOST_RIGIDITY: stiffer, calmer structures. Each level
// takes another hundredth per tick of every point's motion against the rigid
// motion of its piece (sim/calming.h), and every second level adds a spring
// sweep; 0 adds nothing. The calming is what holds a big plainly painted
// ship: a tall block of cargo plated in steel folds up at 15, 30 or 60
// sweeps alike, and holds once a twentieth a tick is taken. The sweeps only
// stiffen: five more take about a sixth off the bend of a ship at rest, for
// about a fifth more time a step.
constexpr int MOST_RIGIDITY = 10;
constexpr double CALMING_PER_LEVEL = 0.01; // share per tick of CALMING_TICK
constexpr double CALMING_TICK = 0.02;      // seconds
constexpr int LEVELS_PER_SWEEP = 2;

inline int clampedRigidity(int rigidity) { return std::clamp(rigidity, 0, MOST_RIGIDITY); }

inline int springSweeps(int rigidity) { return SPRING_PASSES + clampedRigidity(rigidity) / LEVELS_PER_SWEEP; }

// The share of its motion against its piece's rigid motion that a point
// loses in a step of dt: compounded from the share per tick, so that the
// calming per second does not depend on how time is cut into steps.
inline float calmingShare(int rigidity, double dt)
{
    const double perTick = CALMING_PER_LEVEL * clampedRigidity(rigidity);
    if (perTick == 0)
        return 0;
    return static_cast<float>(1 - std::pow(1 - perTick, dt / CALMING_TICK));
}

// Water inside ships.
constexpr double INFLOW_STOP = 1.5;     // a leaking point stops taking in water here
constexpr double DOWNHILL_RATE = 0.5;   // per second and link, for a link straight down
constexpr double SHARING_THRESHOLD = 1; // only a point this full shares
constexpr double SHARING_RATE = 8;      // fraction of the difference per second
constexpr int DOWNHILL_ROUNDS = 4;      // rounds of (downhill flow, sharing)
constexpr int EXTRA_SHARING_ROUNDS = 4; // sharing passes after those
constexpr double PRESSURE_FACTOR = 0.1; // sea pressure per unit of gravity and depth

// Sea pressure at height y: none above the still surface at y = 0.
inline double seaPressure(vec2 gravity, float y)
{
    return PRESSURE_FACTOR * gravity.length() * std::max(-y, 0.0f);
}

// A leaking point under the surface takes in water until it holds the
// pressure at its depth; the gap closes at waterPressure per second. Returns
// the water it holds after dt.
inline double afterInflow(double water, double pressure, double waterPressure, double dt)
{
    return water + dt * waterPressure * (pressure - water);
}

// The parts of a spring's length error that its ends a and b move by, from
// their masses: each takes the other's mass over 0.8 m_b + m_a, so the two
// add up to a little more than the whole error.
struct endShares
{
    float a;
    float b;
};
inline endShares springShares(float ma, float mb)
{
    const float t = static_cast<float>(SPRING_WEIGHT_FACTOR * mb + ma);
    return {mb / t, ma / t};
}

// A spring breaks when stretched beyond limit (1 + material strength x world
// strength) times its rest length; d runs between its ends. A spring of rest
// length 0 has no ratio: it breaks as soon as its ends are apart at all.
inline bool overstretched(vec2 d, double restLength, double limit)
{
    const float squared = d.dot(d);
    // Well inside the limit the square root cannot change the answer: a
    // millionth of margin covers the rounding of the root and the division.
    const double safe = restLength * limit * (1 - 1e-6);
    if (safe > 0 && squared < safe * safe)
        return false;
    const float length = std::sqrt(squared);
    if (restLength == 0)
        return length > 0;
    return length / restLength > limit;
}
} // namespace physics
