/*
 * Runs a sea trial: it builds a gameController exactly as at start-up, with only the asked
 * rigidity changed, and loads one ship picture into it. It then steps the world one tick at a
 * time. After each tick a shipObserver looks at the ship's tracked points and returns a shipState,
 * which runSeaTrial folds into a seaTrialResult as running largests, leasts and a sank test.
 * fitRigid compares the loaded shape with the current positions to give the bend and the heel.
 * printSeaTrial writes the report, and formatKept hands the stream's format back to the caller
 * afterwards.
 */
#include "game/seaTrial.h"

#include "game/gameController.h"
#include "sim/world.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <ios>
#include <limits>
#include <map>
#include <numbers>
#include <ostream>
#include <unordered_map>

namespace
{
// With an ocean depth of 150, a lowest point at -149.2 counts as lying on the floor, since it is
// at or below -150 + 1.
constexpr double FLOOR_CONTACT = 1; // world units above the sea floor that count as lying on it
constexpr int HOLE_SPACING = 4;     // columns of the picture from one hole to the next
constexpr int HOLE_DEPTH = 3;       // points smashed per hole, from the lowest up: through the plating
// Turns the radians of rigidFit::angle into degrees.
constexpr double DEGREES = 180 / std::numbers::pi;

// Pairs a live point with the position it was loaded at, so the fit can compare each point with
// itself from tick to tick.
struct trackedPoint
{
    point* p;
    vec2 loaded; // where the loader put it
};

// What one look at the ship after a tick finds.
struct shipState
{
    rigidFit fit;
    double lowest = 0;
    // Counts the tracked points below y = 0; the sank test needs at least half of them there.
    std::size_t underStillWater = 0;
    double meanWater = 0;
    bool hasLeaks = false;
    double lowestLeak = 0;    // height above still water
    double leakClearance = 0; // least height of a leak above the wavy surface
};

class shipObserver
{
public:
    // Records positions at construction, so it must be built before the first update for them to
    // be the loader's positions.
    shipObserver(world& w, ship& s) : w(w), s(s)
    {
        for (point* p : s.points)
        {
            // loadedAt keeps the loaded positions by point, so tracked can be rebuilt after points
            // are freed.
            loadedAt.emplace(p, p->position);
            tracked.push_back({p, p->position});
        }
    }

    // The points that are still there; after a smash the list is made anew
    // from the ship's own set, so that it never names a freed point.
    void forgetSmashed()
    {
        tracked.clear();
        // at() throws if the ship holds a point that was not there when the observer was built.
        for (point* p : s.points)
            tracked.push_back({p, loadedAt.at(p)});
    }

    shipState look()
    {
        shipState state;
        // The scratch vectors are refilled in the order of tracked, so fitRigid pairs each loaded
        // position with the same point's current one.
        loaded.clear();
        current.clear();
        double water = 0;
        state.lowest = std::numeric_limits<double>::infinity();
        for (const trackedPoint& t : tracked)
        {
            const vec2 at = t.p->position;
            loaded.push_back(t.loaded);
            current.push_back(at);
            water += t.p->water;
            state.lowest = std::min<double>(state.lowest, at.y);
            state.underStillWater += at.y < 0;
            if (t.p->leaking)
            {
                // The clearance is measured against the wavy surface at the point's x, while
                // lowestLeak is a height above still water. The !hasLeaks tests let the first leak
                // seed both values.
                const double clearance = at.y - w.seaSurfaceAt(at.x);
                if (!state.hasLeaks || at.y < state.lowestLeak)
                    state.lowestLeak = at.y;
                if (!state.hasLeaks || clearance < state.leakClearance)
                    state.leakClearance = clearance;
                state.hasLeaks = true;
            }
        }
        // With no points the infinity start value would leak into the draft, so the lowest is set
        // to 0.
        if (tracked.empty())
            state.lowest = 0;
        state.fit = fitRigid(loaded, current);
        state.meanWater = tracked.empty() ? 0 : water / static_cast<double>(tracked.size());
        return state;
    }

