/*
 * Turns the program's arguments into one commandLine record and supplies the usage, help and
 * version texts. parseCommandLine walks the arguments once, noting flags and reading option values
 * through readSeconds and readRigidity. Only after the walk does it check which options go
 * together, so their order does not matter. Every failure returns a fresh record from usageError.
 * userPath then resolves a relative picture path against the folder the user started in.
 */
#include "app/commandLine.h"

#include "sim/physics.h"

#include <cmath>
#include <cstdlib>

namespace
{
// A fresh record, so an error drops everything parsed before it, such as a ship path or seconds
// already read.
commandLine usageError(const std::string& error)
{
    commandLine result;
    result.action = commandAction::usageError;
    result.error = error;
    return result;
}

// A length of trial: a plain decimal number of seconds above 0, at most
// SEA_TRIAL_MOST_SECONDS. Returns false for anything else.
bool readSeconds(const std::string& text, double& seconds)
{
    // The character filter rejects input that strtod would still take, such as leading spaces,
    // "inf", "nan" or "0x1p3", because x, p, i and n are not allowed.
    if (text.empty() || text.find_first_not_of("0123456789.eE+-") != std::string::npos)
        return false;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The end check catches text that passes the filter but is not one number. "1e" stops parsing
    // at 'e', and "5-" stops at '-'. "2e7" parses fully but is over the bound.
    if (end != text.c_str() + text.size() || !std::isfinite(value) || value <= 0 ||
        value > SEA_TRIAL_MOST_SECONDS)
        return false;
    // The output is written only on success, so a rejected value leaves the default or an earlier
    // --seconds in place.
    seconds = value;
    return true;
}

// A Rigidity: one of the whole numbers 0 to 10, written plainly.
bool readRigidity(const std::string& text, int& rigidity)
{
    // Two digits at most and no sign keep the value between 0 and 99, so stoi never throws or
    // overflows. "07" reads as 7, and "010" is refused.
    if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const int value = std::stoi(text);
    // No sign is allowed, so 0 is the lower bound and only the upper one needs a check.
    if (value > physics::MOST_RIGIDITY)
        return false;
    rigidity = value;
    return true;
}
} // namespace

commandLine parseCommandLine(const std::vector<std::string>& arguments)
{
    commandLine result;
    // After "--", every argument is a picture name, even one starting with '-'.
    bool optionsEnded = false;
    bool check = false;
    bool seaTrial = false;
    bool trialOption = false; // --seconds or --holed, which only a sea trial takes
    bool rigidityGiven = false;
    for (std::size_t i = 0; i < arguments.size(); ++i)
    {
        const std::string& argument = arguments[i];
        // A lone "-" is not an option, so it is taken as a picture name.
        const bool isOption = !optionsEnded && argument.size() > 1 && argument[0] == '-';
        if (isOption && argument == "--")
        {
            optionsEnded = true;
            continue;
        }
        if (isOption)
        {
            // Help and version win at once over anything later on the line. Only an error in an
            // earlier argument returns first.
            if (argument == "--help" || argument == "-h")
            {
                result.action = commandAction::help;
                return result;
            }
            if (argument == "--version")
            {
                result.action = commandAction::version;
                return result;
            }
            if (argument == "--check")
            {
                check = true;
                continue;
            }
            if (argument == "--sea-trial")
            {
                seaTrial = true;
                continue;
            }
            if (argument == "--holed")
            {
                result.holed = trialOption = true;
                continue;
            }
            if (argument == "--seconds" || argument.rfind("--seconds=", 0) == 0)
            {
                // In the joined form the value starts after the 10 characters of "--seconds=".
                // "--seconds=30" gives "30", and "--seconds=" gives "", which readSeconds refuses.
                const bool joined = argument != "--seconds";
                if (!joined && i + 1 == arguments.size())
                    return usageError("--seconds needs a number of seconds");
                // The next argument is taken whatever it looks like, so "--seconds -5" reads "-5"
                // and fails as not above 0.
                const std::string number = joined ? argument.substr(10) : arguments[++i];
                if (!readSeconds(number, result.seconds))
                    return usageError(
                        "--seconds takes a number of seconds above 0 and up to 1000000, not \"" + number +
                        "\"");
                // Repeating --seconds is allowed; the last valid value stays.
                trialOption = true;
                continue;
            }
            if (argument == "--rigidity" || argument.rfind("--rigidity=", 0) == 0)
            {
                const bool joined = argument != "--rigidity";
                if (!joined && i + 1 == arguments.size())
                    return usageError("--rigidity needs a number from 0 to 10");
                // "--rigidity=" is 11 characters long, so "--rigidity=4" gives "4".
                const std::string number = joined ? argument.substr(11) : arguments[++i];
                if (!readRigidity(number, result.rigidity))
                    return usageError("--rigidity takes a whole number from 0 to 10, not \"" + number + "\"");
                rigidityGiven = true;
                continue;
            }
            return usageError("unknown option " + argument);
        }
        // An empty name would open nothing; it is a slip, not the start-up ship.
        if (argument.empty())
            return usageError("empty picture name");
        // Only one picture is taken, and the message names both the first and the second.
        if (result.hasShip)
            return usageError("more than one ship picture: " + result.shipPath + ", " + argument);
        result.hasShip = true;
        result.shipPath = argument;
    }
    // The combination checks run in a fixed order, so "--holed" alone reports the missing
    // --sea-trial before anything else.
    if (trialOption && !seaTrial)
        return usageError("--seconds and --holed go with --sea-trial");
    if (rigidityGiven && !seaTrial)
        return usageError("--rigidity goes with --sea-trial");
    if (seaTrial && !result.hasShip)
        return usageError("--sea-trial needs a ship picture");
    if (seaTrial)
        result.action = commandAction::seaTrial;
    // The action was already set to seaTrial just above, but returning usageError replaces the
    // whole record.
    if (check && seaTrial)
        return usageError("--check and --sea-trial do not go together");
    if (check && !result.hasShip)
        return usageError("--check needs a ship picture");
    if (check)
        result.action = commandAction::check;
    return result;
}

