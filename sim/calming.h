#pragma once
// The calming of structures that Rigidity adds to the step, in the pieces
// shared by the object-by-object operations and the array step, which must
// compute exactly the same.
//
// A piece is a set of points joined by springs, directly or through other
// points: a whole ship until it breaks, and each part of it after. Once the
// springs have been swept, every point's motion in the step (its position
// less its position at the start of the step) is drawn a share of the way
// toward the motion it would have if its piece moved as one rigid body: the
// motion of the piece's centre of mass plus its turn about that centre. What
// one point loses, the others gain, so a piece keeps its momentum and its
// angular momentum: it falls, floats, rolls and sinks as before, while the
// motion of its points against each other (ringing, sagging, a fold setting
// in) dies away. Nothing joins two pieces, so the parts of a broken ship go
// their own ways.
//
// A piece's sums run over its points in the world's order of points, in
// blocks of CALMING_BLOCK points: point after point within a block, then the
// blocks' sums one after another. Sums taken so are the same bits whichever
// thread takes which block.

#include "sim/vec.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <vector>

constexpr std::size_t CALMING_BLOCK = 256; // points, counted in the world's order

// A piece's mass-weighted sums, with offsets taken from a reference point
// of the piece (its first point), which keeps them small beside the
// distances from the origin.
struct motionSums
{
    double mass = 0;
    double offsetX = 0; // mass x offset
    double offsetY = 0;
    double motionX = 0; // mass x motion in the step: momentum times the step
    double motionY = 0;
    double turning = 0; // mass x (offset cross motion): angular momentum times the step
    double inertia = 0; // mass x squared offset: moment of inertia about the reference

    void addPoint(float m, vec2 position, vec2 start, vec2 reference)
    {
        const double w = m;
        const double rx = static_cast<double>(position.x) - reference.x;
        const double ry = static_cast<double>(position.y) - reference.y;
        const vec2 v = position - start; // in float, as the calming takes it below
        const double vx = v.x;
        const double vy = v.y;
        mass += w;
        offsetX += w * rx;
        offsetY += w * ry;
        motionX += w * vx;
        motionY += w * vy;
        turning += w * (rx * vy - ry * vx);
        inertia += w * (rx * rx + ry * ry);
    }

    void add(const motionSums& o)
    {
        mass += o.mass;
        offsetX += o.offsetX;
        offsetY += o.offsetY;
        motionX += o.motionX;
        motionY += o.motionY;
        turning += o.turning;
        inertia += o.inertia;
    }
};

// How a piece would move in the step as a rigid body.
struct rigidMotion
{
    double centreX = 0; // centre of mass, world units
    double centreY = 0;
    double motionX = 0; // the centre's motion in the step
    double motionY = 0;
    double turn = 0; // radians in the step, counter-clockwise
    bool calms = true;
};

// The rigid motion that carries a piece's momentum and angular momentum.
// A piece of one point, or of points in one spot, has no moment of inertia
// to turn with: it only moves. A piece with a point gone to infinity or to
// no number at all has no such motion, and is left alone rather than handing
// that on to all of its points at once.
inline rigidMotion rigidMotionOf(const motionSums& s, vec2 reference)
{
    rigidMotion r;
    r.centreX = reference.x;
    r.centreY = reference.y;
    if (!(s.mass > 0))
        return r;
    const double cx = s.offsetX / s.mass;
    const double cy = s.offsetY / s.mass;
    r.centreX += cx;
    r.centreY += cy;
    r.motionX = s.motionX / s.mass;
    r.motionY = s.motionY / s.mass;
    // The same sums about the centre of mass instead of the reference.
    const double turning = s.turning - s.mass * (cx * r.motionY - cy * r.motionX);
    const double inertia = s.inertia - s.mass * (cx * cx + cy * cy);
    if (inertia > 1e-9 * s.inertia)
        r.turn = turning / inertia;
    r.calms = std::isfinite(r.centreX) && std::isfinite(r.centreY) && std::isfinite(r.motionX) &&
              std::isfinite(r.motionY) && std::isfinite(r.turn);
    return r;
}

// The start of the step a point gets so that its motion is drawn the share
// toward its piece's rigid motion at its position; the motion kept in a
// Verlet step is the position less its start.
inline vec2 calmedStart(vec2 position, vec2 start, const rigidMotion& r, float share)
{
    if (!r.calms)
        return start;
    const vec2 v = position - start;
    const double dx = position.x - r.centreX;
    const double dy = position.y - r.centreY;
    const vec2 rigid(static_cast<float>(r.motionX - r.turn * dy),
                     static_cast<float>(r.motionY + r.turn * dx));
    return position - (v + (rigid - v) * share);
}

// Numbers the pieces of n points, given the springs between them by
// joinAll(join), which calls join(a, b) for each spring's ends (0 .. n-1).
// Pieces are numbered in the order of their first points: piece[i] is point
// i's number, first[k] the first point of piece k.
template <class JoinAll>
void numberPieces(std::size_t n, JoinAll&& joinAll, std::vector<std::uint32_t>& piece,
                  std::vector<std::uint32_t>& first)
{
    // A forest of points, each tree a piece; halving the paths on the way up
    // keeps the trees flat.
    std::vector<std::uint32_t>& parent = piece;
    parent.resize(n);
    std::iota(parent.begin(), parent.end(), 0u);
    auto root = [&](std::uint32_t i)
    {
        while (parent[i] != i)
        {
            parent[i] = parent[parent[i]];
            i = parent[i];
        }
        return i;
    };
    joinAll(
        [&](std::uint32_t a, std::uint32_t b)
        {
            a = root(a);
            b = root(b);
            if (a != b)
                parent[a < b ? b : a] = a < b ? a : b;
        });
    // A tree's root is its first point, and every other point's parent
    // comes before it; so, in order, a point's parent has its number by the
    // time the point is reached.
    first.clear();
    for (std::uint32_t i = 0; i < n; ++i)
    {
        if (parent[i] == i)
        {
            piece[i] = static_cast<std::uint32_t>(first.size());
            first.push_back(i);
        }
        else
            piece[i] = piece[parent[i]];
    }
}
