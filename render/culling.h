#pragma once
// Skipping what a frame cannot show. A big ship zoomed in is mostly outside
// the view, and every primitive sent to GL costs time even when it is then
// clipped away whole. A primitive that lies entirely beyond one edge of the
// visible rectangle, widened by more than the widest point or line, produces
// no pixel at all, so skipping it leaves the frame exactly as it was. (GL
// clips lines and points by their geometry, so the widening is a safety
// margin for implementations that let wide ones overhang the edge.)

#include "render/view.h"
#include "sim/vec.h"

// The world rectangle outside which nothing of a primitive can show.
struct cullBox
{
    float left;
    float right;
    float bottom;
    float top;

    bool outside(vec2 p) const { return p.x < left || p.x > right || p.y < bottom || p.y > top; }
    // True when the segment or triangle lies wholly beyond one edge.
    bool outside(vec2 p, vec2 q) const
    {
        return (p.x < left && q.x < left) || (p.x > right && q.x > right) || (p.y < bottom && q.y < bottom) ||
               (p.y > top && q.y > top);
    }
    bool outside(vec2 p, vec2 q, vec2 r) const
    {
        return (p.x < left && q.x < left && r.x < left) || (p.x > right && q.x > right && r.x > right) ||
               (p.y < bottom && q.y < bottom && r.y < bottom) || (p.y > top && q.y > top && r.y > top);
    }
};

// The box for a view: the rectangle widened by the given point size or line
// width (whichever is larger) plus a few pixels of smoothing, in world units.
cullBox cullBoxFor(const viewRectangle& view, int canvasHeight, float widestPixels);

// The current frame's box, recorded by the view set-up; drawing reads it.
// Without a recorded frame, or with culling switched off, nothing is skipped.
void setFrameCullBox(const cullBox& box);
const cullBox* frameCullBox();

// Culling is on unless switched off, which only comparisons need.
void allowCulling(bool allow);