    // A row of holes along the bottom: in every HOLE_SPACING-th column of
    // the picture, the HOLE_DEPTH lowest points are smashed where they are now.
    void holeBottom()
    {
        // Columns are keyed by the rounded loaded x; the map keeps them in order, so its first key
        // is the leftmost column.
        std::map<long, std::vector<trackedPoint>> columns;
        for (const trackedPoint& t : tracked)
            columns[std::lround(t.loaded.x)].push_back(t);
        if (columns.empty())
            return;
        const long first = columns.begin()->first;
        std::vector<vec2> targets;
        for (auto& [x, column] : columns)
        {
            // With first = 10, the columns holed are 12, 16, 20 and so on, since (x - 10) % 4 must
            // equal 2. x is never below first, so the remainder is never negative.
            if ((x - first) % HOLE_SPACING != HOLE_SPACING / 2)
                continue;
            // The columns are sorted by loaded height, so the points holed are the lowest of the
            // picture as loaded, but each is smashed where it is now.
            std::sort(column.begin(), column.end(),
                      [](const trackedPoint& a, const trackedPoint& b) { return a.loaded.y < b.loaded.y; });
            for (std::size_t i = 0; i < column.size() && i < HOLE_DEPTH; ++i)
                targets.push_back(column[i].p->position);
        }
        // The targets are gathered before any smash, because smashing frees points that tracked
        // still names.
        for (vec2 target : targets)
            w.smash(target);
        forgetSmashed();
    }

    std::size_t size() const { return tracked.size(); }

    // The length uses loaded x only, so the ship's motion does not change it.
    double length() const
    {
        if (tracked.empty())
            return 0;
        auto [left, right] = std::minmax_element(tracked.begin(), tracked.end(),
                                                 [](const trackedPoint& a, const trackedPoint& b)
                                                 { return a.loaded.x < b.loaded.x; });
        return static_cast<double>(right->loaded.x) - left->loaded.x;
    }

private:
    world& w;
    ship& s;
    std::unordered_map<point*, vec2> loadedAt;
    std::vector<trackedPoint> tracked;
    std::vector<vec2> loaded; // scratch for the fit
    std::vector<vec2> current;
};

// The RMS distance as a fraction of the length; a ship of one column has
// no length and counts as unbent.
double bendOf(const rigidFit& fit, double length) { return length > 0 ? fit.rms / length : 0; }

// Keeps a stream's number format as the caller had it.
class formatKept
{
public:
    // The saved ios has no buffer; copyfmt copies the flags, precision and fill, and the
    // destructor puts them back.
    explicit formatKept(std::ostream& out) : out(out), saved(nullptr) { saved.copyfmt(out); }
    ~formatKept() { out.copyfmt(saved); }

private:
    std::ostream& out;
    std::ios saved;
};

void printProgress(std::ostream& out, double time, const seaTrialResult& r, const shipState& state)
{
    formatKept kept(out);
    // A time of 119.6 s rounds to 120 and prints as 2:00.
    const long seconds = std::lround(time);
    out << "  " << seconds / 60 << ':' << std::setw(2) << std::setfill('0') << seconds % 60
        << std::setfill(' ') << std::fixed << "  springs broken " << r.springsBroken << "  water "
        << std::setprecision(4) << state.meanWater << "  bend " << std::setprecision(2)
        << 100 * bendOf(state.fit, r.length) << " %  heel " << std::setprecision(1)
        << state.fit.angle * DEGREES << "°  draft " << -state.lowest << std::endl;
}
} // namespace

