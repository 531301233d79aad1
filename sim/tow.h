#pragma once
// A soft handle on a ship, for towing it with the mouse: the points taken
// hold of are tied to a target by a spring with damping, whose pull is
// capped at a multiple of what the ship weighs. A light pull moves the ship;
// a hard one cannot tear a sound ship apart, however fast the target moves.

#include "sim/vec.h"

#include <vector>

class point;
class ship;
class world;

// Held points lie within this of where the hold was taken (world units): a
// patch of some fifty points, so that the pull spreads over the springs
// around it. If none lies that close, the nearest point within TOW_REACH is
// taken alone.
constexpr float TOW_RADIUS = 4;
constexpr float TOW_REACH = 6;

class towHold
{
public:
    // Takes hold of the points of the ship nearest to `at`; of nothing when
    // no point lies within TOW_REACH.
    void takeHold(world& w, vec2 at);
    void letGo();
    bool holding() const { return !held.empty(); }
    // Adds one step's pull toward `target` to the held points' forces; dt is
    // the step the forces will act over.
    void pull(vec2 target, double dt) const;

    ship* towed = nullptr;
    std::vector<point*> held; // in the world's order
};
