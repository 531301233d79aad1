#include "sim/storage/pooledSets.h"

#include "sim/material.h"
#include "sim/world.h"

#include <gtest/gtest.h>
#include <random>
#include <set>
#include <vector>

namespace
{
// Points to fill sets with; their pool numbers follow creation order.
class pooledSetsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < 300; ++i)
            made.push_back(new point(w, vec2(static_cast<float>(i), 0), &wood, 1));
    }
    void TearDown() override { delete w; }

    // Random insertions and erasures, mirrored in std::set; the set under
    // test must show the same entries in the same (creation) order after
    // every operation, also while entries are erased during a walk.
    template <class Set> void matchesModel(Set& set, std::size_t span, int operations)
    {
        std::mt19937 random(7);
        std::set<point*> model;
        for (int op = 0; op < operations; ++op)
        {
            point* p = made[random() % span];
            if (random() % 3 != 0)
                EXPECT_EQ(set.insert(p).second, model.insert(p).second);
            else
                EXPECT_EQ(set.erase(p), model.erase(p));
            if (op % 50 == 49)
            {
                // Erase every third entry while walking, as the removal cascade does.
                int k = 0;
                for (auto it = set.begin(); it != set.end();)
                    if (k++ % 3 == 0)
                    {
                        model.erase(*it);
                        it = set.erase(it);
                    }
                    else
                        ++it;
            }
            ASSERT_EQ(std::vector<point*>(set.begin(), set.end()),
                      std::vector<point*>(model.begin(), model.end()))
                << "after operation " << op;
            ASSERT_EQ(set.size(), model.size());
            ASSERT_EQ(set.empty(), model.empty());
            ASSERT_EQ(set.contains(p), model.count(p) == 1);
        }
    }

    material wood;
    world* w = new world(vec2(0, -9.8f), 4, 0.01);
    std::vector<point*> made;
};
} // namespace

TEST_F(pooledSetsTest, smallSetsKeepCreationOrderInsideAndOnTheHeap)
{
    smallPoolSet<point, 4> few; // spills to the heap past four entries
    matchesModel(few, 12, 600);
    smallPoolSet<point, 8> many;
    matchesModel(many, made.size(), 2000);
    EXPECT_GT(many.size(), 8u); // it did run on the heap
}

TEST_F(pooledSetsTest, smallSetCopiesAndMovesAreIndependent)
{
    for (std::size_t entries : {3u, 40u}) // inside the set, and on the heap
    {
        SCOPED_TRACE(entries);
        smallPoolSet<point, 8> original;
        for (std::size_t i = entries; i-- > 0;)
            original.insert(made[i * 5]);
        const std::vector<point*> contents(original.begin(), original.end());

        smallPoolSet<point, 8> copy(original);
        copy.erase(made[0]);
        EXPECT_EQ(std::vector<point*>(original.begin(), original.end()), contents);

        smallPoolSet<point, 8> assigned;
        assigned.insert(made[299]);
        assigned = original;
        EXPECT_EQ(std::vector<point*>(assigned.begin(), assigned.end()), contents);

        smallPoolSet<point, 8> moved(std::move(assigned));
        EXPECT_EQ(std::vector<point*>(moved.begin(), moved.end()), contents);
        EXPECT_TRUE(assigned.empty()); // NOLINT(bugprone-use-after-move): a moved-from set is empty
        assigned.insert(made[1]);      // and usable
        EXPECT_EQ(assigned.size(), 1u);

        // Shrinking after most entries went keeps the rest.
        for (std::size_t i = 1; i < entries; ++i)
            moved.erase(made[i * 5]);
        moved.shrinkToFit();
        EXPECT_EQ(std::vector<point*>(moved.begin(), moved.end()), std::vector<point*>{made[0]});
    }
}

TEST_F(pooledSetsTest, bitSetsKeepCreationOrderWhereverEntriesFall)
{
    // The first entry lies in the middle, so later ones land before the
    // covered range as well as after it.
    poolBitSet<point> set;
    set.insert(made[150]);
    EXPECT_EQ(*set.begin(), made[150]);
    set.erase(made[150]);
    matchesModel(set, made.size(), 3000);

    // Trimmed to its entries it still takes new ones at either end.
    set.shrinkToFit();
    std::set<point*> expected(set.begin(), set.end());
    for (point* p : {made.front(), made.back()})
    {
        set.insert(p);
        expected.insert(p);
    }
    EXPECT_EQ(std::vector<point*>(set.begin(), set.end()),
              std::vector<point*>(expected.begin(), expected.end()));
    EXPECT_EQ(set.find(made.front()), set.begin());
}

TEST_F(pooledSetsTest, poolPointersStandForTheirObjects)
{
    poolPtr<point> none;
    EXPECT_EQ(static_cast<point*>(none), nullptr);
    for (point* p : {made.front(), made[137], made.back()})
    {
        poolPtr<point> held = p;
        EXPECT_EQ(static_cast<point*>(held), p);
        EXPECT_EQ(&held->position, &p->position);
    }
    none = made[3];
    EXPECT_TRUE(none == made[3]);
    none = nullptr;
    EXPECT_TRUE(none == nullptr);
}
