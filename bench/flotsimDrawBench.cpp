// How long a frame of drawing takes: a solid 400 x 250 ship, dry, drawn
// into a 1024 x 768 window, zoomed out to show the whole ship and at the
// start-up zoom, from the arrays shared by all primitives and, for
// comparison, one begin/end pair per primitive, with the primitives outside
// the view skipped and all of them sent. The ways take turns frame by frame,
// so that a machine busy with other work slows them alike; each figure is
// the median over the frames, in wall-clock and in processor time (the
// renderer's own threads included, and the drawing thread's part of it
// alone). Needs an X server with GLX: run it under
// scripts/gui/inXvfb.py to measure Mesa's software renderer in a private Xvfb.

#include "bench/benchSupport.h"
#include "content/shipLoader.h"
#include "render/culling.h"
#include "render/drawing.h"
#include "render/view.h"
#include "sim/world.h"
#include "tests/support/glWindow.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <unistd.h>
#include <wx/init.h>

namespace
{
constexpr int WIDTH = 1024;
constexpr int HEIGHT = 768;

double processorMilliseconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return t.tv_sec * 1e3 + t.tv_nsec * 1e-6;
}

struct way
{
    const char* name;
    primitiveDrawing drawing;
    bool cull;
    std::vector<double> wall; // ms a frame
    std::vector<double> processor;
    std::vector<double> thisThread; // the drawing thread's part of it
};

// One frame the given way, timed until it is finished.
void drawFrame(world& w, float zoom, way& how, const glWindow& window)
{
    setPrimitiveDrawing(how.drawing);
    allowCulling(how.cull);
    const double processorStart = processorMilliseconds(CLOCK_PROCESS_CPUTIME_ID);
    const double threadStart = processorMilliseconds(CLOCK_THREAD_CPUTIME_ID);
    const auto start = benchClock::now();
    setupFrame(0, 40, zoom, WIDTH, HEIGHT);
    const viewRectangle view = visibleRectangle(0, 40, zoom, WIDTH, HEIGHT);
    w.render(view.left, view.right, view.bottom);
    window.pixels(); // waits for the frame to be finished
    how.wall.push_back(millisecondsSince(start));
    how.processor.push_back(processorMilliseconds(CLOCK_PROCESS_CPUTIME_ID) - processorStart);
    how.thisThread.push_back(processorMilliseconds(CLOCK_THREAD_CPUTIME_ID) - threadStart);
    window.swap();
}
} // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::atoi(argv[1]) : 9;
    wxInitializer toolkit;
    if (!toolkit.IsOk())
        return 1;
    wxInitAllImageHandlers();
    glWindow window(WIDTH, HEIGHT);
    if (!window.ok())
    {
        std::cerr << "flotsimDrawBench needs an X display with GLX (try scripts/gui/inXvfb.py)\n";
        return 1;
    }
    char folderTemplate[] = "/tmp/flotsimDrawBench-XXXXXX";
    if (!mkdtemp(folderTemplate))
        return 1;
    material grey = solidMaterial();
    world w(vec2(0, -9.8f), 4, 0.01);
    std::cout.setstate(std::ios::failbit);
    const std::string picture = writeSolidPicture(folderTemplate, 400, 250);
    loadShipPicture(w, {&grey}, picture);
    std::cout.clear();
    std::filesystem::remove_all(folderTemplate);

    std::printf("Drawing a solid 400 x 250 ship (%zu points, %zu springs) into %d x %d pixels,\n",
                w.points.size(), w.springs.size(), WIDTH, HEIGHT);
    std::printf("median of %d frames a way, the ways taking turns\n", frames);
    std::printf("%-24s %-25s %9s %13s %11s %6s\n", "view", "way", "wall ms", "processor ms", "drawing ms",
                "ratio");
    struct viewCase
    {
        const char* name;
        float zoom;
    };
    for (const viewCase& v : {viewCase{"whole ship (zoom 160)", 160}, viewCase{"start-up zoom (30)", 30}})
    {
        way ways[] = {
            {"shared arrays, culled", primitiveDrawing::sharedArrays, true, {}, {}, {}},
            {"one at a time, culled", primitiveDrawing::oneAtATime, true, {}, {}, {}},
            {"shared arrays, all sent", primitiveDrawing::sharedArrays, false, {}, {}, {}},
            {"one at a time, all sent", primitiveDrawing::oneAtATime, false, {}, {}, {}},
        };
        for (way& how : ways) // warm-up: the arrays are built, the renderer's code compiled
        {
            drawFrame(w, v.zoom, how, window);
            how.wall.clear();
            how.processor.clear();
            how.thisThread.clear();
        }
        for (int i = 0; i < frames; ++i)
            for (way& how : ways)
                drawFrame(w, v.zoom, how, window);
        // Each way against one primitive at a time with the same culling,
        // frame by frame, since the load of the machine changes between turns.
        for (std::size_t k = 0; k < std::size(ways); ++k)
        {
            const way& how = ways[k];
            const way& base = ways[k | 1];
            std::vector<double> ratios;
            for (std::size_t i = 0; i < how.wall.size(); ++i)
                ratios.push_back(how.wall[i] / base.wall[i]);
            std::printf("%-24s %-25s %9.1f %13.1f %11.1f %6.2f\n", k == 0 ? v.name : "", how.name,
                        median(how.wall), median(how.processor), median(how.thisThread), median(ratios));
        }
    }
    setPrimitiveDrawing(primitiveDrawing::sharedArrays);
    allowCulling(true);
    return 0;
}
