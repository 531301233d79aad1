#include "content/materials.h"
#include "content/shipLoader.h"

#include "sim/world.h"
#include "tests/content/contentTestSupport.h"

#include <memory>

namespace
{
constexpr int FLOAT_STEPS = 500; // ten simulated seconds

// The shipped catalogue and start-up ship: every material is usable, and the
// ship settles into the sea and stays upright and afloat for the first
// seconds, its deck above the water and hardly any water inside.
TEST(sampleShipsTest, startUpShipFloatsUpright)
{
    const Json::Value catalogue = readJsonFile(FLOTSIM_DATA_DIR "/materials.json");
    ASSERT_TRUE(catalogue.isArray());
    std::vector<std::unique_ptr<material>> materials;
    std::vector<material*> list;
    {
        capturedOutput out;
        for (const Json::Value& element : catalogue)
        {
            material* m = materialFromJson(element);
            ASSERT_NE(m, nullptr) << out.str();
            materials.emplace_back(m);
            list.push_back(m);
        }
    }
    EXPECT_GE(materials.size(), 8u);

    world w(vec2(0, -9.8f), 4, 0.01);
    capturedOutput out;
    ship* s = loadShipPicture(w, list, FLOTSIM_DATA_DIR "/ship.png");
    ASSERT_GT(s->points.size(), 2000u);
    const std::size_t springs = w.springs.size();
    for (int i = 0; i < FLOAT_STEPS; ++i)
        w.update(0.02);

    double lowest = 0, highest = 0, sumX = 0, sumY = 0, water = 0;
    for (point* p : w.points)
    {
        lowest = std::min<double>(lowest, p->position.y);
        highest = std::max<double>(highest, p->position.y);
        sumX += p->position.x;
        sumY += p->position.y;
        water += p->water;
    }
    const double n = static_cast<double>(w.points.size());
    double sxy = 0, sxx = 0;
    for (point* p : w.points)
    {
        sxy += (p->position.x - sumX / n) * (p->position.y - sumY / n);
        sxx += (p->position.x - sumX / n) * (p->position.x - sumX / n);
    }
    EXPECT_LT(lowest, -2);                 // it sits in the water...
    EXPECT_GT(lowest, -30);                // ...not on its way down
    EXPECT_GT(sumY / n, 0);                // most of it above the sea
    EXPECT_LT(std::abs(sxy / sxx), 0.05);  // level: no list beyond about 3 degrees
    EXPECT_LT(water, 0.02 * n);            // dry inside
    EXPECT_GT(w.springs.size(), springs * 99 / 100); // whole
}
} // namespace
