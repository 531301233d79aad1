#pragma once
// What the soak and leak tools do first: check that the project folder and
// the ship picture are named, set up the toolkit (the picture reader needs
// its PNG handler) and make the project folder the working folder, where the
// game controller finds data/materials.json.

#include <filesystem>
#include <iostream>
#include <wx/image.h>
#include <wx/init.h>

class toolStart
{
public:
    toolStart(int argc, char** argv, const char* usage)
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

    bool ok = false; // false: the tool exits with status 2

private:
    wxInitializer toolkit; // the toolkit lives as long as this
};
