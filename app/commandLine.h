#pragma once
// The program's command line. It is read before the toolkit starts, so that
// asking for help or the version, a sea trial, or a mistyped option, needs
// no display; nothing here touches the toolkit.

#include "game/seaTrial.h"

#include <string>
#include <vector>

// What the command line asks for.
enum class commandAction
{
    run,        // open the main window
    help,       // print the help text, exit 0
    version,    // print the version, exit 0
    seaTrial,   // run the named ship's sea trial without a window, exit 0 if it floated intact
    check,      // check the named ship picture without a window: exit 0 clean, 1 warnings, 2 unreadable
    usageError, // print error and usage to standard error, exit 2
};

struct commandLine
{
    commandAction action = commandAction::run;
    bool hasShip = false;               // a ship picture was named instead of the start-up ship.png
    std::string shipPath;               // as typed: relative to the folder the user started in
    std::string error;                  // for usageError: what was wrong, one line
    double seconds = SEA_TRIAL_SECONDS; // seaTrial: simulated seconds
    bool holed = false;                 // seaTrial: hole the bottom first
    int rigidity = 0;                   // seaTrial: the Rigidity setting, 0 .. 10
};

// The longest sea trial the command line takes, in simulated seconds (about
// eleven and a half days): a bound that keeps the tick count a plain number.
constexpr double SEA_TRIAL_MOST_SECONDS = 1e6;

// The launcher enters the data folder before it starts the program and
// leaves the folder the user started in, as an absolute path, in this
// environment variable.
constexpr const char* START_FOLDER_VARIABLE = "FLOTSIM_START_DIR";

// Reads the arguments after the program name. Options come first or mixed
// with the picture; "--" ends the options, so a picture may start with "-".
// --seconds takes its number as the next argument or after "=".
commandLine parseCommandLine(const std::vector<std::string>& arguments);

std::string usageText();   // two lines: how to call the program
std::string helpText();    // usage, options, files read, where the controls are told
std::string versionText(); // "flotsim VERSION"

// The path to open for one the user gave: an absolute path as it is, a
// relative one taken from startFolder (the launcher's variable above). With
// no start folder the program was started directly, and the working folder
// is the user's own.
std::string userPath(const std::string& path, const char* startFolder);
// The same, with the start folder the launcher left in the environment.
std::string userPath(const std::string& path);
