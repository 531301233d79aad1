// Rigidity's calming: each point's motion drawn toward the rigid motion of
// its piece, which must leave every piece's own momentum and angular
// momentum as they were and must not tie separate pieces together.

#include "sim/calming.h"

#include "sim/material.h"
#include "sim/physics.h"
#include "sim/world.h"
#include "tests/support/textShip.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
constexpr double DT = 0.02;

TEST(calmingTest, numbersPiecesByTheirFirstPoints)
{
    struct pieceCase
    {
        const char* what;
        std::size_t points;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> springs;
        std::vector<std::uint32_t> piece;
        std::vector<std::uint32_t> first;
    };
    const pieceCase cases[] = {
        {"no points", 0, {}, {}, {}},
        {"no springs: every point alone", 3, {}, {0, 1, 2}, {0, 1, 2}},
        {"a chain, joined from its far end", 4, {{3, 2}, {2, 1}, {1, 0}}, {0, 0, 0, 0}, {0}},
        // 0-3 and 1-4 interleaved with 2 alone; the pieces keep the order
        // of their first points whatever order the springs come in
        {"interleaved", 5, {{4, 1}, {3, 0}}, {0, 1, 2, 0, 1}, {0, 1, 2}},
        // two trees joined last through their latest points
        {"trees joined late", 6, {{0, 2}, {1, 3}, {4, 5}, {2, 5}, {3, 4}}, {0, 0, 0, 0, 0, 0}, {0}},
        {"a spring from a point to itself", 2, {{1, 1}}, {0, 1}, {0, 1}},
    };
    for (const pieceCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::uint32_t> piece = {7, 7}; // whatever was there is replaced
        std::vector<std::uint32_t> first = {9};
        numberPieces(
            c.points,
            [&](auto join)
            {
                for (auto [a, b] : c.springs)
                    join(a, b);
            },
            piece, first);
        EXPECT_EQ(piece, c.piece);
        EXPECT_EQ(first, c.first);
    }
}

// A point's motion in the step, as a Verlet step keeps it.
vec2 motionOf(const point* p) { return p->position - p->previousPosition; }

// The momentum and angular momentum (about the origin) of a set of points,
// and the energy of their motion against the best rigid motion of the set.
struct movement
{
    double px = 0, py = 0, turning = 0;
};
movement movementOf(const std::vector<point*>& points)
{
    movement m;
    for (const point* p : points)
    {
        const vec2 v = motionOf(p);
        const double mass = p->mat->mass;
        m.px += mass * v.x;
        m.py += mass * v.y;
        m.turning +=
            mass * (static_cast<double>(p->position.x) * v.y - static_cast<double>(p->position.y) * v.x);
    }
    return m;
}

// Sets each point's motion to a turn about (cx, cy) and a drift, plus a
// ringing of its own that differs from point to point.
void setMotion(const std::vector<point*>& points, vec2 drift, double turn, float cx, float cy, float ringing)
{
    int i = 0;
    for (point* p : points)
    {
        const float dx = p->position.x - cx;
        const float dy = p->position.y - cy;
        const float wobbleX = ringing * static_cast<float>((i * 7919) % 13 - 6) / 6;
        const float wobbleY = ringing * static_cast<float>((i * 104729) % 11 - 5) / 5;
        const vec2 v(drift.x - static_cast<float>(turn) * dy + wobbleX,
                     drift.y + static_cast<float>(turn) * dx + wobbleY);
        p->previousPosition = p->position - v;
        ++i;
    }
}

// The energy of the points' motion against the rigid motion that carries
// their momentum and angular momentum, worked out here on its own.
double ringingOf(const std::vector<point*>& points)
{
    double mass = 0, cx = 0, cy = 0, vx = 0, vy = 0;
    for (const point* p : points)
    {
        const double m = p->mat->mass;
        mass += m;
        cx += m * p->position.x;
        cy += m * p->position.y;
        vx += m * motionOf(p).x;
        vy += m * motionOf(p).y;
    }
    cx /= mass;
    cy /= mass;
    vx /= mass;
    vy /= mass;
    double turning = 0, inertia = 0;
    for (const point* p : points)
    {
        const double m = p->mat->mass;
        const double rx = p->position.x - cx, ry = p->position.y - cy;
        turning += m * (rx * (motionOf(p).y - vy) - ry * (motionOf(p).x - vx));
        inertia += m * (rx * rx + ry * ry);
    }
    const double turn = turning / inertia;
    double energy = 0;
    for (const point* p : points)
    {
        const double rx = p->position.x - cx, ry = p->position.y - cy;
        const double ex = motionOf(p).x - (vx - turn * ry);
        const double ey = motionOf(p).y - (vy + turn * rx);
        energy += p->mat->mass * (ex * ex + ey * ey);
    }
    return energy;
}

