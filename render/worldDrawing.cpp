#include "render/culling.h"
#include "render/drawArrays.h"
#include "render/drawing.h"
#include "sim/material.h"
#include "sim/world.h"

#include <GL/gl.h>

namespace
{
constexpr float SEA_RGBA[4] = {0, 0.25f, 1, 0.5f};     // half transparent, so the ship shows through
constexpr float FLOOR_RGBA[4] = {0.5f, 0.5f, 0.5f, 1}; // sea floor grey

primitiveDrawing drawingWay = primitiveDrawing::sharedArrays;

void vertex(vec2 p) { glVertex3f(p.x, p.y, DRAW_Z); }
} // namespace

void setPrimitiveDrawing(primitiveDrawing how) { drawingWay = how; }

void setColour(vec3 c) { glColor4f(c.x, c.y, c.z, 1); }

void drawTriangle(vec2 p1, vec2 p2, vec2 p3, vec3 c1, vec3 c2, vec3 c3)
{
    glBegin(GL_TRIANGLES);
    setColour(c1);
    vertex(p1);
    setColour(c2);
    vertex(p2);
    setColour(c3);
    vertex(p3);
    glEnd();
}

vec3 cornerColour(point& p) { return p.tintedColour(p.mat->colour); }

bool looksStressed(spring& s)
{
    return s.parent->highlightStress && stretchedPastStressLimit(s.a->position, s.b->position, s.restLength,
                                                                 s.mat->strength, s.parent->strength);
}

lineColours springColours(spring& s)
{
    if (looksStressed(s))
        return {STRESS_COLOUR, STRESS_COLOUR};
    // Both ends start from the spring's own material; each end's water tints it.
    return {s.a->tintedColour(s.mat->colour), s.b->tintedColour(s.mat->colour)};
}

std::vector<vec2> seaStrip(world& w, double left, double right, double bottom)
{
    std::vector<vec2> strip;
    if (!(right > left))
        return strip;
    strip.reserve(SEA_COLUMNS * 4);
    // The surface is sampled at the column edges with the same function the
    // buoyancy uses, so the drawn sea agrees with the physics there and is
    // straight between them.
    const double width = (right - left) / SEA_COLUMNS;
    const float floorY = static_cast<float>(bottom);
    for (int i = 0; i < SEA_COLUMNS; ++i)
    {
        const double x0 = left + i * width;
        const double x1 = x0 + width;
        strip.emplace_back(static_cast<float>(x0), static_cast<float>(w.seaSurfaceAt(x0)));
        strip.emplace_back(static_cast<float>(x1), static_cast<float>(w.seaSurfaceAt(x1)));
        strip.emplace_back(static_cast<float>(x0), floorY);
        strip.emplace_back(static_cast<float>(x1), floorY);
    }
    return strip;
}

// Back to front, since depth testing is off: floor, then (with the quick fix)
// the sea, then leaks, springs and triangles, then (without it) the sea laid
// over the submerged part of everything.
void world::render(double left, double right, double bottom)
{
    const float depth = static_cast<float>(-oceanDepth);
    glColor4fv(FLOOR_RGBA);
    glBegin(GL_QUADS);
    glVertex3f(static_cast<float>(left), depth, DRAW_Z);
    glVertex3f(static_cast<float>(right), depth, DRAW_Z);
    glVertex3f(static_cast<float>(right), static_cast<float>(bottom), DRAW_Z);
    glVertex3f(static_cast<float>(left), static_cast<float>(bottom), DRAW_Z);
    glEnd();

    if (quickWaterFix)
        renderSea(left, right, bottom);
    // What lies wholly outside the frame would leave no pixel; it is skipped.
    const cullBox* box = frameCullBox();
    if (drawingWay == primitiveDrawing::sharedArrays)
    {
        if (!drawing)
            drawing = {new drawArrays, [](drawArrays* d) { delete d; }};
        drawing->draw(*this, box);
    }
    else
    {
        for (point* p : points)
            if (!box || !p->leaking || !box->outside(p->position))
                p->render();
        for (spring* s : springs)
            if (!box || !box->outside(s->a->position, s->b->position))
                s->render();
        for (ship* s : ships)
            s->render();
    }
    if (!quickWaterFix)
        renderSea(left, right, bottom);
}

void world::renderSea(double left, double right, double bottom)
{
    const std::vector<vec2> strip = seaStrip(*this, left, right, bottom);
    glColor4fv(SEA_RGBA);
    for (std::size_t i = 0; i < strip.size(); i += 4)
    {
        glBegin(GL_TRIANGLE_STRIP);
        for (std::size_t k = i; k < i + 4; ++k)
            vertex(strip[k]);
        glEnd();
    }
}

// Only leaks are shown as dots; the ship itself shows through its springs and
// triangles.
void point::render()
{
    if (!leaking)
        return;
    setColour(LEAK_COLOUR);
    glBegin(GL_POINTS);
    vertex(position);
    glEnd();
}

void spring::render()
{
    const lineColours colours = springColours(*this);
    glBegin(GL_LINES);
    setColour(colours.a);
    vertex(a->position);
    setColour(colours.b);
    vertex(b->position);
    glEnd();
}

// Each corner takes its own point's material, so a triangle across two
// materials, or across a dry and a wet point, shades from one to the other.
void ship::render()
{
    const cullBox* box = frameCullBox();
    for (triangle* t : triangles)
        if (!box || !box->outside(t->a->position, t->b->position, t->c->position))
            drawTriangle(t->a->position, t->b->position, t->c->position, cornerColour(*t->a),
                         cornerColour(*t->b), cornerColour(*t->c));
}
