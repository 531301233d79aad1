#include "sim/engine/stepArrays.h"
#include "sim/material.h"
#include "sim/world.h"

namespace
{
// Below this, a thread's part of the sums is not worth waking it for.
constexpr std::size_t LEAST_BLOCKS_PER_THREAD = 4;
} // namespace

// The pieces as the schedule's springs join them, numbered by the world's
// order of points, as world::calmPieces numbers them; and the masses, which
// change no more often.
void stepArrays::findPieces(world& w)
{
    const std::size_t n = pointCount();
    const std::uint32_t offPoint = static_cast<std::uint32_t>(n);
    std::vector<std::uint32_t> pieceOfSlot;
    std::vector<std::uint32_t> firstSlot;
    numberPieces(
        n,
        [&](auto join)
        {
            for (std::size_t i = 0; i < endA.size(); ++i)
                if (endA[i] != offPoint)
                    join(slotAt[endA[i]], slotAt[endB[i]]);
        },
        pieceOfSlot, firstSlot);
    pieceAt.resize(n);
    massAt.resize(n);
    for (std::size_t i = 0; i < n; ++i)
    {
        pieceAt[i] = pieceOfSlot[slotAt[i]];
        massAt[i] = w.points.raw(slotAt[i])->mat->mass;
    }
    firstAt.resize(firstSlot.size());
    for (std::size_t k = 0; k < firstSlot.size(); ++k)
        firstAt[k] = placeOf[firstSlot[k]];
    entryOf.assign(static_cast<std::size_t>(team->size()), std::vector<std::int32_t>(firstSlot.size(), -1));
    blockSums.resize((n + CALMING_BLOCK - 1) / CALMING_BLOCK);
    totals.resize(firstSlot.size());
    motions.resize(firstSlot.size());
    piecesFound = true;
}

// This thread's blocks of the world's order of points, each summed into its
// own list, a piece's points one after another.
void stepArrays::sumMotion(int thread)
{
    const std::size_t n = pointCount();
    const share mine = shareOf(blockSums.size(), leastShare(LEAST_BLOCKS_PER_THREAD), thread, team->size());
    std::vector<std::int32_t>& entry = entryOf[static_cast<std::size_t>(thread)];
    for (std::size_t b = mine.from; b < mine.to; ++b)
    {
        std::vector<std::pair<std::uint32_t, motionSums>>& sums = blockSums[b];
        sums.clear();
        const std::size_t end = std::min(n, (b + 1) * CALMING_BLOCK);
        for (std::size_t slot = b * CALMING_BLOCK; slot < end; ++slot)
        {
            const std::uint32_t i = placeOf[slot];
            const std::uint32_t k = pieceAt[i];
            if (entry[k] < 0)
            {
                entry[k] = static_cast<std::int32_t>(sums.size());
                sums.emplace_back(k, motionSums());
            }
            sums[static_cast<std::size_t>(entry[k])].second.addPoint(massAt[i], positions[i], starts[i],
                                                                     positions[firstAt[k]]);
        }
        for (const auto& [k, s] : sums)
            entry[k] = -1;
    }
}

// The blocks' sums in order, on one thread.
void stepArrays::combineMotion()
{
    std::fill(totals.begin(), totals.end(), motionSums());
    for (const std::vector<std::pair<std::uint32_t, motionSums>>& sums : blockSums)
        for (const auto& [k, s] : sums)
            totals[k].add(s);
    for (std::size_t k = 0; k < totals.size(); ++k)
        motions[k] = rigidMotionOf(totals[k], positions[firstAt[k]]);
}
