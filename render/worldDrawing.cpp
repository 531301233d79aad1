#include "sim/world.h"

// Drawing arrives with the desktop application; until then a frame is empty.
void world::render(double, double, double)
{
}
