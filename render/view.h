#pragma once
// The per-frame GL state and the camera projection. The camera lives wholly in
// the projection matrix: a frustum whose near plane, at distance 1, holds the
// visible world rectangle, shifted by the camera. Geometry is drawn at z = -1,
// on that plane, so one world unit there is one unit of the rectangle.

// The world rectangle a canvas shows: the camera at its centre, 2 * zoom world
// units high, as wide as the canvas's aspect ratio makes it; y up.
struct viewRectangle
{
    double left;
    double right;
    double bottom;
    double top;
};

// False for a collapsed canvas, which has no aspect ratio and shows nothing.
bool canvasHasArea(int canvasWidth, int canvasHeight);

viewRectangle visibleRectangle(float camX, float camY, float zoom, int canvasWidth, int canvasHeight);

// Point and line sizes in pixels shrink as the view widens, so dots and lines
// keep roughly the same size in world units (3 and 2.67 pixels at zoom 30).
float pointSizeFor(float zoom);
float lineWidthFor(float zoom);

// Sets the whole fixed-function state of one frame from scratch with the GL
// context current: viewport, clear to sky, projection from the camera,
// smoothing, blending, point size, line width, black, identity model-view.
// The canvas must have area.
void setupFrame(float camX, float camY, float zoom, int canvasWidth, int canvasHeight);
