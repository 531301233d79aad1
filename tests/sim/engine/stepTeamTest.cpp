#include "sim/engine/stepTeam.h"

#include "sim/engine/stepSchedule.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <gtest/gtest.h>
#include <iostream>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

// Rounds of work that each read what every thread wrote in the round
// before: a barrier that let a thread through early shows up as a stale
// value. Teams larger than the machine's processors take turns at every
// barrier, so the crowded path is taken too.
TEST(stepTeamTest, syncOrdersEveryRound)
{
    constexpr int ROUNDS = 300;
    for (int threads : {1, 2, 3, 8})
    {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        stepTeam team(threads);
        ASSERT_EQ(team.size(), threads);
        std::vector<int> slots(static_cast<std::size_t>(threads), -1);
        std::atomic<int> stale{0};
        std::set<std::thread::id> ids;
        std::vector<std::thread::id> idOf(static_cast<std::size_t>(threads));
        auto job = [&](int thread)
        {
            idOf[static_cast<std::size_t>(thread)] = std::this_thread::get_id();
            for (int round = 0; round < ROUNDS; ++round)
            {
                slots[static_cast<std::size_t>(thread)] = round;
                team.sync(thread);
                for (int other = 0; other < threads; ++other)
                    if (slots[static_cast<std::size_t>(other)] != round)
                        ++stale;
                team.sync(thread);
            }
        };
        // Twice, for a job after the workers have gone to sleep.
        team.run(job);
        team.run(job);
        EXPECT_EQ(stale.load(), 0);
        ids.insert(idOf.begin(), idOf.end());
        EXPECT_EQ(ids.size(), static_cast<std::size_t>(threads)) << "every part runs on a thread of its own";
        EXPECT_EQ(idOf[0], std::this_thread::get_id()) << "the caller is thread 0";
    }
}

// A job run on the caller alone sees a team of one, whose barriers do not
// wait for the sleeping workers; the next job has them all again.
TEST(stepTeamTest, smallJobsRunOnTheCallerAlone)
{
    stepTeam team(3);
    std::vector<int> ran;
    std::vector<int> sizes;
    auto job = [&](int thread)
    {
        if (thread == 0)
            sizes.push_back(team.size());
        team.sync(thread);
        if (thread == 0)
            ran.push_back(thread);
    };
    team.run(job, true);
    EXPECT_EQ(sizes, std::vector<int>{1});
    EXPECT_EQ(ran, std::vector<int>{0});
    std::atomic<int> calls{0};
    auto count = [&](int thread)
    {
        ++calls;
        team.sync(thread);
    };
    team.run(count);
    EXPECT_EQ(calls.load(), 3);
    team.run(count, true);
    EXPECT_EQ(calls.load(), 4);
}

// FLOTSIM_THREADS: a whole number of threads in range, or nothing at all;
// anything else is refused rather than half read.
TEST(stepTeamTest, threadCountFromTheEnvironment)
{
    struct parseCase
    {
        const char* text;
        int threads;
    };
    const parseCase cases[] = {
        {nullptr, 0},             // unset
        {"", 0},                  // set but empty
        {"1", 1},                 // the step on the calling thread alone
        {"8", 8},     {"64", 64}, // the most
        {"65", -1},               // more
        {"0", -1},                // none
        {"-2", -1},               // negative
        {"4x", -1},               // trailing text
        {"two", -1},              // no number
        {"2.5", -1},              // no whole number
    };
    for (const parseCase& c : cases)
    {
        SCOPED_TRACE(c.text ? c.text : "(unset)");
        EXPECT_EQ(parseStepThreads(c.text), c.threads);
    }
}

// Shares of a count cover it exactly once and leave small counts to few
// threads.
TEST(stepTeamTest, sharesCoverEachItemOnce)
{
    struct shareCase
    {
        std::size_t count, leastShare;
        int threads;
        int partsWithWork;
    };
    const shareCase cases[] = {
        {0, 1, 4, 0},      // nothing to share
        {10, 256, 8, 1},   // too few for a second thread
        {1000, 256, 8, 3}, // enough for three
        {1000, 1, 3, 3},   // every thread
        {7, 1, 8, 7},      // more threads than items
    };
    for (const shareCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.count << " items, " << c.threads << " threads");
        std::vector<int> covered(c.count, 0);
        int parts = 0;
        for (int t = 0; t < c.threads; ++t)
        {
            const share s = shareOf(c.count, c.leastShare, t, c.threads);
            parts += s.to > s.from;
            for (std::size_t i = s.from; i < s.to; ++i)
                ++covered[i];
        }
        EXPECT_EQ(parts, c.partsWithWork);
        for (std::size_t i = 0; i < c.count; ++i)
            EXPECT_EQ(covered[i], 1) << "item " << i;
    }
}

