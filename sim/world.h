#pragma once
// The simulated scene: a world of ships made of mass points joined by springs,
// with drawing triangles, gravity, a wavy sea and a sea floor.
//
// Units: one world unit per pixel of a ship picture, x to the right, y up, the
// still sea surface at y = 0, time in seconds. Geometry is single precision;
// settings, the clock, rest lengths, water and point buoyancy are double.
//
// Ownership: the world owns its points, springs and ships; a ship only indexes
// them; triangles go when one of their corners is punctured. Objects are made
// with `new` and destroyed with `delete`, and destroying one removes it from
// everything that refers to it (a broken spring punctures both of its ends,
// a destroyed point takes its springs with it).

#include "sim/storage/containers.h"
#include "sim/storage/pooledSets.h"
#include "sim/vec.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

class material;
class point;
class spring;
class ship;
class triangle;
class stepArrays;
class drawArrays;

// Sets of points, springs and triangles, ordered by creation: a ship's own
// sets, about a bit per object, and the small sets every point holds, with
// room inside for what a point of a ship picture needs (a point has at most
// eight neighbours and is a corner of at most twelve triangles).
template <class T> using shipSet = poolBitSet<T>;
using pointLinks = smallPoolSet<point, 8>;
using pointTriangles = smallPoolSet<triangle, 12>;
using pointSprings = smallPoolSet<spring, 8>;

// Wall-clock milliseconds spent in each phase of the last step.
struct stepTimings
{
    double pointPass = 0;
    double springSweeps = 0;
    double breakPass = 0;
    double waterStep = 0;
};

class world
{
public:
    world(vec2 gravity, double buoyancy, double strength);
    ~world(); // frees every ship, point, spring and triangle
    world(const world&) = delete;
    world& operator=(const world&) = delete;

    void update(double dt);                                   // one step: points, springs, breaking, water
    double seaSurfaceAt(double x);                            // sea surface height at x, now
    void smash(vec2 position);                                // removes every point within 0.5
    void grab(vec2 position);                                 // pulls every point toward the position
    void render(double left, double right, double bottom);    // the frame; in render/
    void renderSea(double left, double right, double bottom); // the sea strip; in render/
    // Rigidity's calming, on the objects, once the springs have been swept:
    // each point's motion in the step drawn toward the rigid motion of its
    // piece (sim/calming.h). The step does the same on its arrays.
    void calmPieces(double dt);

    objectArray<point> points;   // every point, creation order; owning
    objectArray<spring> springs; // every spring, creation order; owning
    objectArray<ship> ships;     // every ship, creation order; owning
    vec2 gravity;
    double buoyancy;              // how strongly the sea lifts a dry non-hull point
    double strength;              // global factor of the springs' breaking stretch
    double waterPressure = 0.3;   // rate of inflow through leaks, per second
    double waveHeight = 1.0;      // amplitude factor of the sea surface
    double oceanDepth = 150.0;    // the sea floor lies at y = -oceanDepth
    int rigidity = 0;             // 0 .. 10: more spring sweeps and calmer structures; 0 adds nothing
    bool highlightStress = false; // drawing: overstretched springs in red
    bool quickWaterFix = false;   // drawing: sea behind the ships instead of over them
    double time = 0;              // simulated seconds
    stepTimings lastStepTimings;  // where the last step's time went

    // Set while the destructor frees everything at once, so that the objects'
    // own destructors skip the removal bookkeeping nobody will read.
    bool tearingDown = false;

    // Counts every point, spring and ship made or destroyed, so that the
    // step knows when the arrays it keeps between steps are out of date.
    std::uint64_t structureVersion = 0;

    // True when the point at p is under the sea surface: seaSurfaceAt(p.x) > p.y.
    // The surface never leaves +-0.8 waveHeight, so points clearly above or
    // below every wave are answered without the two sines.
    bool isUnderSea(vec2 p)
    {
        const double reach = 0.8 * (waveHeight < 0 ? -waveHeight : waveHeight) * (1 + 1e-9) + 1e-30;
        if (p.y >= reach)
            return false;
        if (p.y < -reach)
            return true;
        return seaSurfaceAt(p.x) > p.y;
    }

private:
    // Puts every point below the sea floor on it, at rest.
    void setOnRaisedFloor();

