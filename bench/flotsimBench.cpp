// Flotsim's benchmark: how long a simulation step takes and where the time
// goes, on one thread and on the step's default number of threads, at
// Rigidity 0 and at the highest, how fast ships load and go away, what a
// point costs in memory, and how big a ship can be while keeping one step per
// 20 ms tick on the default threads.
//
//   flotsimBench [--quick] [--threads N,M,...] [--data <folder holding data/>]
//
// The sample ships are data/ship.png and data/ships/*.png under the data
// folder (the repository by default), built with data/materials.json.
//
// Every figure is the median of several runs, so that a burst of load from
// elsewhere on a shared machine does not skew it; compare figures within one
// run rather than between machines.

#include "bench/benchSupport.h"
#include "content/materials.h"
#include "content/shipLoader.h"
#include "game/gameController.h"
#include "sim/engine/stepTeam.h"
#include "sim/material.h"
#include "sim/physics.h"
#include "sim/storage/pool.h"
#include "sim/world.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <malloc.h>
#include <string>
#include <unistd.h>
#include <vector>
#include <wx/image.h>
#include <wx/init.h>

namespace
{
// Heap bytes in use: the general heap plus the pools that points, springs and
// triangles come from.
std::size_t heapBytes()
{
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd + pointPool().bytesInUse() + springPool().bytesInUse() +
           trianglePool().bytesInUse();
}

struct shipFigures
{
    std::string name;
    int threads = 1;
    int rigidity = 0;
    std::size_t points = 0;
    std::size_t springs = 0;
    double loadMs = 0;
    double bytesPerPoint = 0;
    stepTimings step;
    double stepMs = 0;
    double teardownMs = 0;
};

world* newWorld() { return new world(vec2(0, -9.8f), 4, 0.01); }

// The plain step, and the one with the most sweeps and calming.
constexpr int RIGIDITIES[] = {0, physics::MOST_RIGIDITY};

// Loads the picture, optionally floods it, steps it and takes it down again,
// repeating the whole for the medians.
shipFigures measureShip(const std::string& name, const std::string& picture,
                        const std::vector<material*>& materials, bool flooded, int rigidity, int steps,
                        int repeats)
{
    shipFigures f;
    f.name = name + (flooded ? ", flooded" : ", dry");
    f.threads = stepThreads();
    f.rigidity = rigidity;
    std::vector<double> load, memory, pointPass, sweeps, breaking, water, total, teardown;
    std::cout.setstate(std::ios::failbit); // the loader's "Loaded ship" line
    for (int r = 0; r < repeats; ++r)
    {
        malloc_trim(0);
        const std::size_t before = heapBytes();
        auto start = benchClock::now();
        world* w = newWorld();
        w->rigidity = rigidity;
        loadShipPicture(*w, materials, picture);
        load.push_back(millisecondsSince(start));
        f.points = w->points.size();
        f.springs = w->springs.size();
        if (flooded)
            for (point* p : w->points)
                p->water = 1.2;
        // The first step sets up what later steps reuse; memory counts it.
        w->update(TICK_DT);
        if (f.points)
            memory.push_back(static_cast<double>(heapBytes() - before) / static_cast<double>(f.points));
        for (int i = 0; i < steps; ++i)
        {
            start = benchClock::now();
            w->update(TICK_DT);
            total.push_back(millisecondsSince(start));
            pointPass.push_back(w->lastStepTimings.pointPass);
            sweeps.push_back(w->lastStepTimings.springSweeps);
            breaking.push_back(w->lastStepTimings.breakPass);
            water.push_back(w->lastStepTimings.waterStep);
        }
        start = benchClock::now();
        delete w;
        teardown.push_back(millisecondsSince(start));
    }
    std::cout.clear();
    f.loadMs = median(load);
    f.bytesPerPoint = median(memory);
    f.stepMs = median(total);
    f.step = {median(pointPass), median(sweeps), median(breaking), median(water)};
    f.teardownMs = median(teardown);
    return f;
}

void printHeader()
{
    std::printf("%-34s %7s %8s %9s %9s %8s %8s %8s %8s %8s %8s %8s %9s\n", "ship", "threads", "rigidity",
                "points", "springs", "step ms", "points", "springs", "break", "water", "load ms", "B/point",
                "free ms");
}

void print(const shipFigures& f)
{
    std::printf("%-34s %7d %8d %9zu %9zu %8.2f %8.2f %8.2f %8.2f %8.2f %8.1f %8.0f %9.2f\n", f.name.c_str(),
                f.threads, f.rigidity, f.points, f.springs, f.stepMs, f.step.pointPass, f.step.springSweeps,
                f.step.breakPass, f.step.waterStep, f.loadMs, f.bytesPerPoint, f.teardownMs);
    std::fflush(stdout);
}

// "1,2,4" into thread counts; false unless every one is a count a step takes
// (read as FLOTSIM_THREADS is).
bool parseThreadCounts(const std::string& text, std::vector<int>& counts)
{
    std::vector<int> parsed;
    std::size_t at = 0;
    while (at <= text.size())
    {
        const std::size_t comma = std::min(text.find(',', at), text.size());
        const int n = parseStepThreads(text.substr(at, comma - at).c_str());
        if (n <= 0)
            return false;
        parsed.push_back(n);
        at = comma + 1;
    }
    counts = parsed;
    return true;
}

// Grows a solid ship of aspect 8:5 until a dry step no longer fits in a
// tick, then narrows the width down to 4 pixels by halving the gap. A size
// fits if the median of 7 steps fits in any of three tries: other work on
// the machine only ever slows a step down, and one busy moment should not
// end the search.
void findLargestRealTimeShip(const std::filesystem::path& folder, const std::vector<material*>& materials,
                             int rigidity)
{
    const double tickMs = TICK_DT * 1000;
    std::size_t best = 0;
    auto fits = [&](int width)
    {
        const std::string picture = writeSolidPicture(folder, width, width * 5 / 8);
        bool fitted = false;
        for (int attempt = 0; attempt < 3 && !fitted; ++attempt)
        {
            const shipFigures f = measureShip("solid", picture, materials, false, rigidity, 7, 1);
            if (f.stepMs <= tickMs)
            {
                fitted = true;
                best = std::max(best, f.points);
            }
        }
        std::filesystem::remove(picture);
        return fitted;
    };
    int fitting = 0;
    int tooBig = 160;
    while (fits(tooBig))
    {
        fitting = tooBig;
        tooBig += 40;
    }
    while (tooBig - fitting > 4)
    {
        const int middle = (fitting + tooBig) / 2;
        if (fits(middle))
            fitting = middle;
        else
            tooBig = middle;
    }
    std::printf(
        "\nLargest solid ship stepping within one %.0f ms tick on %d threads at Rigidity %d: %zu points\n",
        tickMs, stepThreads(), rigidity, best);
}
} // namespace

