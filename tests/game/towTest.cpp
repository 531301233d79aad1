#include "game/gameController.h"
#include "sim/world.h"
#include "tests/content/contentTestSupport.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A controller with the shipped catalogue and a sample ship, on an 800 x 600
// canvas 120 units tall around the origin.
struct towScene
{
    explicit towScene(const std::string& picture)
    {
        std::filesystem::create_directory("data");
        std::filesystem::copy_file(FLOTSIM_DATA_DIR "/materials.json", "data/materials.json");
        capturedOutput quiet;
        game = std::make_unique<gameController>();
        loaded = game->loadShipInNewWorld(FLOTSIM_DATA_DIR "/" + picture);
        game->canvasWidth = 800;
        game->canvasHeight = 600;
        game->zoom = 60;
        game->tool = TOOL_TOW;
    }

    // Puts the pointer on the canvas pixel nearest to a world position.
    void pointAt(vec2 p)
    {
        const double w = game->canvasWidth, h = game->canvasHeight, z = game->zoom;
        game->mouseX = static_cast<int>(std::lround(((p.x - game->camX) / (2 * z * w / h) + 0.5) * w));
        game->mouseY = static_cast<int>(std::lround((-(p.y - game->camY) / (2 * z) + 0.5) * h));
    }
    vec2 pointer() { return game->screenToWorld(vec2(float(game->mouseX), float(game->mouseY))); }

    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            game->update();
    }

    std::vector<point*> allPoints()
    {
        return {game->currentWorld->points.begin(), game->currentWorld->points.end()};
    }
    static vec2 centreOf(const std::vector<point*>& points)
    {
        vec2 sum;
        for (point* p : points)
            sum += p->position;
        return sum / static_cast<float>(points.size());
    }
    double meanWater()
    {
        double water = 0;
        for (point* p : game->currentWorld->points)
            water += p->water;
        return water / static_cast<double>(game->currentWorld->points.size());
    }

    scratchFolder folder;
    std::unique_ptr<gameController> game;
    bool loaded = false;
};

constexpr int SETTLE_TICKS = 250; // 5 s on the sea before the hold
constexpr int AFTER_TICKS = 500;  // 10 s on its own after it
} // namespace

// A floating ship taken hold of and towed along a path of the pointer, then
// let go in the sea. Towed at a hand's pace, the hold follows within a few
// units, no spring breaks, and the ship floats on as high and as dry as a twin
// left alone. Yanked by an end far up and back down in single ticks, it still
// loses no spring: the cap holds the pull however far the pointer runs ahead.
TEST(towTest, towsAFloatingShipWithoutTearingIt)
{
    struct towCase
    {
        const char* picture;
        float holdAt;  // where the hold is taken: -1 the left end, 0 the middle, 1 the right end
        vec2 shift;    // the pointer's way from the hold, out and back down to the water
        int moveTicks; // ticks the pointer takes each way
    };
    const towCase cases[] = {
        // 40 sideways and 10 up over three seconds, then down into the sea
        {"ship.png", 0, {40, 10}, 150},
        {"ships/fishing-boat.png", 0, {40, 10}, 150},
        {"ship.png", 1, {40, 10}, 150},
        {"ships/fishing-boat.png", -1, {40, 10}, 150},
        // yanked 40 sideways and 30 up in one tick, then dropped back
        {"ship.png", 1, {40, 30}, 1},
        {"ships/fishing-boat.png", 1, {40, 30}, 1},
    };
    for (const towCase& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.picture << ", held at " << c.holdAt << ", over " << c.moveTicks << " ticks");
        const bool gentle = c.moveTicks > 1;
        towScene scene(c.picture);
        towScene twin(c.picture);
        ASSERT_TRUE(scene.loaded && twin.loaded);
        scene.ticks(SETTLE_TICKS);
        const std::size_t springs = scene.game->currentWorld->springs.size();
        const std::vector<point*> points = scene.allPoints();
        const vec2 middle = towScene::centreOf(points);
        float left = middle.x, right = middle.x;
        for (point* p : points)
        {
            left = std::min(left, p->position.x);
            right = std::max(right, p->position.x);
        }
        const float edge = c.holdAt < 0 ? left + 1 : right - 1;
        scene.pointAt(vec2(c.holdAt == 0 ? middle.x : edge, middle.y));
        scene.game->mouseLeftDown = true;
        scene.ticks(1);
        ASSERT_TRUE(scene.game->tow.holding());

        float farthest = 0; // the hold's lag behind the pointer on the way
        auto moveTo = [&](vec2 from, vec2 to)
        {
            for (int i = 1; i <= c.moveTicks + 100; ++i)
            {
                const float t = std::min(1.0f, static_cast<float>(i) / static_cast<float>(c.moveTicks));
                scene.pointAt(from + (to - from) * t);
                scene.ticks(1);
                farthest =
                    std::max(farthest, (towScene::centreOf(scene.game->tow.held) - scene.pointer()).length());
            }
            if (gentle) // two seconds after the pointer stopped
            {
                EXPECT_LT((towScene::centreOf(scene.game->tow.held) - scene.pointer()).length(), 2.0f);
            }
        };
        const vec2 handle = scene.pointer();
        moveTo(handle, handle + c.shift);
        moveTo(handle + c.shift, handle + vec2(c.shift.x, 0));
        if (gentle)
        {
            EXPECT_LT(farthest, 6.0f);
        }
        scene.game->mouseLeftDown = false;
        scene.ticks(1);
        EXPECT_FALSE(scene.game->tow.holding());

        scene.ticks(AFTER_TICKS);
        EXPECT_EQ(scene.game->currentWorld->springs.size(), springs) << "no spring broke";
        if (!gentle)
            continue; // dropped from high up, it may dive and flood
        twin.ticks(SETTLE_TICKS + 1 + 2 * (c.moveTicks + 100) + 1 + AFTER_TICKS);
        const vec2 end = towScene::centreOf(scene.allPoints());
        const vec2 alone = towScene::centreOf(twin.allPoints());
        EXPECT_NEAR(end.x, middle.x + c.shift.x, 5);
        EXPECT_NEAR(end.y, alone.y, 1.5) << "it floats as high as the twin left alone";
        EXPECT_LT(scene.meanWater(), 0.01);
    }
}

// A press far from every point holds nothing; a hold pulls nothing while
// the world is paused, and another tool gives it up.
TEST(towTest, holdsOnlyWhatIsNearAndPullsOnlyWhileRunning)
{
    towScene scene("ship.png");
    ASSERT_TRUE(scene.loaded);
    scene.pointAt(vec2(0, 50)); // far above the ship
    scene.game->mouseLeftDown = true;
    scene.ticks(1);
    EXPECT_FALSE(scene.game->tow.holding());
    scene.game->mouseLeftDown = false;
    scene.ticks(1);

    scene.game->running = false;
    scene.pointAt(towScene::centreOf(scene.allPoints()));
    scene.game->mouseLeftDown = true;
    scene.ticks(1);
    ASSERT_TRUE(scene.game->tow.holding());
    scene.pointAt(vec2(30, 30));
    scene.ticks(20);
    for (point* p : scene.game->tow.held)
        EXPECT_EQ(p->force, vec2()) << "paused, the hold pulls nothing";
    scene.game->tool = TOOL_SMASH;
    scene.ticks(1);
    EXPECT_FALSE(scene.game->tow.holding());
}
