#pragma once
// A sea trial for tests: its progress lines kept off the output, its figures
// printed as the program prints them, for the failure message.

#include "game/seaTrial.h"
#include "tests/content/contentTestSupport.h"

#include <sstream>
#include <string>

inline seaTrialResult quietTrial(const seaTrialOptions& options, std::string& printout)
{
    seaTrialResult r;
    {
        capturedOutput out;
        r = runSeaTrial(options);
    }
    std::ostringstream figures;
    printSeaTrial(figures, options, r);
    printout = figures.str();
    return r;
}
