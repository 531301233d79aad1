#pragma once
// Leaks, springs and triangles drawn from arrays that every primitive shares.
//
// Sent one begin/end pair at a time, a big ship costs GL a vertex per end of
// every spring and corner of every triangle: each point's position and colour
// goes through the pipeline about fourteen times a frame. Here each point is
// one vertex (its position and its colour, tinted by its water), filled once
// a frame, and the springs and triangles are index lists that name their
// points, so GL transforms each point once. The lists keep the order of the
// world's springs and of each ship's triangles, and the three kinds are drawn
// in the same order as before, so later primitives cover earlier ones exactly
// as when each is sent on its own: the frame is the same to the pixel.
//
// A spring's line takes its colour from the spring's material, which at an
// end between two materials is not that point's own; such an end gets a
// vertex of its own, at the same position. A spring shown red under stress
// gets two red vertices for that frame.
//
// The index lists are built again only when the world's structure changes (a
// point, spring or ship made or destroyed, or a triangle lost); materials are
// taken to stay as the loader made them. With part of the ship outside the
// view, the frame's lists leave out what lies wholly beyond one edge of it.

#include "render/culling.h"
#include "sim/vec.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class material;
class point;
class world;

class drawArrays
{
public:
    // Leaks, then springs, then every ship's triangles; box, when given, is
    // the frame's, outside which nothing shows.
    void draw(world& w, const cullBox* box);

private:
    struct vertex
    {
        float x, y, z;
        float r, g, b;
    };
    // Where a vertex comes from: its point, and the material whose colour
    // the point's water tints (the point's own, or a spring's at an end
    // between two materials).
    struct source
    {
        point* p;
        const material* base;
    };

    void rebuild(world& w);
    void fillVertices(const cullBox* box);
    const std::vector<std::uint32_t>& springsOfFrame(world& w, bool culled);
    const std::vector<std::uint32_t>& trianglesOfFrame(bool culled);
    std::uint32_t redCopy(std::uint32_t v);

    std::uint64_t builtFor = ~std::uint64_t(0); // the world's structureVersion when built
    std::size_t trianglesWhenBuilt = 0;

    // Built with the structure. The vertices are numbered in the order the
    // springs and then the triangles first name them, so that the indices GL
    // meets close together lie close together.
    std::vector<source> sources;                // a vertex
    std::vector<std::uint32_t> pointVertex;     // a point, by slot: its own vertex
    std::vector<std::uint32_t> springEnds;      // two vertices a spring, a first
    std::vector<double> restLengths;            // a spring, for the stress test
    std::vector<float> springStrengths;         // a spring, its material's
    std::vector<std::uint32_t> triangleCorners; // three vertices a triangle

    // Filled every frame.
    std::vector<vertex> vertices;
    std::vector<std::uint8_t> sides; // per vertex: which edges of the box it lies beyond
    bool anyOutside = false;
    std::vector<std::uint32_t> leaks;
    std::vector<std::uint32_t> frameSprings;
    std::vector<std::uint32_t> frameTriangles;
};
