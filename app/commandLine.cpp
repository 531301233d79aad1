#include "app/commandLine.h"

#include <cstdlib>

namespace
{
commandLine usageError(const std::string& error)
{
    commandLine result;
    result.action = commandAction::usageError;
    result.error = error;
    return result;
}
} // namespace

commandLine parseCommandLine(const std::vector<std::string>& arguments)
{
    commandLine result;
    bool optionsEnded = false;
    for (const std::string& argument : arguments)
    {
        const bool isOption = !optionsEnded && argument.size() > 1 && argument[0] == '-';
        if (isOption && argument == "--")
        {
            optionsEnded = true;
            continue;
        }
        if (isOption)
        {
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
            return usageError("unknown option " + argument);
        }
        // An empty name would open nothing; it is a slip, not the start-up ship.
        if (argument.empty())
            return usageError("empty picture name");
        if (result.hasShip)
            return usageError("more than one ship picture: " + result.shipPath + ", " + argument);
        result.hasShip = true;
        result.shipPath = argument;
    }
    return result;
}

std::string usageText()
{
    return "Usage: flotsim [SHIP.png]\n"
           "       flotsim --help | --version\n";
}

std::string helpText()
{
    return usageText() + "\n"
                         "A two-dimensional ship physics sandbox: the ship in a PNG picture floats on\n"
                         "a wavy sea, bends, breaks, takes in water and sinks.\n"
                         "\n"
                         "  SHIP.png       load this picture instead of ship.png; a relative path is\n"
                         "                 taken from the folder flotsim was started in\n"
                         "  -h, --help     print this help and exit\n"
                         "  --version      print the version and exit\n"
                         "\n"
                         "Files read from the working folder: data/materials.json (the material\n"
                         "catalogue) and ship.png (the start-up ship). Progress and errors are\n"
                         "printed on standard output. The controls are described in flotsim(6).\n";
}

std::string versionText() { return std::string("flotsim ") + FLOTSIM_VERSION + "\n"; }

std::string userPath(const std::string& path, const char* startFolder)
{
    if (path.empty() || path[0] == '/' || !startFolder || startFolder[0] == '\0')
        return path;
    std::string joined = startFolder;
    if (joined.back() != '/')
        joined += '/';
    return joined + path;
}

std::string userPath(const std::string& path) { return userPath(path, std::getenv(START_FOLDER_VARIABLE)); }
