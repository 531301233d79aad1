#include "render/view.h"

#include <gtest/gtest.h>
#include <string>

TEST(viewTest, visibleRectangleFollowsCameraZoomAndAspect)
{
    struct rectangleCase
    {
        float camX, camY, zoom;
        int width, height;
        double left, right, bottom, top;
    };
    const rectangleCase cases[] = {
        // 800x600 at zoom 30: 80 by 60 world units around the camera
        {0, 0, 30, 800, 600, -40, 40, -30, 30},
        {10, -5, 30, 800, 600, -30, 50, -35, 25},
        // a square canvas shows as much width as height
        {0, 0, 30, 200, 200, -30, 30, -30, 30},
        // a wider canvas widens the view; the height stays 2 * zoom
        {0, 0, 30, 1200, 600, -60, 60, -30, 30},
        // a tall canvas narrows it
        {0, 0, 10, 300, 600, -5, 5, -10, 10},
        // the start-up canvas with a moved camera and a half-unit zoom
        {2.5f, 1, 0.5f, 640, 480, 2.5 - 2.0 / 3, 2.5 + 2.0 / 3, 0.5, 1.5},
    };
    for (const rectangleCase& c : cases)
    {
        SCOPED_TRACE("camera " + std::to_string(c.camX) + ", " + std::to_string(c.camY) + " zoom " +
                     std::to_string(c.zoom) + " canvas " + std::to_string(c.width) + "x" +
                     std::to_string(c.height));
        const viewRectangle r = visibleRectangle(c.camX, c.camY, c.zoom, c.width, c.height);
        EXPECT_DOUBLE_EQ(r.left, c.left);
        EXPECT_DOUBLE_EQ(r.right, c.right);
        EXPECT_DOUBLE_EQ(r.bottom, c.bottom);
        EXPECT_DOUBLE_EQ(r.top, c.top);
    }
}

TEST(viewTest, aspectRatioIsNotTruncatedToAnInteger)
{
    // 640 / 480 in integer arithmetic would be 1 and show a square view.
    const viewRectangle r = visibleRectangle(0, 0, 30, 640, 480);
    EXPECT_DOUBLE_EQ(r.right, 40);
}

TEST(viewTest, pointAndLineSizesShrinkWithZoom)
{
    struct sizeCase
    {
        float zoom;
        float point, line; // pixels
    };
    const sizeCase cases[] = {
        {30, 3, 80.0f / 30}, // start-up view: 3 px dots, lines about 2.67 px
        {10, 9, 8},          // closer in, thicker
        {90, 1, 80.0f / 90}, // far out, thinner than a pixel; GL clamps it
    };
    for (const sizeCase& c : cases)
    {
        SCOPED_TRACE("zoom " + std::to_string(c.zoom));
        EXPECT_FLOAT_EQ(pointSizeFor(c.zoom), c.point);
        EXPECT_FLOAT_EQ(lineWidthFor(c.zoom), c.line);
    }
}

TEST(viewTest, aCollapsedCanvasHasNoArea)
{
    EXPECT_TRUE(canvasHasArea(640, 480));
    EXPECT_TRUE(canvasHasArea(1, 1));
    EXPECT_FALSE(canvasHasArea(640, 0)); // height 0 would divide by zero
    EXPECT_FALSE(canvasHasArea(0, 480));
    EXPECT_FALSE(canvasHasArea(-1, 480));
}
