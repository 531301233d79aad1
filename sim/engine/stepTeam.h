#pragma once
// The threads a world step runs on.
//
// A step is a long chain of short stages (a round of levels takes a few
// microseconds), each of which every thread must finish before the next may
// start. So the team keeps its threads for as long as the world lives: a
// step hands all of them a job, and inside it the threads meet at light
// barriers, spinning for the short while a stage takes and only then going to
// sleep until the others arrive. Between jobs the workers sleep too.
//
// A team of one has no worker thread at all: the job runs on the caller and
// a barrier does nothing.

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

// How many threads a step runs on: FLOTSIM_THREADS if it holds a whole
// number from 1 to MOST_STEP_THREADS, else as many as the processors this
// program may use, at most 8. Any other value of FLOTSIM_THREADS is reported
// on standard output, once.
int stepThreads();
// Sets that number for the steps from now on (tests and benchmarks); 0 goes
// back to the default.
void setStepThreads(int threads);
constexpr int MOST_STEP_THREADS = 64;
// A value of FLOTSIM_THREADS: the number of threads it asks for, 0 when
// there is none (unset or empty), -1 when it is no whole number from 1 to
// MOST_STEP_THREADS.
int parseStepThreads(const char* text);

class stepTeam
{
public:
    explicit stepTeam(int threads);
    ~stepTeam();
    stepTeam(const stepTeam&) = delete;
    stepTeam& operator=(const stepTeam&) = delete;

    // The threads that run the job on hand.
    int size() const { return alone ? 1 : threads; }

    // Runs job(thread) on every thread of the team, the caller being thread
    // 0, and returns when all have finished. With `onCaller`, the caller runs
    // it alone, as thread 0 of a team of one, and the workers sleep on: for
    // jobs too small to be worth waking them.
    template <class Job> void run(Job& job, bool onCaller = false)
    {
        if (threads == 1 || onCaller)
        {
            alone = true;
            job(0);
            alone = false;
            return;
        }
        start([](void* j, int thread) { (*static_cast<Job*>(j))(thread); }, &job);
        job(0);
        finish();
    }

    // Inside a job: returns once every thread of the team has called it as
    // often as this one, so that what each wrote before is seen by all after.
    void sync(int thread);

private:
    using jobFunction = void (*)(void*, int);
    void start(jobFunction f, void* context);
    void finish();
    void work(int thread);

    // Each on a cache line of its own, so that a thread spinning on one
    // does not slow down the writer of another. Any thread may wait for a
    // counter to reach a value.
    struct alignas(64) counter
    {
        std::atomic<std::uint32_t> value{0};    // counts on through wrapping around
        std::atomic<std::uint32_t> sleepers{0}; // threads asleep, or about to sleep, on value
    };
    static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
                      std::atomic<std::uint32_t>::is_always_lock_free,
                  "a counter's value is the word the kernel sleeps on");
    // A thread's own: how long it spins at a barrier before it sleeps.
    struct alignas(64) patience
    {
        int spins;
    };
    // Barrier waits: until the counter has reached `target`, spinning first
    // for as long as the thread's patience lasts.
    void await(counter& c, std::uint32_t target, int thread);
    // The two halves of every wait and every wake-up (stepTeam.cpp argues
    // why no wake-up can be lost between them).
    static bool spinUntil(const counter& c, std::uint32_t target, int spins);
    static void sleepUntil(counter& c, std::uint32_t target);
    static void publish(counter& c, std::uint32_t value);
    static void countOne(counter& c);

    const int threads;
    bool alone = false;                 // a job on the caller alone is under way
    const bool crowded;                 // more threads than processors: sleep at once
    std::unique_ptr<counter[]> arrived; // barriers each thread has reached
    std::unique_ptr<patience[]> spinFor;

    // The job on hand: a new job raises the generation; each worker counts
    // itself done when it has run it. The generation is raised once more to
    // stop the workers.
    jobFunction job = nullptr;
    void* jobContext = nullptr;
    counter generation;
    counter done;
    std::uint32_t jobsGiven = 0;
    bool stopping = false;
    std::vector<std::thread> workers;
};
