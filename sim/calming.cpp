/*
 * Calms each piece of the world in one step. Points are numbered in the world's order, and springs
 * join them into numbered pieces. Each piece's motion sums are taken block by block of
 * CALMING_BLOCK points and added block after block. Each point's start of step is then drawn the
 * share toward its piece's rigid motion. A share of zero returns before any work.
 */
#include "sim/calming.h"

#include "sim/material.h"
#include "sim/physics.h"
#include "sim/world.h"

#include <algorithm>
#include <unordered_map>

// Point by point in the world's order; the pieces as the springs join them
// now, which within a step is as they were at its start, since springs only
// break after this.
void world::calmPieces(double dt)
{
    const float share = physics::calmingShare(rigidity, dt);
    if (share == 0)
        return;
    const std::vector<point*> all(points.begin(), points.end());
    std::unordered_map<const point*, std::uint32_t> indexOf;
    for (std::size_t i = 0; i < all.size(); ++i)
        indexOf.emplace(all[i], static_cast<std::uint32_t>(i));
    std::vector<std::uint32_t> piece;
    std::vector<std::uint32_t> first;
    numberPieces(
        all.size(),
        [&](auto join)
        {
            for (spring* s : springs)
                join(indexOf.at(s->a), indexOf.at(s->b));
        },
        piece, first);

    std::vector<motionSums> total(first.size());
    std::vector<motionSums> block(first.size());
    std::vector<std::uint32_t> inBlock; // the pieces the block reached
    for (std::size_t from = 0; from < all.size(); from += CALMING_BLOCK)
    {
        const std::size_t to = std::min(all.size(), from + CALMING_BLOCK);
        for (std::size_t i = from; i < to; ++i)
        {
            const point* p = all[i];
            const std::uint32_t k = piece[i];
            // A piece with mass in this block is already listed; the search only runs while its
            // sum is still empty, so massless points cannot list it twice.
            if (block[k].mass == 0 && std::find(inBlock.begin(), inBlock.end(), k) == inBlock.end())
                inBlock.push_back(k);
            block[k].addPoint(p->mat->mass, p->position, p->previousPosition, all[first[k]]->position);
        }
        for (std::uint32_t k : inBlock)
        {
            total[k].add(block[k]);
            // Cleared so that the next block's sums for this piece start from zero.
            block[k] = motionSums();
        }
        inBlock.clear();
    }
    std::vector<rigidMotion> motion(first.size());
    for (std::size_t k = 0; k < first.size(); ++k)
        motion[k] = rigidMotionOf(total[k], all[first[k]]->position);
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i]->previousPosition =
            calmedStart(all[i]->position, all[i]->previousPosition, motion[piece[i]], share);
}
