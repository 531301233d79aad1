#pragma once
#include "sim/vec.h"

#include <string>

// What one colour of a ship picture is made of. Created once from the
// catalogue and never changed; points and springs refer to it by pointer.
class material
{
public:
    std::string name = "Unspecified";
    float strength = 1000; // breaking factor: catalogue strength / mass * 1000
    float mass = 1;        // mass of every point of this material
    vec3 colour;           // red, green, blue in 0..1
    bool isHull = false;   // hull points keep water out and get no buoyancy
};
