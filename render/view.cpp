/*
 * Sets up each frame's GL state and works out, from the camera, the visible world rectangle, the
 * pixel sizes of points and lines, and the cull box. setupFrame clears to sky and loads a frustum
 * whose near plane is the view rectangle shifted by the camera. It then turns on smoothing and
 * alpha blending, and records the frame's cull box last, from the same rectangle the projection
 * uses.
 */
#include "render/view.h"

#include "render/culling.h"

#include <GL/gl.h>
#include <algorithm>

namespace
{
constexpr float SKY_RGBA[4] = {0.529f, 0.808f, 0.98f, 1};
constexpr double NEAR_PLANE = 1; // world geometry lies on it, at z = -1
constexpr double FAR_PLANE = 1000;
constexpr float POINT_SIZE_AT_ZOOM_1 = 90; // pixels, divided by the zoom
constexpr float LINE_WIDTH_AT_ZOOM_1 = 80; // pixels, divided by the zoom

double aspectRatio(int canvasWidth, int canvasHeight)
{
    // Needs a canvas with area, since a zero height gives no finite ratio.
    return static_cast<double>(canvasWidth) / static_cast<double>(canvasHeight);
}
} // namespace

bool canvasHasArea(int canvasWidth, int canvasHeight) { return canvasWidth > 0 && canvasHeight > 0; }

viewRectangle visibleRectangle(float camX, float camY, float zoom, int canvasWidth, int canvasHeight)
{
    // Half the height is zoom, so half the width is zoom times width over height: zoom 30 on 800
    // by 600 gives 40 world units either side of the camera.
    const double halfWidth = zoom * aspectRatio(canvasWidth, canvasHeight);
    return {camX - halfWidth, camX + halfWidth, static_cast<double>(camY) - zoom,
            static_cast<double>(camY) + zoom};
}

float pointSizeFor(float zoom) { return POINT_SIZE_AT_ZOOM_1 / zoom; }

float lineWidthFor(float zoom) { return LINE_WIDTH_AT_ZOOM_1 / zoom; }

void setupFrame(float camX, float camY, float zoom, int canvasWidth, int canvasHeight)
{
    glViewport(0, 0, canvasWidth, canvasHeight);
    glClearColor(SKY_RGBA[0], SKY_RGBA[1], SKY_RGBA[2], SKY_RGBA[3]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    const double halfWidth = zoom * aspectRatio(canvasWidth, canvasHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-halfWidth, halfWidth, -zoom, zoom, NEAR_PLANE, FAR_PLANE);
    glTranslatef(-camX, -camY, 0);

    glEnable(GL_LINE_SMOOTH);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glEnable(GL_POINT_SMOOTH);
    // Straight alpha blending: the sea is laid half transparent over the ship.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glPointSize(pointSizeFor(zoom));
    glLineWidth(lineWidthFor(zoom));
    glColor3f(0, 0, 0);

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    const float widest = std::max(pointSizeFor(zoom), lineWidthFor(zoom));
    setFrameCullBox(
        cullBoxFor(visibleRectangle(camX, camY, zoom, canvasWidth, canvasHeight), canvasHeight, widest));
}
