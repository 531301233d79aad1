#include "sim/vec.h"

#include <gtest/gtest.h>

TEST(vec2Test, placeholder)
{
    EXPECT_EQ(vec2(3, 4).length(), 5.0f);
}
