#include "game/gameController.h"

#include "content/materials.h"
#include "content/shipCheck.h"
#include "content/shipLoader.h"
#include "sim/material.h"
#include "sim/world.h"

#include <algorithm>
#include <cmath>
#include <iostream>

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
    tow.letGo();
    towTaken = false;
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
    ++settingsVersion;
}

// The tool acts on every tick while the button is held, paused or not, and
// always before the step, at the pointer's position under this tick's camera.
// Tow takes hold on the first tick of a press and pulls only while the world
// runs: paused, its pull would pile up in the points' forces.
void gameController::update()
{
    if (!currentWorld)
        return;
    const bool held = mouseLeftDown && canvasHasArea();
    if (!held || tool != TOOL_TOW)
    {
        tow.letGo();
        towTaken = false;
    }
    if (held)
    {
        const vec2 target = screenToWorld(vec2(static_cast<float>(mouseX), static_cast<float>(mouseY)));
        if (tool == TOOL_SMASH)
        {
            const std::size_t springsBefore = currentWorld->springs.size();
            currentWorld->smash(target);
            springsSmashed += springsBefore - currentWorld->springs.size();
        }
        else if (tool == TOOL_GRAB)
            currentWorld->grab(target);
        else if (tool == TOOL_TOW)
        {
            if (!towTaken)
                tow.takeHold(*currentWorld, target);
            towTaken = true;
            if (running)
                tow.pull(target, TICK_DT);
        }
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

// Whatever the picture holds, a ship is added: a picture that cannot be
// read gives one without points, after its error line.
void gameController::loadShip(std::string fileName)
{
    if (!currentWorld)
        return;
    shipPicture picture;
    if (readShipPicture(fileName, picture))
        publishCheck(checkPicture(picture), fileName);
    buildShip(*currentWorld, materials, picture, fileName);
    countLoadedSprings();
}

// A picture without a single catalogued colour would replace the ship with
// an empty sea, most likely because it was painted in colours a step off
// the catalogue's; it is refused like a damaged one.
bool gameController::loadShipInNewWorld(const std::string& fileName)
{
    shipPicture picture;
    if (!readShipPicture(fileName, picture))
        return false;
    const shipCheck check = checkPicture(picture);
    if (check.points == 0)
    {
        std::cout << noCataloguedColourLine(check, fileName) << "\n";
        return false;
    }
    replaceWorld();
    publishCheck(check, fileName);
    buildShip(*currentWorld, materials, picture, fileName);
    countLoadedSprings();
    return true;
}

void gameController::countLoadedSprings()
{
    springsAtLoad = currentWorld ? currentWorld->springs.size() : 0;
    springsSmashed = 0;
}

std::size_t gameController::springsBroken()
{
    const std::size_t left = currentWorld ? currentWorld->springs.size() : 0;
    const std::size_t gone = springsAtLoad - std::min(springsAtLoad, left);
    return gone - std::min(gone, springsSmashed);
}

double gameController::waterTakenIn()
{
    double water = 0;
    if (currentWorld)
        for (point* p : currentWorld->points)
            water += p->water;
    return water;
}

bool gameController::fitShip()
{
    if (!currentWorld || currentWorld->points.empty() || !canvasHasArea())
        return false;
    vec2 low = currentWorld->points.front()->position;
    vec2 high = low;
    for (point* p : currentWorld->points)
    {
        low = vec2(std::min(low.x, p->position.x), std::min(low.y, p->position.y));
        high = vec2(std::max(high.x, p->position.x), std::max(high.y, p->position.y));
    }
    // The zoom is half the visible height; the visible width is the height
    // times the canvas's aspect ratio.
    const double aspect = static_cast<double>(canvasWidth) / canvasHeight;
    const double halfHeight = 0.5 * (static_cast<double>(high.y) - low.y);
    const double halfWidth = 0.5 * (static_cast<double>(high.x) - low.x);
    const double wanted = std::max(halfHeight, halfWidth / aspect) / FIT_SHARE;
    camX = static_cast<float>(0.5 * (static_cast<double>(low.x) + high.x));
    camY = static_cast<float>(0.5 * (static_cast<double>(low.y) + high.y));
    zoom = static_cast<float>(std::clamp(wanted, double(MIN_ZOOM), double(MAX_ZOOM)));
    return true;
}

bool gameController::shipOutOfView()
{
    if (!currentWorld || currentWorld->points.empty() || !canvasHasArea())
        return false;
    const float halfWidth = zoom * static_cast<float>(canvasWidth) / static_cast<float>(canvasHeight);
    for (point* p : currentWorld->points)
        if (std::abs(p->position.x - camX) <= halfWidth && std::abs(p->position.y - camY) <= zoom)
            return false;
    return true;
}

shipCheck gameController::checkPicture(const shipPicture& picture) const
{
    const double worldBuoyancy = currentWorld ? currentWorld->buoyancy : buoyancy;
    const double worldWaves = currentWorld ? currentWorld->waveHeight : waveHeight;
    return checkShip(picture, materials, worldBuoyancy, worldWaves);
}

int gameController::checkPictureFile(const std::string& fileName) const
{
    shipPicture picture;
    if (!readShipPicture(fileName, picture))
        return 2;
    const shipCheck check = checkPicture(picture);
    std::cout << shipReport(check, fileName);
    return warningsOf(check).empty() ? 0 : 1;
}

void gameController::publishCheck(const shipCheck& check, const std::string& fileName)
{
    shipCheckReport = shipReport(check, fileName);
    shipCheckSummary = shipSummary(check, fileName);
    shipCheckWarnings = static_cast<int>(warningsOf(check).size());
    std::cout << shipCheckReport;
}
