#include "app/hullionApp.h"

#include "app/hullionFrame.h"

#include <iostream>
#include <wx/image.h>

wxIMPLEMENT_APP(hullionApp);

bool hullionApp::OnInit()
{
    // Progress and error lines on standard output are the program's only
    // report; flush each one, so that a log piped to a file or to another
    // program shows them as they happen, not when a buffer fills.
    std::cout << std::unitbuf;

    // The ship loader reads PNG pictures through the toolkit.
    wxInitAllImageHandlers();

    hullionFrame* frame = new hullionFrame(nullptr, -1);
    frame->Show();
    SetTopWindow(frame);
    return true;
}