// Least squares over rotation and translation: with both shapes centred on
// their centroids, the best angle turns the loaded shape by
// atan2(sum of cross products, sum of dot products) of the matching points.
rigidFit fitRigid(const std::vector<vec2>& loaded, const std::vector<vec2>& current)
{
    rigidFit fit;
    // Only the first n pairs are used, where n is the shorter length.
    const std::size_t n = std::min(loaded.size(), current.size());
    if (n == 0)
        return fit;
    double lx = 0, ly = 0, cx = 0, cy = 0;
    for (std::size_t i = 0; i < n; ++i)
    {
        lx += loaded[i].x;
        ly += loaded[i].y;
        cx += current[i].x;
        cy += current[i].y;
    }
    lx /= n;
    ly /= n;
    cx /= n;
    cy /= n;
    double dots = 0, crosses = 0;
    for (std::size_t i = 0; i < n; ++i)
    {
        const double ax = loaded[i].x - lx, ay = loaded[i].y - ly;
        const double bx = current[i].x - cx, by = current[i].y - cy;
        dots += ax * bx + ay * by;
        crosses += ax * by - ay * bx;
    }
    fit.angle = std::atan2(crosses, dots);
    const double c = std::cos(fit.angle), s = std::sin(fit.angle);
    double squares = 0;
    for (std::size_t i = 0; i < n; ++i)
    {
        const double ax = loaded[i].x - lx, ay = loaded[i].y - ly;
        const double dx = current[i].x - cx - (c * ax - s * ay);
        const double dy = current[i].y - cy - (s * ax + c * ay);
        squares += dx * dx + dy * dy;
    }
    // rms is the root mean square distance left after the best rotation and translation.
    fit.rms = std::sqrt(squares / n);
    return fit;
}

seaTrialResult runSeaTrial(const seaTrialOptions& options)
{
    seaTrialResult r;
    // The controller reads the catalogue and makes the start-up world; rigidity is applied before
    // the load.
    gameController game; // the catalogue and the world of the start-up
    game.rigidity = options.rigidity;
    game.applySettings();
    game.loadShip(options.shipPath);
    world& w = *game.currentWorld;
    // The last ship of the world is the one just loaded. An unreadable picture still adds a ship,
    // but without points, and that case returns early below.
    ship& s = *w.ships.back();
    shipObserver observer(w, s);
    r.points = s.points.size();
    r.springs = s.springs.size();
    r.length = observer.length();
    if (r.points == 0)
        return r;

    // With 300 s this gives 15000 ticks; the hole falls at tick 250, and a progress line is
    // printed every 3000 ticks.
    const long ticks = std::lround(options.seconds / TICK_DT);
    const long holeTick = std::lround(SEA_TRIAL_HOLE_AT / TICK_DT);
    const long progressTicks = std::lround(SEA_TRIAL_PROGRESS / TICK_DT);
    std::size_t springsSmashed = 0;
    shipState state = observer.look();
    for (long tick = 0; tick < ticks; ++tick)
    {
        // The holing comes before that tick's step, and the springs it takes are kept out of the
        // broken count.
        if (options.holeBottom && tick == holeTick)
        {
            const std::size_t pointsBefore = w.points.size(), springsBefore = w.springs.size();
            observer.holeBottom();
            r.pointsSmashed = pointsBefore - w.points.size();
            springsSmashed = springsBefore - w.springs.size();
        }
        game.update();
        state = observer.look();

        // Broken means loaded minus smashed minus those still left in the world.
        r.springsBroken = r.springs - springsSmashed - w.springs.size();
        if (r.springsBroken > 0 && r.firstBreakAt < 0)
            r.firstBreakAt = w.time;
        const double lean = std::abs(state.fit.angle * DEGREES);
        r.largestBend = std::max(r.largestBend, bendOf(state.fit, r.length));
        r.largestHeel = std::max(r.largestHeel, lean);
        if (state.hasLeaks)
        {
            // The first tick with a leak seeds the clearance; later ticks keep the least value.
            r.waveClearance =
                r.hasLeaks ? std::min(r.waveClearance, state.leakClearance) : state.leakClearance;
            r.hasLeaks = true;
        }
        const bool onFloor = state.lowest <= -w.oceanDepth + FLOOR_CONTACT;
        // With 100 tracked points, the ship counts as sunk only when at least 50 are under y = 0
        // and its lowest point touches the floor.
        if (onFloor && 2 * state.underStillWater >= observer.size())
        {
            r.sank = true;
            r.sankAt = w.time;
        }
        if (options.progress && (tick + 1) % progressTicks == 0)
            printProgress(*options.progress, w.time, r, state);
        // The loop ends after the progress line, so the tick where the ship sank still prints one
        // when it falls due.
        if (r.sank)
            break;
    }
    r.seconds = w.time;
    r.meanWater = state.meanWater;
    r.bend = bendOf(state.fit, r.length);
    r.heel = state.fit.angle * DEGREES;
    r.draft = -state.lowest;
    // The freeboard is taken from the last look. It is 0 when no point leaks at the end, even if
    // points leaked earlier in the trial.
    r.freeboard = state.lowestLeak;
    if (!state.hasLeaks)
        r.freeboard = 0;
    return r;
}

