#pragma once
// The material catalogue: a JSON array of materials read from
// data/materials.json, each telling what one colour of a ship picture is
// made of.

#include "sim/material.h"

#include <json/value.h>
#include <string>
#include <vector>

// Reads data/materials.json from the working folder and appends one new
// material per usable element, in file order.
void loadMaterials(std::vector<material*>& materials);

// Parses a JSON file (comments allowed). On failure writes the reason to
// standard output and returns a null value.
Json::Value readJsonFile(const std::string& path);

// Builds a material from one catalogue element and prints it; returns nullptr
// (after a line saying why) for an element that cannot make a usable material.
material* materialFromJson(const Json::Value& element);

// "RRGGBB" or "#RRGGBB", hexadecimal, to a colour with components 0..1.
vec3 parseHexColour(const std::string& text);