int main(int argc, char** argv)
{
    bool quick = false;
    std::filesystem::path data = ".";
    // One thread, and the default (FLOTSIM_THREADS or the processors, at most 8).
    const int defaultThreads = stepThreads();
    std::vector<int> threadCounts = {1};
    if (defaultThreads > 1)
        threadCounts.push_back(defaultThreads);
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--quick")
            quick = true;
        else if (arg == "--data" && i + 1 < argc)
            data = argv[++i];
        else if (arg == "--threads" && i + 1 < argc && parseThreadCounts(argv[++i], threadCounts))
            continue;
        else
        {
            std::cerr << "usage: flotsimBench [--quick] [--threads N,M,...] [--data <folder holding "
                         "data/materials.json>]\n";
            return 2;
        }
    }
    wxInitializer toolkit;
    if (!toolkit.IsOk())
        return 1;
    wxInitAllImageHandlers();

    char folderTemplate[] = "/tmp/flotsimBench-XXXXXX";
    if (!mkdtemp(folderTemplate))
        return 1;
    const std::filesystem::path folder = folderTemplate;

    material grey = solidMaterial();
    const std::vector<material*> solidCatalogue = {&grey};

    struct solidCase
    {
        int width, height, steps, repeats;
    };
    std::vector<solidCase> solids = {{100, 100, 40, 3}, {400, 250, 15, 3}, {1000, 1000, 3, 1}};
    if (quick)
        solids = {{100, 100, 5, 1}, {400, 250, 3, 1}};

    printHeader();
    for (const solidCase& c : solids)
    {
        const std::string picture = writeSolidPicture(folder, c.width, c.height);
        const std::string name = "solid " + std::to_string(c.width) + " x " + std::to_string(c.height);
        for (int rigidity : RIGIDITIES)
            for (bool flooded : {false, true})
                for (int threads : threadCounts)
                {
                    setStepThreads(threads);
                    print(measureShip(name, picture, solidCatalogue, flooded, rigidity, c.steps, c.repeats));
                }
        std::filesystem::remove(picture);
    }

    // The sample ships with the real catalogue, read from the data folder.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(data);
    std::vector<material*> catalogue;
    std::cout.setstate(std::ios::failbit);
    loadMaterials(catalogue);
    std::cout.clear();
    std::vector<std::filesystem::path> samples;
    if (std::filesystem::exists("data/ship.png"))
        samples.push_back("data/ship.png");
    if (std::filesystem::is_directory("data/ships"))
        for (const auto& entry : std::filesystem::directory_iterator("data/ships"))
            if (entry.path().extension() == ".png")
                samples.push_back(entry.path());
    std::sort(samples.begin(), samples.end());
    for (int rigidity : RIGIDITIES)
        for (const auto& sample : samples)
            for (int threads : threadCounts)
            {
                setStepThreads(threads);
                print(measureShip(sample.string(), std::filesystem::absolute(sample).string(), catalogue,
                                  false, rigidity, quick ? 3 : 15, quick ? 1 : 3));
            }
    std::filesystem::current_path(previous);
    for (material* m : catalogue)
        delete m;

    if (!quick)
    {
        setStepThreads(defaultThreads);
        for (int rigidity : RIGIDITIES)
            findLargestRealTimeShip(folder, solidCatalogue, rigidity);
    }
    std::filesystem::remove_all(folder);
    return 0;
}
