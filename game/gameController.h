#pragma once
// The object between the windows and the world: it holds the material
// catalogue, the current world, the user settings, the camera, the canvas
// size and the mouse state; it applies the current tool and steps the world
// on every tick, draws, and loads ships.

#include "sim/tow.h"
#include "sim/vec.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class material;
class world;
struct shipCheck;
struct shipPicture;

constexpr int TOOL_SMASH = 0;
constexpr int TOOL_GRAB = 1;
constexpr int TOOL_TOW = 2;
constexpr double TICK_DT = 0.02; // simulated seconds per tick

// The zoom, half the visible world height, stays within these. At the least
// a world unit is a quarter of a 480-pixel canvas tall; at the most the view
// is 20,000 units high, far more than the deepest sea floor (1,000 below the
// surface) or the widest picture the loader takes (2,048 by 2,048) needs.
// Inside the range the projection, its point and line sizes and the inverse
// mapping of canvas pixels stay finite and tell neighbouring pixels apart.
constexpr float MIN_ZOOM = 1;
constexpr float MAX_ZOOM = 10000;

// The share of the canvas a fitted ship fills, leaving a margin of sea and sky.
constexpr float FIT_SHARE = 0.8f;

class gameController
{
public:
    gameController();  // reads data/materials.json and makes the first world
    ~gameController(); // frees the world and the materials
    gameController(const gameController&) = delete;
    gameController& operator=(const gameController&) = delete;

    vec2 screenToWorld(vec2 canvasPosition); // canvas pixels (y down) to world units
    void applySettings();                    // copies the eight settings into the world
    void update();                           // the tool, then one step if running
    void render();                           // draws the visible rectangle of the world
    void loadShip(std::string fileName);     // adds one ship built from a PNG picture
    void replaceWorld();                     // frees the world, makes an empty one with the settings
    // Reads the picture first; only when it can be used is the world
    // replaced by a fresh one holding its ship. A picture that cannot be used
    // (unreadable, or without a pixel of a catalogued colour) prints its
    // error line and leaves the world untouched. True on success.
    bool loadShipInNewWorld(const std::string& fileName);
    // The ship check of a picture at the current world's settings.
    shipCheck checkPicture(const shipPicture& picture) const;
    // Reads and checks a picture without loading it, and prints the report:
    // 0 when the check warns of nothing, 1 when it warns, 2 when the picture
    // cannot be read (its error line printed).
    int checkPictureFile(const std::string& fileName) const;
    bool canvasHasArea() const; // tools and drawing need a canvas of some size
    void zoomBy(double factor); // scales the zoom, kept within MIN_ZOOM .. MAX_ZOOM
    // Centres the camera on the bounds of the world's points and zooms so
    // that they fill FIT_SHARE of the canvas's height or width, whichever
    // they reach first. False, with nothing changed, when there is no point
    // or no canvas.
    bool fitShip();
    // True when the world has points and the canvas shows none of them.
    bool shipOutOfView();
    // Springs lost by overstretching since the ship was loaded; those the
    // smash tool took are not counted.
    std::size_t springsBroken();
    double waterTakenIn(); // water held by all points, in full points

    std::uint64_t settingsVersion = 0; // counts applySettings calls

    std::vector<material*> materials; // the catalogue, in file order; owned
    bool mouseLeftDown = false;
    bool mouseRightDown = false;
    int mouseX = 0; // canvas pixels from the left
    int mouseY = 0; // canvas pixels from the top, growing downwards
    int tool = TOOL_SMASH;
    double strength = 0.01;
    double buoyancy = 4;
    double waveHeight = 1;
    double waterPressure = 0.3;
    double oceanDepth = 150;
    bool highlightStress = false;
    bool quickWaterFix = false;
    int rigidity = 0; // 0 .. 10: stiffer, calmer structures; 0 steps as without it
    bool running = true;
    float zoom = 30; // half of the visible world height, MIN_ZOOM .. MAX_ZOOM
    float camX = 0;  // world position at the centre of the canvas
    float camY = 0;
    int canvasWidth = 200;
    int canvasHeight = 200;
    world* currentWorld = nullptr; // owned
    // The ship check of the latest picture loaded, printed before its ship
    // was built: the whole report and its last line, the summary. Empty
    // until a readable picture is loaded.
    std::string shipCheckReport;
    std::string shipCheckSummary;
    int shipCheckWarnings = -1; // the check's warnings, -1 before the first check
    // The Tow tool's hold: taken when the left button goes down with Tow,
    // given up when the button comes up, the tool changes or the world goes.
    towHold tow;
    bool towTaken = false; // the hold was taken for this press of the button

private:
    void publishCheck(const shipCheck& check, const std::string& fileName);
    void countLoadedSprings(); // starts the broken-spring count afresh

    std::size_t springsAtLoad = 0;
    std::size_t springsSmashed = 0;
};
