#pragma once
#include <wx/app.h>

// The application object: starts the toolkit's image handlers and opens the
// one main window; the event loop then runs until that window is gone.
class hullionApp : public wxApp
{
public:
    bool OnInit() override;
};

wxDECLARE_APP(hullionApp);
