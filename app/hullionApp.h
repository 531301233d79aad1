#pragma once
#include "app/lineTee.h"

#include <memory>
#include <string>
#include <wx/app.h>

// The application object: starts the toolkit's image handlers and opens the
// one main window; the event loop then runs until that window is gone.
class hullionApp : public wxApp
{
public:
    // startupShip: the picture to open first, ready to open; empty for the
    // start-up ship.png of the working folder.
    explicit hullionApp(std::string startupShip);
    bool OnInit() override;
    int OnExit() override;

private:
    std::string startupShip;
    // Standard output passes through it, so that the main window's status
    // line shows the latest line printed.
    std::unique_ptr<lineTee> outputTee;
    std::streambuf* standardOutput = nullptr;
};
