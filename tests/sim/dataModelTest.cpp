// The world's objects as code outside the simulation sees them: the ends of a
// spring, the corners and ship of a triangle and the keys of a ship's water
// links are plain pointers, usable wherever a pointer is, and the sets and
// maps list them in address order.

#include "sim/material.h"
#include "sim/world.h"
#include "tests/support/textShip.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <type_traits>
#include <utility>
#include <vector>

static_assert(std::is_same_v<decltype(spring::parent), world*>);
static_assert(std::is_same_v<decltype(spring::a), point*>);
static_assert(std::is_same_v<decltype(spring::b), point*>);
static_assert(std::is_same_v<decltype(spring::mat), material*>);
static_assert(std::is_same_v<decltype(triangle::parent), ship*>);
static_assert(std::is_same_v<decltype(triangle::a), point*>);
static_assert(std::is_same_v<decltype(triangle::b), point*>);
static_assert(std::is_same_v<decltype(triangle::c), point*>);
static_assert(std::is_same_v<decltype(point::parent), world*>);
static_assert(std::is_same_v<decltype(point::mat), material*>);
static_assert(std::is_same_v<decltype(ship::parent), world*>);
static_assert(std::is_same_v<decltype(ship::waterLinks)::key_type, point*>);
static_assert(
    std::is_same_v<decltype(std::declval<decltype(ship::waterLinks)::value_type&>().first), point*>);

namespace
{
class dataModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        iron.isHull = true;
        // A hull with a wooden inside, and a second ship made after it.
        // clang-format off
        first = buildTextShip(w,
                              {"wwww",
                               "IwwI",
                               "IIII"},
                              {{'w', &wood}, {'I', &iron}});
        // clang-format on
        second = buildBlock(w, 3, 2, &wood);
    }
    void TearDown() override { delete w; }

    material wood;
    material iron;
    world* w = new world(vec2(0, -9.8f), 4, 0.01);
    ship* first = nullptr;
    ship* second = nullptr;
};

template <class Range> std::vector<point*> inOrder(const Range& r) { return {r.begin(), r.end()}; }

bool ascendingAddresses(const std::vector<point*>& v)
{
    return std::is_sorted(v.begin(), v.end(), std::less<point*>()) &&
           std::adjacent_find(v.begin(), v.end()) == v.end();
}
} // namespace

TEST_F(dataModelTest, springEndsAreThePointsTheyJoin)
{
    ASSERT_FALSE(w->springs.empty());
    for (spring* s : w->springs)
    {
        auto* a = s->a;
        static_assert(std::is_same_v<decltype(a), point*>);
        point*& held = s->b; // a reference to the field itself, as to any pointer
        point** where = &s->b;
        EXPECT_EQ(*where, held);
        const std::set<point*> ends{s->a, s->b};
        EXPECT_EQ(ends.size(), 2u);
        for (point* end : ends)
        {
            EXPECT_EQ(end->parent, w);
            EXPECT_TRUE(end->attachedSprings.contains(s));
        }
        EXPECT_EQ(std::count(w->points.begin(), w->points.end(), a), 1);
    }
}

TEST_F(dataModelTest, triangleCornersAndShipArePlainPointers)
{
    for (ship* sh : {first, second})
    {
        ASSERT_FALSE(sh->triangles.empty());
        for (triangle* t : sh->triangles)
        {
            ship* owner = t->parent;
            EXPECT_EQ(owner, sh);
            std::set<point*> corners;
            for (auto* c : {t->a, t->b, t->c})
            {
                static_assert(std::is_same_v<decltype(c), point*>);
                EXPECT_TRUE(c->triangles.contains(t));
                EXPECT_TRUE(sh->points.contains(c));
                corners.insert(c);
            }
            EXPECT_EQ(corners.size(), 3u);
        }
    }
}

TEST_F(dataModelTest, waterLinksAreKeyedByPointPointersInAddressOrder)
{
    for (ship* sh : {first, second})
    {
        // The links the springs say there are: along every spring with a
        // non-hull end, both ways.
        std::map<point*, std::set<point*>> expected;
        for (spring* s : w->springs)
            if (sh->points.contains(s->a) && !(s->a->mat->isHull && s->b->mat->isHull))
            {
                expected[s->a].insert(s->b);
                expected[s->b].insert(s->a);
            }

        std::map<point*, std::set<point*>> seen;
        std::vector<point*> keys;
        for (auto& [q, neighbours] : sh->waterLinks)
        {
            static_assert(std::is_same_v<decltype(q), point*>);
            keys.push_back(q);
            EXPECT_TRUE(ascendingAddresses(inOrder(neighbours)));
            seen[q] = std::set<point*>(neighbours.begin(), neighbours.end());
            point* found = sh->waterLinks.find(q)->first;
            EXPECT_EQ(found, q);
        }
        EXPECT_TRUE(ascendingAddresses(keys));
        EXPECT_EQ(seen, expected);
        EXPECT_TRUE(ascendingAddresses(inOrder(sh->points)));
    }

    // Cutting a link by hand, by pointer, from both ends.
    point* q = first->waterLinks.begin()->first;
    point* n = *first->waterLinks[q].begin();
    first->waterLinks[q].erase(n);
    first->waterLinks.at(n).erase(q);
    EXPECT_FALSE(first->waterLinks[q].contains(n));
    EXPECT_FALSE(first->waterLinks[n].contains(q));
}
