/*
 * Holds one frame's cull box: the view set-up records it, and drawing gets it back unless none was
 * recorded or culling is off.
 */
#include "render/culling.h"

namespace
{
// Smoothing spreads a point or line by about a pixel; four is plenty.
constexpr float SMOOTHING_PIXELS = 4;

cullBox currentBox;
bool haveBox = false;
bool cullingAllowed = true;
} // namespace

cullBox cullBoxFor(const viewRectangle& view, int canvasHeight, float widestPixels)
{
    // A view 60 units high on 600 pixels gives 0.1 units a pixel, so a widest of 3 pixels widens
    // each edge by 0.7.
    const double worldPerPixel = (view.top - view.bottom) / canvasHeight;
    const double margin = (widestPixels + SMOOTHING_PIXELS) * worldPerPixel;
    return {static_cast<float>(view.left - margin), static_cast<float>(view.right + margin),
            static_cast<float>(view.bottom - margin), static_cast<float>(view.top + margin)};
}

void setFrameCullBox(const cullBox& box)
{
    currentBox = box;
    haveBox = true;
}

const cullBox* frameCullBox() { return haveBox && cullingAllowed ? &currentBox : nullptr; }

void allowCulling(bool allow) { cullingAllowed = allow; }
