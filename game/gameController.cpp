#include "game/gameController.h"

#include "content/materials.h"
#include "content/shipLoader.h"
#include "sim/material.h"
#include "sim/world.h"

#include <algorithm>
#include <cmath>

namespace
{
// Every world starts with these; the user's settings replace buoyancy and
// strength right after creation.
constexpr float GRAVITY_Y = -9.8f;      // metres per second squared, downwards
constexpr double WORLD_BUOYANCY = 4;    // lift of a dry non-hull point
constexpr double WORLD_STRENGTH = 0.01; // global breaking factor of springs
} // namespace

gameController::gameController()
{
    loadMaterials(materials);
    replaceWorld();
}

gameController::~gameController()
{
    // The world goes first: its points and springs still name the materials.
    delete currentWorld;
    currentWorld = nullptr;
    for (material* m : materials)
        delete m;
    materials.clear();
}

void gameController::replaceWorld()
{
    delete currentWorld;
    currentWorld = nullptr;
    currentWorld = new world(vec2(0, GRAVITY_Y), WORLD_BUOYANCY, WORLD_STRENGTH);
    applySettings();
}

bool gameController::canvasHasArea() const { return canvasWidth > 0 && canvasHeight > 0; }

// The visible rectangle is 2 * zoom high and 2 * zoom * width / height wide,
// centred on the camera; canvas y grows downwards, world y upwards. Without a
// canvas area there is no such rectangle, and the camera itself is returned.
vec2 gameController::screenToWorld(vec2 canvasPosition)
{
    if (!canvasHasArea())
        return vec2(camX, camY);
    const double w = canvasWidth;
    const double h = canvasHeight;
    const double z = zoom;
    const double x = (canvasPosition.x / w - 0.5) * (2 * z * w / h) + camX;
    const double y = (canvasPosition.y / h - 0.5) * (-2 * z) + camY;
    return vec2(static_cast<float>(x), static_cast<float>(y));
}

// Past its ends the zoom stops instead of running on to infinity or zero,
// from where no factor would bring the ship back. A factor that is not a
// positive number changes nothing.
void gameController::zoomBy(double factor)
{
    if (!(factor > 0) || !std::isfinite(factor))
        return;
    zoom = static_cast<float>(std::clamp(zoom * factor, double(MIN_ZOOM), double(MAX_ZOOM)));
}

void gameController::applySettings()
{
    if (!currentWorld)
        return;
    currentWorld->buoyancy = buoyancy;
    currentWorld->strength = strength;
    currentWorld->waterPressure = waterPressure;
    currentWorld->waveHeight = waveHeight;
    currentWorld->oceanDepth = oceanDepth;
    currentWorld->highlightStress = highlightStress;
    currentWorld->quickWaterFix = quickWaterFix;
    currentWorld->rigidity = rigidity;
}

// The tool acts on every tick while the button is held, paused or not, and
// always before the step, at the pointer's position under this tick's camera.
void gameController::update()
{
    if (!currentWorld)
        return;
    if (mouseLeftDown && canvasHasArea())
    {
        const vec2 target = screenToWorld(vec2(static_cast<float>(mouseX), static_cast<float>(mouseY)));
        if (tool == TOOL_SMASH)
            currentWorld->smash(target);
        else if (tool == TOOL_GRAB)
            currentWorld->grab(target);
    }
    if (running)
        currentWorld->update(TICK_DT);
}

void gameController::render()
{
    if (!currentWorld || !canvasHasArea())
        return;
    const double aspect = static_cast<double>(canvasWidth) / canvasHeight;
    const double halfWidth = zoom * aspect;
    currentWorld->render(camX - halfWidth, camX + halfWidth, static_cast<double>(camY) - zoom);
}

void gameController::loadShip(std::string fileName)
{
    if (currentWorld)
        loadShipPicture(*currentWorld, materials, fileName);
}

bool gameController::loadShipInNewWorld(const std::string& fileName)
{
    shipPicture picture;
    if (!readShipPicture(fileName, picture))
        return false;
    replaceWorld();
    buildShip(*currentWorld, materials, picture, fileName);
    return true;
}
