#pragma once
// A sea trial: a ship picture left alone on the sea at the start-up settings
// (Rigidity as asked), without a window, with figures that tell a ship
// painter whether it holds.
//
// The trial makes the world exactly as the program does at start-up (the
// game controller reads data/materials.json from the working folder and
// creates the world with the start-up settings), loads the picture into it
// and steps it one tick of TICK_DT at a time. What it measures:
//
// - RMS bend: the root mean square distance of the ship's points from the
//   best rigid placement of the loaded shape (least squares over rotation and
//   translation, no scaling) of those same points, as a fraction of the
//   loaded shape's length (its x extent, highest minus lowest x). Smashed
//   points are left out. A ship that only moves and tilts bends 0; one that
//   sags, stretches or loses a mast bends more.
// - Heel: the rotation of that placement, in degrees, counter-clockwise
//   positive (the right-hand end of the picture up).
// - Draft: how far the lowest point lies below still water (y = 0).
// - Freeboard: how high the lowest leaking point (a point that lets sea water
//   in) lies above still water; and the wave clearance, the least height of
//   any leaking point above the wavy sea surface at its x over the whole
//   trial: while it stays above 0, no wave has reached a leak.
// - Water: the mean water held per point (1 is a full point).
// - Springs broken: springs lost by overstretching; those that went with
//   smashed points do not count.
// - Sank: the ship lies on the sea floor, tested after every tick: its lowest
//   point within 1 unit of the floor and at least half of its points under
//   still water. The trial ends there.
//
// Draft, freeboard, water and the bend and heel figures are taken at the end
// of the trial; the largest bend and heel and the wave clearance over the
// whole trial. A ship floated intact when it has points, no spring broke, it
// did not sink and its shape did not give way.

#include "sim/vec.h"

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

constexpr double SEA_TRIAL_SECONDS = 300; // length of a trial unless told otherwise
constexpr double SEA_TRIAL_HOLE_AT = 5;   // seconds: when a holed trial holes the bottom
constexpr double SEA_TRIAL_PROGRESS = 60; // seconds between progress lines

struct seaTrialOptions
{
    std::string shipPath;
    double seconds = SEA_TRIAL_SECONDS; // simulated
    // Smash a row of holes along the bottom at SEA_TRIAL_HOLE_AT: in every
    // fourth column of the picture the three lowest points, enough to go
    // through the plating.
    bool holeBottom = false;
    int rigidity = 0;                 // the setting the trial runs at, 0 .. 10
    std::ostream* progress = nullptr; // a line per simulated minute, when set
};

struct seaTrialResult
{
    std::size_t points = 0;        // as loaded
    std::size_t springs = 0;       // as loaded
    std::size_t pointsSmashed = 0; // by the holing
    std::size_t springsBroken = 0; // by overstretching
    double firstBreakAt = -1;      // seconds; -1 when none broke
    double length = 0;             // x extent of the loaded shape, world units
    double seconds = 0;            // simulated time the trial ran
    double meanWater = 0;          // per point
    double bend = 0;               // RMS bend, fraction of the length
    double largestBend = 0;
    double heel = 0;        // degrees
    double largestHeel = 0; // largest size of the heel, degrees
    double draft = 0;       // world units below y = 0
    bool hasLeaks = false;  // freeboard and clearance need a leaking point
    double freeboard = 0;   // world units above y = 0
    double waveClearance = 0;
    bool sank = false;
    double sankAt = -1; // seconds
};

// The best rigid placement of a loaded shape onto the points' current
// positions (same order, same count).
struct rigidFit
{
    double rms = 0;   // world units
    double angle = 0; // radians, counter-clockwise
};
rigidFit fitRigid(const std::vector<vec2>& loaded, const std::vector<vec2>& current);

// The largest RMS bend, as a fraction of the length, that a ship may reach
// and still count as holding its shape. Sound ships bend well under 1 % as
// they ride the waves and up to about 1.25 % as a big one drops in; a
// structure that buckles, folds or crumples under its own weight passes this
// within seconds and goes on to tens of percent, often without a spring
// breaking.
constexpr double SEA_TRIAL_BEND_LIMIT = 0.03;

seaTrialResult runSeaTrial(const seaTrialOptions& options);
// The largest bend passed SEA_TRIAL_BEND_LIMIT.
bool shapeGaveWay(const seaTrialResult& result);
bool floatedIntact(const seaTrialResult& result);
void printSeaTrial(std::ostream& out, const seaTrialOptions& options, const seaTrialResult& result);
