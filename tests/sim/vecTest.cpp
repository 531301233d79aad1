#include "sim/vec.h"

#include <gtest/gtest.h>

TEST(vecTest, defaultConstructedVectorsAreZero)
{
    EXPECT_EQ(vec2(), vec2(0, 0));
    EXPECT_EQ(vec3(), vec3(0, 0, 0));
}

TEST(vecTest, lexicographicOrderOfVec2)
{
    struct orderCase
    {
        vec2 a, b;
        bool less;
    };
    const orderCase cases[] = {
        {{1, 2}, {1, 3}, true},  // equal x: y decides
        {{1, 2}, {2, 0}, true},  // x decides even when y is larger
        {{1, 2}, {1, 2}, false}, // not less than itself
        {{2, 0}, {1, 2}, false}, // larger x
    };
    for (const orderCase& c : cases)
    {
        SCOPED_TRACE(c.a.toString() + " < " + c.b.toString());
        EXPECT_EQ(c.a < c.b, c.less);
    }
}

TEST(vecTest, lexicographicOrderOfVec3)
{
    struct orderCase
    {
        vec3 a, b;
        bool less;
    };
    const orderCase cases[] = {
        {{0.5f, 0.5f, 1}, {0.5f, 0.6f, 0}, true}, // green decides before blue
        {{1, 0, 0}, {1, 0, 0}, false},            // equal colours
        {{1, 0, 0}, {1, 0, 0.1f}, true},          // blue breaks a tie
        {{0.2f, 1, 1}, {0.1f, 0, 0}, false},      // red decides first
    };
    for (const orderCase& c : cases)
    {
        SCOPED_TRACE(c.a.toString() + " < " + c.b.toString());
        EXPECT_EQ(c.a < c.b, c.less);
    }
    EXPECT_TRUE(vec3(1, 0, 0) == vec3(1, 0, 0));
}

TEST(vecTest, lengthAndNormalise)
{
    EXPECT_EQ(vec2(3, 4).length(), 5.0f);
    EXPECT_EQ(vec2(3, 4).normalise(), vec2(0.6f, 0.8f));
    EXPECT_EQ(vec3(0, 3, 4).length(), 5.0f);
    // vec3 scales by the reciprocal, which rounds differently from dividing.
    const vec3 n = vec3(0, 3, 4).normalise();
    EXPECT_EQ(n.y, 3 * (1 / 5.0f));
    EXPECT_EQ(n.z, 4 * (1 / 5.0f));
    EXPECT_EQ(vec2(3, 4).dot(vec2(-1, 2)), 5.0f);
}

TEST(vecTest, arithmeticInPlaceReturnsTheVector)
{
    vec3 v(2, 4, 6);
    vec3& r = (v /= 2);
    EXPECT_EQ(&r, &v);
    EXPECT_EQ(v, vec3(1, 2, 3));
    vec2 w(1, 1);
    (w += vec2(1, 2)) *= 2;
    EXPECT_EQ(w, vec2(4, 6));
    w -= vec2(4, 4);
    EXPECT_EQ(w, vec2(0, 2));
    EXPECT_EQ(vec2(1, 2) - vec2(3, 5), vec2(-2, -3));
    EXPECT_EQ(vec2(1, 2) * 3, vec2(3, 6));
    EXPECT_EQ(vec3(3, 6, 9) / 3, vec3(1, 2, 3));
}

TEST(vecTest, textForm)
{
    struct textCase
    {
        std::string text, expected;
    };
    const textCase cases[] = {
        {vec2(1, 2).toString(), "(1, 2)"},                         // whole numbers without a point
        {vec2(0.1f, -3.5f).toString(), "(0.1, -3.5)"},             // float rounding hidden at 6 digits
        {vec3(1, 128 / 255.0f, 0).toString(), "(1, 0.501961, 0)"}, // a colour byte of 128
        {vec3(1e7f, 1e-7f, -0.25f).toString(), "(1e+07, 1e-07, -0.25)"},
    };
    for (const textCase& c : cases)
    {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.text, c.expected);
    }
}
