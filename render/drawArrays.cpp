#include "render/drawArrays.h"

#include "render/drawing.h"
#include "sim/material.h"
#include "sim/world.h"

#include <GL/gl.h>
#include <map>
#include <utility>

namespace
{
constexpr std::uint32_t NO_VERTEX = ~std::uint32_t(0);

// Which edges of the box a position lies beyond, a bit each. A primitive
// whose corners share a bit lies wholly beyond that edge: the test of
// cullBox::outside, worked out once per point instead of once per corner.
constexpr std::uint8_t LEFT_OF = 1;
constexpr std::uint8_t RIGHT_OF = 2;
constexpr std::uint8_t BELOW = 4;
constexpr std::uint8_t ABOVE = 8;

std::uint8_t sidesOf(const cullBox& box, vec2 p)
{
    return static_cast<std::uint8_t>((p.x < box.left ? LEFT_OF : 0) | (p.x > box.right ? RIGHT_OF : 0) |
                                     (p.y < box.bottom ? BELOW : 0) | (p.y > box.top ? ABOVE : 0));
}

std::size_t triangleCount(world& w)
{
    std::size_t n = 0;
    for (ship* s : w.ships)
        n += s->triangles.size();
    return n;
}

void drawIndexed(GLenum mode, const std::vector<std::uint32_t>& indices, std::size_t vertexCount)
{
    if (!indices.empty())
        glDrawRangeElements(mode, 0, static_cast<GLuint>(vertexCount - 1),
                            static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, indices.data());
}
} // namespace

// Triangles go without touching the structure version when a point is
// punctured by hand, so their number is watched besides.
void drawArrays::draw(world& w, const cullBox* box)
{
    if (builtFor != w.structureVersion || trianglesWhenBuilt != triangleCount(w))
        rebuild(w);
    fillVertices(box);
    if (vertices.empty())
        return;
    const bool culled = box && anyOutside;
    // Red copies are added to the vertices, so the lists come before the
    // arrays are handed to GL.
    const std::vector<std::uint32_t>& springs = springsOfFrame(w, culled);
    const std::vector<std::uint32_t>& triangles = trianglesOfFrame(culled);

    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(vertex), &vertices[0].x);
    glColorPointer(3, GL_FLOAT, sizeof(vertex), &vertices[0].r);
    // Leaks in one colour, whatever their material and water.
    setColour(LEAK_COLOUR);
    drawIndexed(GL_POINTS, leaks, vertices.size());
    glEnableClientState(GL_COLOR_ARRAY);
    drawIndexed(GL_LINES, springs, vertices.size());
    drawIndexed(GL_TRIANGLES, triangles, vertices.size());
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void drawArrays::rebuild(world& w)
{
    const std::size_t pointCount = w.points.size();
    sources.clear();
    pointVertex.assign(pointCount, NO_VERTEX);
    springEnds.clear();
    restLengths.clear();
    springStrengths.clear();
    triangleCorners.clear();

    // One vertex per point and base material, numbered on first use.
    std::map<std::pair<std::uint32_t, const material*>, std::uint32_t> extraVertex;
    auto vertexOf = [&](point* p, const material* base) -> std::uint32_t
    {
        std::uint32_t* number = &pointVertex[p->slot];
        if (p->mat != base)
            number = &extraVertex.try_emplace({p->slot, base}, NO_VERTEX).first->second;
        if (*number == NO_VERTEX)
        {
            *number = static_cast<std::uint32_t>(sources.size());
            sources.push_back({p, base});
        }
        return *number;
    };
    const std::size_t springCount = w.springs.size();
    springEnds.reserve(2 * springCount);
    restLengths.reserve(springCount);
    springStrengths.reserve(springCount);
    for (spring* s : w.springs)
    {
        springEnds.push_back(vertexOf(s->a, s->mat));
        springEnds.push_back(vertexOf(s->b, s->mat));
        restLengths.push_back(s->restLength);
        springStrengths.push_back(s->mat->strength);
    }
    const std::size_t triangles = triangleCount(w);
    triangleCorners.reserve(3 * triangles);
    for (ship* s : w.ships)
        for (triangle* t : s->triangles)
            for (point* corner : {t->a, t->b, t->c})
                triangleCorners.push_back(vertexOf(corner, corner->mat));
    // Points that end nothing may still leak.
    for (point* p : w.points)
        vertexOf(p, p->mat);
    builtFor = w.structureVersion;
    trianglesWhenBuilt = triangles;
}

// Each vertex's colour is its point's, tinted by its water. Leaks go in the
// order of the world's points.
void drawArrays::fillVertices(const cullBox* box)
{
    const std::size_t count = sources.size();
    vertices.resize(count);
    sides.assign(count, 0);
    std::uint8_t seen = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        const source& from = sources[i];
        const vec2 at = from.p->position;
        const vec3 c = from.p->tintedColour(from.base->colour);
        vertices[i] = {at.x, at.y, DRAW_Z, c.x, c.y, c.z};
        if (box)
        {
            sides[i] = sidesOf(*box, at);
            seen |= sides[i];
        }
    }
    anyOutside = seen != 0;
    leaks.clear();
    for (std::uint32_t v : pointVertex)
        if (sources[v].p->leaking && sides[v] == 0)
            leaks.push_back(v);
}

const std::vector<std::uint32_t>& drawArrays::springsOfFrame(world& w, bool culled)
{
    const bool stress = w.highlightStress;
    if (!stress && !culled)
        return springEnds;
    frameSprings.clear();
    const double worldStrength = w.strength;
    for (std::size_t k = 0; k < springEnds.size(); k += 2)
    {
        std::uint32_t a = springEnds[k];
        std::uint32_t b = springEnds[k + 1];
        if (culled && (sides[a] & sides[b]))
            continue;
        if (stress &&
            stretchedPastStressLimit(vec2(vertices[a].x, vertices[a].y), vec2(vertices[b].x, vertices[b].y),
                                     restLengths[k / 2], springStrengths[k / 2], worldStrength))
        {
            a = redCopy(a);
            b = redCopy(b);
        }
        frameSprings.push_back(a);
        frameSprings.push_back(b);
    }
    return frameSprings;
}

const std::vector<std::uint32_t>& drawArrays::trianglesOfFrame(bool culled)
{
    if (!culled)
        return triangleCorners;
    frameTriangles.clear();
    for (std::size_t k = 0; k < triangleCorners.size(); k += 3)
    {
        const std::uint32_t a = triangleCorners[k];
        const std::uint32_t b = triangleCorners[k + 1];
        const std::uint32_t c = triangleCorners[k + 2];
        if (sides[a] & sides[b] & sides[c])
            continue;
        frameTriangles.push_back(a);
        frameTriangles.push_back(b);
        frameTriangles.push_back(c);
    }
    return frameTriangles;
}

std::uint32_t drawArrays::redCopy(std::uint32_t v)
{
    vertex red = vertices[v];
    red.r = STRESS_COLOUR.x;
    red.g = STRESS_COLOUR.y;
    red.b = STRESS_COLOUR.z;
    vertices.push_back(red);
    return static_cast<std::uint32_t>(vertices.size() - 1);
}