// One ship of two blocks apart from each other, of two materials, moving
// and turning differently; its pieces are calmed once. Each keeps its own
// momentum and angular momentum, and its own rigid motion, while the ringing
// on top of it loses the share.
TEST(calmingTest, eachPieceKeepsItsMotionAsAWhole)
{
    material light;
    material heavy;
    heavy.mass = 3;
    world w(vec2(0, -9.8f), 4, 0.01);
    w.rigidity = physics::MOST_RIGIDITY;
    // clang-format off
    buildTextShip(&w,
                  {"llll....hhhhhh",
                   "lhhl....hhllhh",
                   "llll....hhhhhh"},
                  {{'l', &light}, {'h', &heavy}});
    // clang-format on
    std::vector<point*> left, right;
    for (point* p : w.points)
        (p->position.x < 0 ? left : right).push_back(p);
    ASSERT_EQ(left.size(), 12u);
    ASSERT_EQ(right.size(), 18u);
    struct pieceMotion
    {
        std::vector<point*>* points;
        vec2 drift;
        double turn;
        float cx, cy;
    };
    const pieceMotion pieces[] = {{&left, vec2(0.3f, -0.1f), 0.02, -5.5f, 1},
                                  {&right, vec2(-0.2f, 0.4f), -0.05, 3.5f, 1}};
    std::vector<movement> before;
    std::vector<double> ringingBefore;
    for (const pieceMotion& m : pieces)
    {
        setMotion(*m.points, m.drift, m.turn, m.cx, m.cy, 0.01f);
        before.push_back(movementOf(*m.points));
        ringingBefore.push_back(ringingOf(*m.points));
    }
    w.calmPieces(DT);
    const double share = physics::calmingShare(w.rigidity, DT);
    ASSERT_GT(share, 0);
    for (std::size_t k = 0; k < 2; ++k)
    {
        SCOPED_TRACE(k == 0 ? "light block" : "heavy block");
        const movement after = movementOf(*pieces[k].points);
        EXPECT_NEAR(after.px, before[k].px, 1e-5);
        EXPECT_NEAR(after.py, before[k].py, 1e-5);
        EXPECT_NEAR(after.turning, before[k].turning, 1e-4);
        // The ringing keeps 1 - share of its size, the square of that of
        // its energy.
        EXPECT_GT(ringingBefore[k], 0);
        EXPECT_NEAR(ringingOf(*pieces[k].points) / ringingBefore[k], (1 - share) * (1 - share), 1e-3);
    }
}

// Let fall through the air, a spinning block falls and turns just as fast at
// the highest Rigidity as at 0, since the calming takes nothing from its
// motion as a whole; dropped without spin and with its springs set ringing,
// it rings far less.
TEST(calmingTest, aFallingShipFallsAndTurnsAsFastButRingsLess)
{
    material timber;
    struct fallFigures
    {
        double drop;    // of the centre of mass
        double turned;  // radians, the bottom edge
        double ringing; // energy of the motion against the rigid motion, at the end
    };
    auto fall = [&](int rigidity, double spin)
    {
        world w(vec2(0, -9.8f), 4, 0.01);
        w.rigidity = rigidity;
        buildBlock(&w, 24, 6, &timber);
        std::vector<point*> all(w.points.begin(), w.points.end());
        for (point* p : all)
            p->position.y += 60; // well above the sea
        // Spinning about the middle (radians a second), and every point
        // pushed off its place a little, so that the springs ring.
        setMotion(all, vec2(0, 0), spin * DT, -0.5f, 62.5f, 0);
        int i = 0;
        for (point* p : all)
            p->position.x += 0.05f * static_cast<float>((i++ * 7919) % 13 - 6) / 6;
        point* bottomLeft = all.front();
        point* bottomRight = nullptr;
        for (point* p : all)
            if (p->position.y < 60.5f && p->position.x > bottomLeft->position.x + 20)
                bottomRight = p;
        auto centre = [&]
        {
            double y = 0;
            for (point* p : all)
                y += p->position.y;
            return y / static_cast<double>(all.size());
        };
        auto heading = [&]
        {
            const vec2 d = bottomRight->position - bottomLeft->position;
            return std::atan2(static_cast<double>(d.y), static_cast<double>(d.x));
        };
        const double startHeight = centre();
        const double startHeading = heading();
        for (int step = 0; step < 50; ++step)
            w.update(DT);
        return fallFigures{startHeight - centre(), heading() - startHeading, ringingOf(all)};
    };
    const fallFigures free = fall(0, 1);
    const fallFigures calm = fall(physics::MOST_RIGIDITY, 1);
    // Fifty steps of free fall from rest: 1 + 2 + ... + 50 times g dt^2.
    EXPECT_NEAR(free.drop, 1275 * 9.8 * DT * DT, 0.05);
    EXPECT_NEAR(calm.drop, free.drop, 0.01 * free.drop);
    EXPECT_NEAR(free.turned, 1, 0.1);
    EXPECT_NEAR(calm.turned, free.turned, 0.02 * free.turned);
    EXPECT_LT(fall(physics::MOST_RIGIDITY, 0).ringing, fall(0, 0).ringing / 10);
}