namespace
{
// Visits along a row of points, each touching two neighbours, in an order
// that makes many levels: levels, skew and rounds all come into play.
constexpr std::size_t ROW = 400;
std::vector<std::array<std::uint32_t, 2>> rowVisits()
{
    std::vector<std::array<std::uint32_t, 2>> visits;
    for (std::uint32_t step : {7u, 3u, 1u, 11u})
        for (std::uint32_t p = 0; p + 1 < ROW; p += step)
            visits.push_back({p, p + 1});
    return visits;
}
} // namespace

// Pass k runs level l in round l + k skew. For every point, its visits in
// the order they must come (pass by pass, array order within a pass) must
// fall in strictly later rounds, with and without the search for a smaller
// skew, and when the levels are taken over from an earlier schedule.
TEST(stepTeamTest, planKeepsEveryPointsOrderAcrossPasses)
{
    constexpr int PASSES = 15;
    const std::vector<std::array<std::uint32_t, 2>> visits = rowVisits();
    std::vector<std::uint32_t> earlier; // the levels of the searched plan
    for (int variant = 0; variant < 3; ++variant)
    {
        SCOPED_TRACE(variant == 0 ? "as early as possible" : variant == 1 ? "searched" : "taken over");
        levelPlanner planner(ROW);
        for (std::size_t v = 0; v < visits.size(); ++v)
            planner.add(visits[v], variant == 2 ? earlier[v] : 0);
        std::vector<std::uint32_t> order;
        levelSchedule schedule;
        planner.plan(order, schedule, PASSES, variant == 1);
        ASSERT_EQ(order.size(), visits.size());
        const std::vector<std::uint32_t> byRun = schedule.visitLevels();
        std::vector<std::uint32_t> level(visits.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            level[order[i]] = byRun[i];
        if (variant == 1)
        {
            earlier = level;
            EXPECT_LT(schedule.skew, schedule.levels() / 4) << "the passes should overlap";
        }
        std::vector<std::uint64_t> lastRound(ROW, 0);
        std::vector<bool> touched(ROW, false);
        for (int pass = 0; pass < PASSES; ++pass)
            for (std::size_t v = 0; v < visits.size(); ++v)
            {
                const std::uint64_t round = level[v] + static_cast<std::uint64_t>(pass) * schedule.skew;
                for (std::uint32_t p : visits[v])
                {
                    if (touched[p])
                    {
                        ASSERT_GT(round, lastRound[p])
                            << "point " << p << ", pass " << pass << ", visit " << v;
                    }
                    touched[p] = true;
                    lastRound[p] = round;
                }
            }
    }
}

// The passes run on a team visit every visit of every pass once, and never
// two visits of one point at the same time.
TEST(stepTeamTest, passesRunEveryVisitOnceAndApart)
{
    constexpr int PASSES = 5;
    const std::vector<std::array<std::uint32_t, 2>> visits = rowVisits();
    levelPlanner planner(ROW);
    for (const auto& v : visits)
        planner.add(v);
    std::vector<std::uint32_t> order;
    levelSchedule schedule;
    planner.plan(order, schedule, PASSES, true);

    for (int threads : {1, 2, 3})
    {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        stepTeam team(threads);
        std::vector<std::atomic<int>> runs(visits.size() * PASSES);
        std::vector<std::atomic<int>> busy(ROW);
        std::atomic<int> clashes{0};
        auto job = [&](int thread)
        {
            runPasses(schedule, PASSES, 1, team, thread,
                      [&](int pass, std::size_t from, std::size_t to)
                      {
                          for (std::size_t i = from; i < to; ++i)
                          {
                              const std::uint32_t v = order[i];
                              ++runs[static_cast<std::size_t>(pass) * visits.size() + v];
                              for (std::uint32_t p : visits[v])
                                  clashes += busy[p].exchange(1);
                              for (int wait = 0; wait < 200; ++wait)
                                  std::atomic_signal_fence(std::memory_order_seq_cst);
                              for (std::uint32_t p : visits[v])
                                  busy[p] = 0;
                          }
                      });
        };
        team.run(job);
        for (const std::atomic<int>& r : runs)
            ASSERT_EQ(r.load(), 1);
        EXPECT_EQ(clashes.load(), 0);
    }
}

namespace
{
// How many barriers each stress run passes: FLOTSIM_STRESS_BARRIERS, for the
// long runs of the soak script, or the given number (a tenth of it under the
// sanitizers, which slow every barrier down many times).
long stressBarriers(long byDefault)
{
    const char* text = std::getenv("FLOTSIM_STRESS_BARRIERS");
    const long n = text ? std::atol(text) : 0;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    byDefault /= 10;
#endif
    return n > 0 ? n : byDefault;
}

// Runs `barriers` barriers on a team of `threads`, in jobs of `perJob`, with
// random short work between them and, now and then, a thread that dawdles
// long enough for the others to give up spinning and sleep. A watchdog turns
// a hang (no thread passing a barrier for `patience`) into a failure that
// prints how far each thread got, and ends the process, since threads asleep
// for good cannot be joined.
void stressBarriers(int threads, long barriers, long perJob, std::chrono::seconds patience)
{
    stepTeam team(threads);
    std::vector<std::atomic<long>> passed(static_cast<std::size_t>(threads));
    std::mutex m;
    std::condition_variable finished;
    bool over = false;
    std::thread watchdog(
        [&]
        {
            std::vector<long> last(passed.size(), -1);
            auto still = std::chrono::steady_clock::now();
            std::unique_lock<std::mutex> hold(m);
            while (!finished.wait_for(hold, std::chrono::milliseconds(200), [&] { return over; }))
            {
                bool moved = false;
                for (std::size_t t = 0; t < passed.size(); ++t)
                {
                    const long now = passed[t].load(std::memory_order_relaxed);
                    moved |= now != last[t];
                    last[t] = now;
                }
                if (moved)
                    still = std::chrono::steady_clock::now();
                else if (std::chrono::steady_clock::now() - still > patience)
                {
                    std::cout << "Hung at a barrier: " << threads << " threads, barriers passed by each:";
                    for (long p : last)
                        std::cout << ' ' << p;
                    std::cout << std::endl;
                    std::_Exit(EXIT_FAILURE);
                }
            }
        });
    std::atomic<long> wrongRounds{0};
    std::vector<long> round(static_cast<std::size_t>(threads), 0);
    for (long first = 0; first < barriers; first += perJob)
    {
        const long count = std::min(perJob, barriers - first);
        auto job = [&](int thread)
        {
            std::minstd_rand random(static_cast<unsigned>(first * MOST_STEP_THREADS + thread + 1));
            for (long i = 0; i < count; ++i)
            {
                const unsigned r = static_cast<unsigned>(random());
                if (r % 512 == 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(r % 100));
                else
                    for (unsigned k = r % 256; k > 0; --k)
                        std::atomic_signal_fence(std::memory_order_seq_cst);
                round[static_cast<std::size_t>(thread)] = first + i;
                team.sync(thread);
                // Every other thread has written this round before the
                // barrier and cannot write the next before the next one.
                for (long other : round)
                    if (other != first + i)
                        ++wrongRounds;
                team.sync(thread);
                passed[static_cast<std::size_t>(thread)].store(first + i + 1, std::memory_order_relaxed);
            }
        };
        team.run(job);
    }
    {
        std::lock_guard<std::mutex> hold(m);
        over = true;
    }
    finished.notify_all();
    watchdog.join();
    EXPECT_EQ(wrongRounds.load(), 0);
    for (const std::atomic<long>& p : passed)
        EXPECT_EQ(p.load(), barriers);
}
} // namespace

// Threads that keep going to sleep at the barriers, and the job hand-overs
// between them: a lost wake-up leaves the team asleep for good. Teams larger
// than the machine sleep at nearly every barrier.
TEST(stepTeamTest, barriersNeverLoseAWakeUp)
{
    for (int threads : {2, 3, 8})
    {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        stressBarriers(threads, stressBarriers(threads == 2 ? 100000 : 20000), 1000,
                       std::chrono::seconds(20));
    }
}
