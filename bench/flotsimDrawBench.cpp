// How long a frame of drawing takes: a solid 400 x 250 ship, dry, drawn
// into a 1024 x 768 window, zoomed out to show the whole ship and at the
// start-up zoom, with the primitives outside the view skipped and, for
// comparison, all of them sent. Needs an X server with GLX: run it under
// scripts/gui/inXvfb.py to measure Mesa's software renderer in a private Xvfb.

#include "bench/benchSupport.h"
#include "content/shipLoader.h"
#include "render/culling.h"
#include "render/view.h"
#include "sim/world.h"
#include "tests/support/glWindow.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <unistd.h>
#include <wx/init.h>

namespace
{
constexpr int WIDTH = 1024;
constexpr int HEIGHT = 768;

double frameMilliseconds(world& w, float zoom, bool cull, int frames, const glWindow& window)
{
    allowCulling(cull);
    std::vector<double> times;
    for (int i = 0; i < frames + 1; ++i)
    {
        const auto start = benchClock::now();
        setupFrame(0, 40, zoom, WIDTH, HEIGHT);
        const viewRectangle view = visibleRectangle(0, 40, zoom, WIDTH, HEIGHT);
        w.render(view.left, view.right, view.bottom);
        window.pixels(); // waits for the frame to be finished
        if (i > 0)       // the first frame warms up
            times.push_back(millisecondsSince(start));
        window.swap();
    }
    allowCulling(true);
    return median(times);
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

    std::printf("Drawing a solid 400 x 250 ship (%zu points, %zu springs) into %d x %d pixels\n",
                w.points.size(), w.springs.size(), WIDTH, HEIGHT);
    std::printf("%-28s %14s %14s\n", "view", "culled ms", "all sent ms");
    struct viewCase
    {
        const char* name;
        float zoom;
    };
    for (const viewCase& v : {viewCase{"whole ship (zoom 160)", 160}, viewCase{"start-up zoom (30)", 30}})
        std::printf("%-28s %14.1f %14.1f\n", v.name, frameMilliseconds(w, v.zoom, true, frames, window),
                    frameMilliseconds(w, v.zoom, false, frames, window));
    return 0;
}
