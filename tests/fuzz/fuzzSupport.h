#pragma once
// What both fuzz targets share: the toolkit set up once (the picture reader
// needs its PNG handler), a scratch working folder holding data/, standard
// output silenced (every load prints a line), and the check run after every
// few steps, which stops the run at the first broken invariant or
// non-number so that the fuzzer records the input.

#include "sim/world.h"
#include "tests/support/worldInvariants.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <unistd.h>
#include <wx/image.h>
#include <wx/init.h>

namespace fuzzSupport
{
// Sets up the toolkit and makes a fresh scratch folder, with data/ in it,
// the working folder for the rest of the run; the folder goes at exit. Returns false when either fails.
inline bool prepare()
{
    static wxInitializer* toolkit = new wxInitializer; // lives as long as the process
    if (!toolkit->IsOk())
        return false;
    wxInitAllImageHandlers();
    std::string pattern = (std::filesystem::temp_directory_path() / "flotsim-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return false;
    static std::filesystem::path scratch = pattern;
    std::filesystem::current_path(scratch);
    std::atexit(
        []
        {
            std::error_code ignored;
            std::filesystem::remove_all(scratch, ignored);
        });
    std::filesystem::create_directories("data");
    static std::ofstream nowhere; // never opened: writes to it go nowhere
    std::cout.rdbuf(nowhere.rdbuf());
    return true;
}

inline void writeFile(const std::string& path, const unsigned char* data, std::size_t size)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Aborts, naming the step and the fault, if the world is not sound.
inline void check(const world& w, int step)
{
    const std::string fault = firstWorldFault(w);
    if (fault.empty())
        return;
    std::fprintf(stderr, "after step %d: %s\n", step, fault.c_str());
    std::abort();
}
} // namespace fuzzSupport