    // Flat copies of the world that the step works on; see sim/engine/stepArrays.h.
    std::unique_ptr<stepArrays> arrays;
    // The ocean depth the last step used; none before the first step.
    std::optional<double> floorDepthOfLastStep;

    // What the drawing keeps between frames (render/drawArrays.h), made and
    // freed by code that knows its type.
    std::unique_ptr<drawArrays, void (*)(drawArrays*)> drawing{nullptr, nullptr};
};

class ship
{
public:
    explicit ship(world* parent);
    ~ship();
    ship(const ship&) = delete;
    ship& operator=(const ship&) = delete;
    static void* operator new(std::size_t size);
    static void operator delete(void* p);

    void update(double dt);        // the water step
    void admitWater(double dt);    // sea water in through leaking points
    void flowWaterDown(double dt); // one pass of downhill flow
    void levelWater(double dt);    // one pass of sharing between full points
    // Gives back the room that its sets, and its points' sets, grew beyond
    // what they hold while the ship was built one object at a time.
    void shrinkToFit();
    void render(); // its triangles; in render/

    world* parent;
    shipSet<point> points;
    shipSet<spring> springs;
    sortedMap<point*, pointLinks> waterLinks; // symmetric: water moves along these
    shipSet<triangle> triangles;

    std::uint32_t slot = 0; // index in the world's ships
};

class point
{
public:
    point(world* parent, vec2 position, material* mat, double buoyancy);
    ~point(); // punctures, destroys its springs, leaves every ship and the world
    point(const point&) = delete;
    point& operator=(const point&) = delete;
    static void* operator new(std::size_t size);
    static void operator delete(void* p);

    void update(double dt); // gravity, buoyancy, Verlet step, drag, sea floor
    // The same with 1 - 0.6^dt, the share of a step's motion that water drag
    // takes away, worked out by the caller once for all points.
    void integrate(double dt, float dragShare);
    void puncture(); // starts leaking and loses its triangles
    vec3 tintedColour(vec3 base);
    double outsidePressure(); // sea pressure at this depth below y = 0
    void applyForce(vec2 f) { force += f; }
    vec2 currentPosition() { return position; }
    void render(); // a blue dot when leaking; in render/

    world* parent;
    vec2 position;
    vec2 previousPosition; // position at the start of the last step
    vec2 force;            // accumulated for the next step
    double buoyancy;       // 1 for non-hull points, 0 for hull points
    double water = 0;      // 1 counts as full
    material* mat;
    bool leaking = false;
    std::uint32_t slot = 0; // index in the world's points
    // What the step reads every time lies above, together; below, what
    // only changes to the structure read.
    pointTriangles triangles;

    // The springs with this point at an end, in creation order, so that
    // destroying the point finds them without walking the whole world.
    pointSprings attachedSprings;
};

class spring
{
public:
    spring(world* parent, point* a, point* b, material* mat, double restLength = -1);
    ~spring(); // punctures both ends and cuts the water link between them
    spring(const spring&) = delete;
    spring& operator=(const spring&) = delete;
    static void* operator new(std::size_t size);
    static void operator delete(void* p);

    void update(); // one position correction
    bool isOverstretched();
    void render(); // one line; in render/

    world* parent;
    point* a; // the ends
    point* b;
    double restLength; // -1 at construction means "the distance now"
    material* mat;     // its strength decides breaking, its colour the drawing

    std::uint32_t slot = 0;      // index in the world's springs
    std::uint32_t stepIndex = 0; // where the step's spring schedule holds it
};

class triangle
{
public:
    triangle(ship* parent, point* a, point* b, point* c);
    ~triangle();
    triangle(const triangle&) = delete;
    triangle& operator=(const triangle&) = delete;
    static void* operator new(std::size_t size);
    static void operator delete(void* p);

    ship* parent;
    point* a; // the corners
    point* b;
    point* c;
};
