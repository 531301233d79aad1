#pragma once
// The object between the windows and the world: it holds the material
// catalogue, the current world, the user settings, the camera, the canvas
// size and the mouse state; it applies the current tool and steps the world
// on every tick, draws, and loads ships.

#include "sim/vec.h"

#include <string>
#include <vector>

class material;
class world;

constexpr int TOOL_SMASH = 0;
constexpr int TOOL_GRAB = 1;
constexpr double TICK_DT = 0.02; // simulated seconds per tick

// The zoom, half the visible world height, stays within these. At the least
// a world unit is a quarter of a 480-pixel canvas tall; at the most the view
// is 20,000 units high, far more than the deepest sea floor (1,000 below the
// surface) or the widest picture the loader takes (2,048 by 2,048) needs.
// Inside the range the projection, its point and line sizes and the inverse
// mapping of canvas pixels stay finite and tell neighbouring pixels apart.
constexpr float MIN_ZOOM = 1;
constexpr float MAX_ZOOM = 10000;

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
    // prints its error line and leaves the world untouched. True on success.
    bool loadShipInNewWorld(const std::string& fileName);
    bool canvasHasArea() const; // tools and drawing need a canvas of some size
    void zoomBy(double factor); // scales the zoom, kept within MIN_ZOOM .. MAX_ZOOM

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
};
