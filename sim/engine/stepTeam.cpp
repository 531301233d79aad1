#include "sim/engine/stepTeam.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#if defined(__linux__)
#include <climits>
#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>
#else
#include <condition_variable>
#include <mutex>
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
// Before sleeping, a waiter gives its processor away a few times: where
// threads outnumber processors, the one it waits for is often ready to run
// and gets there sooner than through a sleep and a wake-up.
constexpr int YIELDS = 4;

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

// Sleeping and waking, in the kernel where it can: the sleep is refused at
// once when the word no longer holds `seen`, and that comparison is atomic
// with respect to a wake-up on the same word. Elsewhere a lock and a
// condition play that part.
namespace
{
#if defined(__linux__)
void sleepWhile(std::atomic<std::uint32_t>& word, std::uint32_t seen)
{
    // An interruption or a value that has moved on just returns; the caller
    // looks again.
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr,
            0);
}

void wakeAll(std::atomic<std::uint32_t>& word)
{
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr,
            0);
}
#else
std::mutex sleepLock;
std::condition_variable sleeping;

void sleepWhile(std::atomic<std::uint32_t>& word, std::uint32_t seen)
{
    std::unique_lock<std::mutex> hold(sleepLock);
    sleeping.wait(hold, [&] { return word.load(std::memory_order_seq_cst) != seen; });
}

void wakeAll(std::atomic<std::uint32_t>&)
{
    // Taking the lock once puts this wake-up after any check made under it.
    {
        std::lock_guard<std::mutex> hold(sleepLock);
    }
    sleeping.notify_all();
}
#endif

// Whether a count is still short of the target, across wrapping around.
bool shortOf(std::uint32_t now, std::uint32_t target) { return static_cast<std::int32_t>(now - target) < 0; }
} // namespace

// Why no wake-up is lost. The thread that moves a counter on stores the new
// value (V), then loads the count of sleepers (L). A thread about to sleep
// raises that count (I), then loads the value (R) and sleeps only if R is
// still short, in the kernel, which refuses the sleep if the word has moved
// on. All four are sequentially consistent, so they fall into one order that
// keeps each thread's program order: V before L, I before R. If L saw no
// sleeper, L came before I, so V came before R, and R sees the new value: the
// thread does not sleep. Otherwise the mover calls the wake-up after V, and
// the sleeper is either asleep already and woken, or not yet asleep and
// refused. (std::atomic's wait and notify behind a release store do not give
// this: the mover's load of the waiters may be answered before its store
// leaves the processor, x86 included, and a sleeper that registers in that
// moment reads the old value and sleeps for good. The sequentially
// consistent store costs a few nanoseconds, against a round of microseconds.)
void stepTeam::publish(counter& c, std::uint32_t value)
{
    c.value.store(value, std::memory_order_seq_cst);
    if (c.sleepers.load(std::memory_order_seq_cst) != 0)
        wakeAll(c.value);
}

void stepTeam::countOne(counter& c)
{
    c.value.fetch_add(1, std::memory_order_seq_cst);
    if (c.sleepers.load(std::memory_order_seq_cst) != 0)
        wakeAll(c.value);
}

bool stepTeam::spinUntil(const counter& c, std::uint32_t target, int spins)
{
    for (; spins > 0; --spins)
    {
        if (!shortOf(c.value.load(std::memory_order_acquire), target))
            return true;
        relax();
    }
    return !shortOf(c.value.load(std::memory_order_acquire), target);
}

void stepTeam::sleepUntil(counter& c, std::uint32_t target)
{
    c.sleepers.fetch_add(1, std::memory_order_seq_cst);
    for (std::uint32_t now; shortOf(now = c.value.load(std::memory_order_seq_cst), target);)
        sleepWhile(c.value, now);
    c.sleepers.fetch_sub(1, std::memory_order_relaxed);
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
    stopping = true;
    publish(generation, jobsGiven + 1);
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
    counter& mine = arrived[static_cast<std::size_t>(thread)];
    const std::uint32_t reached = mine.value.load(std::memory_order_relaxed) + 1;
    publish(mine, reached);
    for (int other = 0; other < threads; ++other)
        if (other != thread)
            await(arrived[static_cast<std::size_t>(other)], reached, thread);
}

void stepTeam::await(counter& c, std::uint32_t target, int thread)
{
    if (!shortOf(c.value.load(std::memory_order_acquire), target))
        return;
    int& budget = spinFor[static_cast<std::size_t>(thread)].spins;
    if (spinUntil(c, target, budget))
    {
        if (!crowded)
            budget = std::min(2 * budget, BARRIER_SPINS);
        return;
    }
    for (int yields = 0; yields < YIELDS; ++yields)
    {
        std::this_thread::yield();
        if (!shortOf(c.value.load(std::memory_order_acquire), target))
            return;
    }
    const auto asleep = std::chrono::steady_clock::now();
    sleepUntil(c, target);
    if (!crowded && std::chrono::steady_clock::now() - asleep > LONG_SLEEP)
        budget = std::max(budget / 2, LEAST_SPINS);
}

// The job and its context are written before the generation is published,
// and a worker reads them only after it has seen the new generation.
void stepTeam::start(jobFunction f, void* context)
{
    job = f;
    jobContext = context;
    publish(generation, ++jobsGiven);
}

void stepTeam::finish() { await(done, jobsGiven * static_cast<std::uint32_t>(threads - 1), 0); }

void stepTeam::work(int thread)
{
    for (std::uint32_t next = 1;; ++next)
    {
        if (!spinUntil(generation, next, crowded ? 0 : IDLE_SPINS))
            sleepUntil(generation, next);
        if (stopping)
            return;
        job(jobContext, thread);
        countOne(done);
    }
}
