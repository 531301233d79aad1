#include "game/gameController.h"

#include "sim/world.h"

#include <gtest/gtest.h>

namespace
{
struct toWorldCase
{
    float camX, camY;
    float px, py;
    float x, y;
};

TEST(gameControllerTest, screenToWorldInvertsTheProjection)
{
    const toWorldCase cases[] = {
        // canvas 800x600, zoom 30
        {0, 0, 0, 0, -40, 30},       // top-left corner
        {0, 0, 400, 300, 0, 0},      // centre shows the camera
        {0, 0, 800, 600, 40, -30},   // bottom-right corner: canvas y down, world y up
        {10, -5, 0, 0, -30, 25},     // moved camera
        {10, -5, 400, 300, 10, -5},  //
        {10, -5, 800, 600, 50, -35}, //
    };
    gameController game;
    game.canvasWidth = 800;
    game.canvasHeight = 600;
    game.zoom = 30;
    for (const toWorldCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "camera " << c.camX << "," << c.camY << " pixel " << c.px << "," << c.py);
        game.camX = c.camX;
        game.camY = c.camY;
        const vec2 p = game.screenToWorld(vec2(c.px, c.py));
        EXPECT_FLOAT_EQ(p.x, c.x);
        EXPECT_FLOAT_EQ(p.y, c.y);
    }
}
} // namespace