std::string usageText()
{
    return "Usage: flotsim [SHIP.png]\n"
           "       flotsim --sea-trial SHIP.png [--seconds N] [--holed] [--rigidity N]\n"
           "       flotsim --check SHIP.png\n"
           "       flotsim --help | --version\n";
}

std::string helpText()
{
    return usageText() +
           "\n"
           "A two-dimensional ship physics sandbox: the ship in a PNG picture floats on\n"
           "a wavy sea, bends, breaks, takes in water and sinks.\n"
           "\n"
           "  SHIP.png       load this picture instead of ship.png; a relative path is\n"
           "                 taken from the folder flotsim was started in\n"
           "  --sea-trial    leave the ship alone on the sea at the start-up settings\n"
           "                 without a window and print how it fared: points, springs,\n"
           "                 springs broken, water taken in, RMS bend, heel, draft,\n"
           "                 freeboard, whether and when it sank; a line per simulated\n"
           "                 minute on the way. Exit status 0 when it floated intact\n"
           "  --seconds N    length of the sea trial in simulated seconds (" +
           std::to_string(static_cast<int>(SEA_TRIAL_SECONDS)) +
           ")\n"
           "  --holed        hole the ship along its bottom 5 s into the sea trial\n"
           "  --rigidity N   run the sea trial at Rigidity N, 0 to 10 (0): more spring\n"
           "                 sweeps and calmer structures, as in the settings window\n"
           "  -h, --help     print this help and exit\n"
           "  --version      print the version and exit\n"
           "  --check        check the picture without a window and print what it will\n"
           "                 do on the sea: points per material, near-miss colours,\n"
           "                 whether it floats and at what draft, leaks below the\n"
           "                 waterline, hollow spaces, and hints. Exit status 0 with\n"
           "                 no warning, 1 with warnings, 2 when the picture cannot\n"
           "                 be read\n"
           "\n"
           "Files read from the working folder: data/materials.json (the material\n"
           "catalogue) and ship.png (the start-up ship). Progress and errors are\n"
           "printed on standard output. The controls are described in flotsim(6).\n";
}

std::string versionText() { return std::string("flotsim ") + FLOTSIM_VERSION + "\n"; }

std::string userPath(const std::string& path, const char* startFolder)
{
    // An empty, absolute or unanchored path comes back unchanged; a null or empty start folder
    // means the working folder is already the user's.
    if (path.empty() || path[0] == '/' || !startFolder || startFolder[0] == '\0')
        return path;
    std::string joined = startFolder;
    // A separator is added only when one is missing. "boats/a.png" with "/home/u" or "/home/u/"
    // both give "/home/u/boats/a.png".
    if (joined.back() != '/')
        joined += '/';
    return joined + path;
}

// getenv gives null when the variable is unset, which the two-argument form treats as having no
// start folder.
std::string userPath(const std::string& path) { return userPath(path, std::getenv(START_FOLDER_VARIABLE)); }
