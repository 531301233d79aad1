#pragma once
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

private:
    std::string startupShip;
};
