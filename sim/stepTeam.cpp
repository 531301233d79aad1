#include "sim/stepTeam.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#if defined(__linux__)
#include <sched.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace
{
constexpr int DEFAULT_MOST_THREADS = 8;
// How long a thread waiting at a barrier spins before it sleeps: about 10 to
// 50 microseconds, several rounds' worth, and far less than the scheduler's
// time slice. A thread whose sleeps last long (the machine is busy and the
// threads it waits for have been preempted) spins less and less, so as not
// to take the processor from them; one that gets through by spinning spins
// longer again. A team with more threads than processors sleeps at once.
constexpr int BARRIER_SPINS = 1000;
constexpr int LEAST_SPINS = 16;
constexpr auto LONG_SLEEP = std::chrono::milliseconds(1);
// How long an idle worker spins for the next job before it sleeps: long
// enough to bridge the short serial stretches inside a step, short against
// the 20 ms between steps.
constexpr int IDLE_SPINS = 4000;

std::atomic<int> chosenThreads{0}; // set by setStepThreads; 0 for the default

void relax()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

int processors()
{
#if defined(__linux__)
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        return std::max(1, CPU_COUNT(&allowed));
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace

int parseStepThreads(const char* text)
{
    if (!text || !*text)
        return 0;
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (*end != '\0' || n < 1 || n > MOST_STEP_THREADS)
        return -1;
    return static_cast<int>(n);
}

int stepThreads()
{
    if (const int chosen = chosenThreads.load(std::memory_order_relaxed))
        return chosen;
    static const int byDefault = []
    {
        const int byMachine = std::min(processors(), DEFAULT_MOST_THREADS);
        const int fromEnvironment = parseStepThreads(std::getenv("FLOTSIM_THREADS"));
        if (fromEnvironment < 0)
            std::cout << "Warning: FLOTSIM_THREADS must be a whole number from 1 to " << MOST_STEP_THREADS
                      << "; stepping on " << byMachine << (byMachine == 1 ? " thread" : " threads")
                      << " instead\n";
        return fromEnvironment > 0 ? fromEnvironment : byMachine;
    }();
    return byDefault;
}

void setStepThreads(int threads)
{
    chosenThreads.store(std::clamp(threads, 0, MOST_STEP_THREADS), std::memory_order_relaxed);
}

stepTeam::stepTeam(int threads)
    : threads(std::clamp(threads, 1, MOST_STEP_THREADS)), crowded(this->threads > processors()),
      arrived(new counter[static_cast<std::size_t>(this->threads)]),
      spinFor(new patience[static_cast<std::size_t>(this->threads)])
{
    for (int t = 0; t < this->threads; ++t)
        spinFor[static_cast<std::size_t>(t)].spins = crowded ? 0 : BARRIER_SPINS;
    for (int t = 1; t < this->threads; ++t)
        workers.emplace_back([this, t] { work(t); });
}

stepTeam::~stepTeam()
{
    {
        std::lock_guard<std::mutex> hold(sleep);
        stopping = true;
        generation.value.fetch_add(1, std::memory_order_release);
    }
    wake.notify_all();
    for (std::thread& worker : workers)
        worker.join();
}

// Every thread counts its own barriers on its own line and reads the
// others'; nobody writes a line another thread writes. A waiting thread
// spins for a while and then sleeps until the counter moves.
void stepTeam::sync(int thread)
{
    if (threads == 1 || alone)
        return;
    std::atomic<std::uint32_t>& mine = arrived[static_cast<std::size_t>(thread)].value;
    const std::uint32_t reached = mine.load(std::memory_order_relaxed) + 1;
    mine.store(reached, std::memory_order_release);
    mine.notify_all();
    for (int other = 0; other < threads; ++other)
        if (other != thread)
            await(arrived[static_cast<std::size_t>(other)], reached, thread);
}

void stepTeam::await(const counter& c, std::uint32_t target, int thread)
{
    // Whether the count is still short of the target, across wrapping.
    auto short_ = [target](std::uint32_t now) { return static_cast<std::int32_t>(now - target) < 0; };
    std::uint32_t now = c.value.load(std::memory_order_acquire);
    if (!short_(now))
        return;
    int& budget = spinFor[static_cast<std::size_t>(thread)].spins;
    for (int spins = budget; spins > 0; --spins)
    {
        relax();
        now = c.value.load(std::memory_order_acquire);
        if (!short_(now))
        {
            if (!crowded)
                budget = std::min(2 * budget, BARRIER_SPINS);
            return;
        }
    }
    const auto asleep = std::chrono::steady_clock::now();
    while (short_(now))
    {
        c.value.wait(now, std::memory_order_acquire);
        now = c.value.load(std::memory_order_acquire);
    }
    if (!crowded && std::chrono::steady_clock::now() - asleep > LONG_SLEEP)
        budget = std::max(budget / 2, LEAST_SPINS);
}

void stepTeam::start(jobFunction f, void* context)
{
    job = f;
    jobContext = context;
    ++jobsGiven;
    {
        // Under the lock, so that a worker about to sleep cannot miss it.
        std::lock_guard<std::mutex> hold(sleep);
        generation.value.store(jobsGiven, std::memory_order_release);
    }
    wake.notify_all();
}

void stepTeam::finish() { await(done, jobsGiven * static_cast<std::uint32_t>(threads - 1), 0); }

void stepTeam::work(int thread)
{
    std::uint32_t seen = 0;
    for (;;)
    {
        int spins = crowded ? 0 : IDLE_SPINS;
        while (generation.value.load(std::memory_order_acquire) == seen && spins > 0)
        {
            --spins;
            relax();
        }
        {
            std::unique_lock<std::mutex> hold(sleep);
            wake.wait(hold, [&] { return generation.value.load(std::memory_order_acquire) != seen; });
            if (stopping)
                return;
            seen = generation.value.load(std::memory_order_relaxed);
        }
        job(jobContext, thread);
        done.value.fetch_add(1, std::memory_order_release);
        done.value.notify_all();
    }
}
