#pragma once
// What the soak and leak tools do first: check that the project folder and
// the ship picture are named, set up the toolkit (the picture reader needs
// its PNG handler) and make the project folder the working folder, where the
// game controller finds data/materials.json.

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <wx/image.h>
#include <wx/init.h>

class toolStart
{
public:
    toolStart(int argc, char** argv, const char* usage) : argc(argc), argv(argv)
    {
        if (argc < 3)
        {
            std::cerr << "usage: " << usage << "\n";
            return;
        }
        if (!toolkit.IsOk())
            return;
        wxInitAllImageHandlers();
        std::filesystem::current_path(argv[1]);
        ok = true;
    }

    // The count that follows the picture (steps, loads), or the fallback.
    long count(long fallback) const { return argc > 3 ? std::atol(argv[3]) : fallback; }

    bool ok = false; // false: the tool exits with status 2

private:
    int argc;
    char** argv;
    wxInitializer toolkit; // the toolkit lives as long as this
};
