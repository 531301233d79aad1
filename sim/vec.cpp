#include "sim/vec.h"

#include <cmath>
#include <sstream>

namespace
{
// Components print as doubles in a stream's default notation: six significant
// digits, no trailing zeros, so 1.0f reads "1" and 0.1f reads "0.1".
std::string joined(std::initializer_list<float> components)
{
    std::ostringstream out;
    out << "(";
    bool first = true;
    for (float c : components)
    {
        if (!first)
            out << ", ";
        out << static_cast<double>(c);
        first = false;
    }
    out << ")";
    return out.str();
}
} // namespace

std::string vec2::toString() const { return joined({x, y}); }

float vec3::length() const { return std::sqrt(dot(*this)); }

vec3 vec3::normalise() const
{
    float inverse = 1 / length();
    return {x * inverse, y * inverse, z * inverse};
}

std::string vec3::toString() const { return joined({x, y, z}); }