bool shapeGaveWay(const seaTrialResult& result) { return result.largestBend > SEA_TRIAL_BEND_LIMIT; }

bool floatedIntact(const seaTrialResult& result)
{
    // A result without points never counts as intact.
    return result.points > 0 && result.springsBroken == 0 && !result.sank && !shapeGaveWay(result);
}

void printSeaTrial(std::ostream& out, const seaTrialOptions& options, const seaTrialResult& r)
{
    formatKept kept(out);
    out << "Sea trial of " << options.shipPath << ", " << options.seconds << " s at the start-up settings"
        << (options.rigidity ? " with Rigidity " + std::to_string(options.rigidity) : "")
        << (options.holeBottom ? ", holed along the bottom" : "") << ":\n";
    if (r.points == 0)
    {
        out << "  no points: the picture could not be read or has no colour of the catalogue\n"
            << "Did not float.\n";
        return;
    }
    // Fixed notation with the precisions that follow sets the decimals shown for each figure.
    out << std::fixed;
    out << "  points            " << r.points << " (length " << std::setprecision(0) << r.length << ")\n";
    out << "  springs           " << r.springs << '\n';
    if (options.holeBottom)
        out << "  holed at " << std::setprecision(0) << SEA_TRIAL_HOLE_AT << " s      " << r.pointsSmashed
            << " points smashed\n";
    out << "  springs broken    " << r.springsBroken;
    if (r.firstBreakAt >= 0)
        out << ", the first at " << std::setprecision(2) << r.firstBreakAt << " s";
    out << '\n';
    out << "  water taken in    " << std::setprecision(4) << r.meanWater << " per point\n";
    out << "  RMS bend          " << std::setprecision(2) << 100 * r.bend << " % of its length (largest "
        << 100 * r.largestBend << " %)\n";
    out << "  heel              " << std::setprecision(1) << r.heel << "° (largest " << r.largestHeel
        << "°)\n";
    out << "  draft             " << std::setprecision(2) << r.draft << " below still water\n";
    if (r.hasLeaks)
        out << "  freeboard         " << r.freeboard
            << (r.freeboard >= 0 ? " above still water" : ": a leak lies under still water") << '\n'
            << "  wave clearance    " << r.waveClearance
            << (r.waveClearance > 0 ? "" : ": waves reached a leak") << '\n';
    else
        out << "  freeboard         no leaking point\n";
    if (r.sank)
        out << "  sank              at " << std::setprecision(2) << r.sankAt << " s\n";
    else
        out << "  sank              no (" << std::setprecision(2) << r.seconds << " s afloat)\n";
    if (shapeGaveWay(r))
        out << "  shape gave way    its largest RMS bend, " << std::setprecision(2) << 100 * r.largestBend
            << " % of its length, passed the limit of " << 100 * SEA_TRIAL_BEND_LIMIT << " %\n";
    out << (floatedIntact(r) ? "Floated intact.\n" : "Did not float intact.\n");
}
