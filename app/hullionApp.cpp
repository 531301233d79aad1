#include "app/hullionApp.h"

#include "app/commandLine.h"
#include "app/displayCheck.h"
#include "app/hullionFrame.h"
#include "game/gameController.h"
#include "game/seaTrial.h"

#include <cstdlib>
#include <iostream>
#include <utility>
#include <vector>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/weakref.h>

hullionApp::hullionApp(std::string startupShip) : startupShip(std::move(startupShip)) {}

bool hullionApp::OnInit()
{
    // Progress and error lines on standard output are the program's only
    // report; flush each one, so that a log piped to a file or to another
    // program shows them as they happen, not when a buffer fills.
    std::cout << std::unitbuf;
    standardOutput = std::cout.rdbuf();
    outputTee = std::make_unique<lineTee>(standardOutput);
    std::cout.rdbuf(outputTee.get());

    // The ship loader reads PNG pictures through the toolkit.
    wxInitAllImageHandlers();

    hullionFrame* frame = new hullionFrame(nullptr, -1, startupShip);
    // The lines printed while the window was built end with the start-up
    // ship's; the latest of them is the first message.
    frame->showMessage(outputTee->lastLine());
    const wxWeakRef<hullionFrame> window(frame);
    outputTee->setListener(
        [window](const std::string& line)
        {
            if (window)
                window->showMessage(line);
        });
    frame->Show();
    SetTopWindow(frame);
    return true;
}

int hullionApp::OnExit()
{
    if (outputTee)
    {
        std::cout.rdbuf(standardOutput);
        outputTee.reset();
    }
    return wxApp::OnExit();
}

namespace
{
// The sea trial runs the start-up world without a window: the toolkit is
// started without its display, for the picture reader alone.
int runSeaTrialCommand(const commandLine& options)
{
    wxInitializer toolkit;
    if (!toolkit.IsOk())
    {
        std::cerr << "flotsim: could not start the toolkit\n";
        return EXIT_FAILURE;
    }
    wxInitAllImageHandlers();
    seaTrialOptions trial;
    trial.shipPath = userPath(options.shipPath);
    trial.seconds = options.seconds;
    trial.holeBottom = options.holed;
    trial.rigidity = options.rigidity;
    trial.progress = &std::cout;
    std::cout << std::unitbuf;
    const seaTrialResult result = runSeaTrial(trial);
    printSeaTrial(std::cout, trial, result);
    return floatedIntact(result) ? EXIT_SUCCESS : EXIT_FAILURE;
}

// The ship check reads the picture and the catalogue the same way, at the
// start-up settings: exit status 0 with no warning, 1 with warnings, 2 when
// the picture cannot be read.
int runCheckCommand(const commandLine& options)
{
    wxInitializer toolkit;
    if (!toolkit.IsOk())
    {
        std::cerr << "flotsim: could not start the toolkit\n";
        return 2;
    }
    wxInitAllImageHandlers();
    std::cout << std::unitbuf;
    const gameController game;
    return game.checkPictureFile(userPath(options.shipPath));
}
} // namespace

// The command line is read before the toolkit opens the display, so help,
// the version, usage errors, the sea trial and the ship check work without
// one. The toolkit gets only the program name: a picture named like one of
// its own options must not be taken for one.
int main(int argc, char** argv)
{
    const std::vector<std::string> arguments =
        argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
    const commandLine options = parseCommandLine(arguments);
    switch (options.action)
    {
    case commandAction::help:
        std::cout << helpText();
        return EXIT_SUCCESS;
    case commandAction::version:
        std::cout << versionText();
        return EXIT_SUCCESS;
    case commandAction::usageError:
        std::cerr << "flotsim: " << options.error << "\n" << usageText();
        return 2;
    case commandAction::seaTrial:
        return runSeaTrialCommand(options);
    case commandAction::check:
        return runCheckCommand(options);
    case commandAction::run:
        break;
    }
    if (const std::string missing = missingDisplay(); !missing.empty())
    {
        std::cerr << "flotsim: cannot open a window: " << missing
                  << "; --sea-trial and --check work without one\n";
        return EXIT_FAILURE;
    }
    const std::string ship = options.hasShip ? userPath(options.shipPath) : "";
    wxApp::SetInstance(new hullionApp(ship));
    int toolkitArgc = 1;
    char programName[] = "flotsim";
    char* toolkitArgv[] = {argc > 0 && argv[0] ? argv[0] : programName, nullptr};
    return wxEntry(toolkitArgc, toolkitArgv);
}
