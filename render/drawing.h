#pragma once
// Drawing of the world, and the colour and geometry rules it follows, kept
// apart from the GL calls so that they can be checked without a display.
//
// Every vertex lies in the plane z = -1, the near plane of the frustum that
// the view set-up loads, so world coordinates map straight onto the visible
// rectangle.

#include "sim/vec.h"

#include <vector>

class point;
class spring;
class world;

constexpr int SEA_COLUMNS = 80;         // columns of the sea surface strip
constexpr double STRESS_FRACTION = 0.2; // share of the breaking stretch past which a spring shows red
constexpr float DRAW_Z = -1;            // the near plane: world units map 1:1 onto the view rectangle
inline const vec3 LEAK_COLOUR(0, 0, 1);
inline const vec3 STRESS_COLOUR(1, 0, 0);

// How leaks, springs and triangles reach GL: from arrays shared by all of
// them (render/drawArrays.h), or each as its own begin/end pair. The two give
// the same frame; the second is kept so that they can be compared.
enum class primitiveDrawing
{
    sharedArrays,
    oneAtATime,
};
void setPrimitiveDrawing(primitiveDrawing how);

// One GL triangle with a colour per corner, p1 with c1, p2 with c2, p3 with c3.
void drawTriangle(vec2 p1, vec2 p2, vec2 p3, vec3 c1, vec3 c2, vec3 c3);
// The current GL colour, opaque.
void setColour(vec3 c);

// The colour a point lends to the lines and triangles it ends: its material's
// colour, shifted toward blue by the water it holds.
vec3 cornerColour(point& p);

// True when stress display is on and the spring is stretched beyond a fifth
// of the stretch at which it breaks; such a spring is drawn red end to end.
bool looksStressed(spring& s);

// The same test for ends at a and b, a rest length and a material strength,
// under the world's strength factor.
inline bool stretchedPastStressLimit(vec2 a, vec2 b, double restLength, float materialStrength,
                                     double worldStrength)
{
    // A spring of rest length 0 gives an infinite ratio once its ends part
    // (red, as it breaks then too) and no number while they coincide (not red).
    const double ratio = (a - b).length() / restLength;
    const double limit = 1 + STRESS_FRACTION * materialStrength * worldStrength;
    return ratio > limit;
}

// The two end colours of a spring's line, a's first.
struct lineColours
{
    vec3 a;
    vec3 b;
};
lineColours springColours(spring& s);

// The sea surface strip between left and right, down to bottom: four vertices
// per column, surface at x0, surface at x1, bottom at x0, bottom at x1, in
// triangle-strip order. Empty when right <= left.
std::vector<vec2> seaStrip(world& w, double left, double right, double bottom);
