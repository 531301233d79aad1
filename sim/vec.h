#pragma once
#include <cmath>
#include <string>

// A point or direction in the plane; single precision, y up in the world.
class vec2
{
public:
    vec2() = default;
    vec2(float x, float y) : x(x), y(y) {}

    vec2 operator+(const vec2& o) const { return {x + o.x, y + o.y}; }
    vec2 operator-(const vec2& o) const { return {x - o.x, y - o.y}; }
    vec2 operator*(float s) const { return {x * s, y * s}; }
    vec2 operator/(float s) const { return {x / s, y / s}; }
    vec2& operator+=(const vec2& o)
    {
        x += o.x;
        y += o.y;
        return *this;
    }
    vec2& operator-=(const vec2& o)
    {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    vec2& operator*=(float s)
    {
        x *= s;
        y *= s;
        return *this;
    }
    vec2& operator/=(float s)
    {
        x /= s;
        y /= s;
        return *this;
    }
    bool operator==(const vec2& o) const { return x == o.x && y == o.y; }
    bool operator!=(const vec2& o) const { return !(*this == o); }
    // Lexicographic: x first, y only to break a tie.
    bool operator<(const vec2& o) const { return x < o.x || (x == o.x && y < o.y); }

    float dot(const vec2& o) const { return x * o.x + y * o.y; }
    float length() const { return std::sqrt(dot(*this)); }
    // Unit vector in the same direction; the zero vector gives non-numbers,
    // so callers that can meet one test for it first.
    vec2 normalise() const
    {
        const float l = length();
        return {x / l, y / l};
    }
    std::string toString() const; // "(x, y)"

    float x = 0;
    float y = 0;
};

// Three components; as a colour x is red, y green, z blue, each 0 to 1.
class vec3
{
public:
    vec3() = default;
    vec3(float x, float y, float z) : x(x), y(y), z(z) {}

    vec3 operator+(const vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    vec3 operator-(const vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    vec3& operator+=(const vec3& o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    vec3& operator-=(const vec3& o)
    {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    vec3& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    vec3& operator/=(float s)
    {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
    bool operator==(const vec3& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const vec3& o) const { return !(*this == o); }
    // Lexicographic: red, then green, then blue; keys the colour-to-material map.
    bool operator<(const vec3& o) const
    {
        if (x != o.x)
            return x < o.x;
        if (y != o.y)
            return y < o.y;
        return z < o.z;
    }

    float dot(const vec3& o) const { return x * o.x + y * o.y + z * o.z; }
    float length() const;
    vec3 normalise() const;       // multiplies by the reciprocal of the length
    std::string toString() const; // "(x, y, z)"

    float x = 0;
    float y = 0;
    float z = 0;
};