// A point gone to no number has no motion to share: its piece is left as it
// is, and its neighbours keep finite positions, while other pieces calm.
TEST(calmingTest, aPieceWithAPointGoneWrongIsLeftAlone)
{
    material timber;
    world w(vec2(0, -9.8f), 4, 0.01);
    w.rigidity = physics::MOST_RIGIDITY;
    buildTextShip(&w, {"###..###", "###..###"}, {{'#', &timber}});
    std::vector<point*> all(w.points.begin(), w.points.end());
    setMotion(all, vec2(0.1f, 0), 0.01, 0, 1, 0.02f);
    all.front()->position.x = std::nanf("");
    std::vector<vec2> starts;
    for (point* p : all)
        starts.push_back(p->previousPosition);
    w.calmPieces(DT);
    for (std::size_t i = 0; i < all.size(); ++i)
    {
        SCOPED_TRACE(testing::Message() << "point " << i << " at x " << starts[i].x);
        const bool sameStart = std::memcmp(&starts[i], &all[i]->previousPosition, sizeof(vec2)) == 0;
        EXPECT_EQ(sameStart, starts[i].x < 0); // the left piece holds the lost point
        EXPECT_TRUE(std::isfinite(all[i]->previousPosition.x) && std::isfinite(all[i]->previousPosition.y));
    }
}

// Rigidity 0 is the step without calming: the calming leaves every bit
// alone, and the sweeps are the usual fifteen.
TEST(calmingTest, rigidityZeroAddsNothing)
{
    material timber;
    world w(vec2(0, -9.8f), 4, 0.01);
    buildBlock(&w, 5, 3, &timber);
    std::vector<point*> all(w.points.begin(), w.points.end());
    setMotion(all, vec2(0.1f, 0.2f), 0.03, 0, 1, 0.02f);
    std::vector<vec2> starts;
    for (point* p : all)
        starts.push_back(p->previousPosition);
    w.calmPieces(DT);
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(std::memcmp(&starts[i], &all[i]->previousPosition, sizeof(vec2)), 0) << "point " << i;
    EXPECT_EQ(physics::springSweeps(0), physics::SPRING_PASSES);
    EXPECT_EQ(physics::calmingShare(0, DT), 0);
}

// Levels beyond the range are taken as its ends; more Rigidity never means
// fewer sweeps or less calming, and the calming per second is the same
// however the time is cut into steps.
TEST(calmingTest, levelsRiseAndKeepTheirRate)
{
    for (int r = 1; r <= physics::MOST_RIGIDITY; ++r)
    {
        SCOPED_TRACE(testing::Message() << "rigidity " << r);
        EXPECT_GE(physics::springSweeps(r), physics::springSweeps(r - 1));
        EXPECT_GT(physics::calmingShare(r, DT), physics::calmingShare(r - 1, DT));
        const double oneStep = 1 - physics::calmingShare(r, DT);
        const double halfStep = 1 - physics::calmingShare(r, DT / 2);
        EXPECT_NEAR(halfStep * halfStep, oneStep, 1e-6);
    }
    EXPECT_EQ(physics::springSweeps(-3), physics::springSweeps(0));
    EXPECT_EQ(physics::springSweeps(99), physics::springSweeps(physics::MOST_RIGIDITY));
    EXPECT_EQ(physics::calmingShare(-3, DT), 0);
    EXPECT_EQ(physics::calmingShare(99, DT), physics::calmingShare(physics::MOST_RIGIDITY, DT));
}
} // namespace
