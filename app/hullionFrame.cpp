#include "app/hullionFrame.h"

#include "app/settingsDialog.h"
#include "app/windowIcons.h"
#include "render/view.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <string>
#include <wx/filedlg.h>
#include <wx/glcanvas.h>
#include <wx/iconbndl.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/mstream.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

namespace
{
constexpr int TICK_MS = 20;        // one simulation step and one frame per tick
constexpr int MIN_TICK_GAP_MS = 2; // idle time left to the toolkit after a slow tick
constexpr int CANVAS_WIDTH = 640;  // requested canvas size, pixels
constexpr int CANVAS_HEIGHT = 480;
constexpr int CANVAS_BORDER = 5;          // pixels around the canvas
constexpr float START_ZOOM = 30;          // half the visible height, world units
constexpr double WHEEL_ZOOM_BASE = 0.998; // zoom factor per unit of wheel rotation (120 a notch)

// RGBA, double-buffered, a 16-bit depth buffer (cleared, never tested) and no
// stencil.
const int CANVAS_ATTRIBUTES[] = {WX_GL_RGBA, WX_GL_DOUBLEBUFFER, WX_GL_DEPTH_SIZE, 16, WX_GL_STENCIL_SIZE, 0,
                                 0};

// A file name as the system spells it, the bytes the loader opens. A name
// that cannot be spelled so becomes empty, which the loader reports as a
// file it could not open.
std::string fileSystemName(const wxString& name)
{
    const wxCharBuffer bytes = name.fn_str();
    return bytes.data() ? std::string(bytes.data()) : std::string();
}

// The icon in every size it is drawn for, so the desktop need not scale one.
wxIconBundle applicationIcons()
{
    wxIconBundle icons;
    for (std::size_t i = 0; i < WINDOW_ICON_COUNT; ++i)
    {
        wxMemoryInputStream png(WINDOW_ICONS[i].bytes, WINDOW_ICONS[i].size);
        const wxImage image(png, wxBITMAP_TYPE_PNG);
        if (!image.IsOk())
            continue;
        wxIcon icon;
        icon.CopyFromBitmap(wxBitmap(image));
        icons.AddIcon(icon);
    }
    return icons;
}
} // namespace

const long hullionFrame::ID_GLCANVAS1 = wxNewId();
const long hullionFrame::ID_LOADSHIP = wxNewId();
const long hullionFrame::ID_QUIT = wxNewId();
const long hullionFrame::ID_SMASH = wxNewId();
const long hullionFrame::ID_GRAB = wxNewId();
const long hullionFrame::ID_TOW = wxNewId();
const long hullionFrame::ID_SHOWSETTINGS = wxNewId();
const long hullionFrame::ID_PLAYPAUSE = wxNewId();
const long hullionFrame::ID_ABOUT = wxNewId();
const long hullionFrame::ID_TICKTIMER = wxNewId();

// Every handler is connected in the constructor.
// clang-format off
wxBEGIN_EVENT_TABLE(hullionFrame, wxFrame)
wxEND_EVENT_TABLE()

hullionFrame::hullionFrame(wxWindow* parent, wxWindowID id, const std::string& startupShip)
// clang-format on
{
    Create(parent, id, _("Flotsim Alpha 1.2"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE,
           _T("id"));
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    SetIcons(applicationIcons());

    wxBoxSizer* sizer = new wxBoxSizer(wxHORIZONTAL);
    glCanvas = new wxGLCanvas(this, ID_GLCANVAS1, CANVAS_ATTRIBUTES, wxDefaultPosition,
                              wxSize(CANVAS_WIDTH, CANVAS_HEIGHT), 0, _T("ID_GLCANVAS1"));
    // Centring means nothing for an item that expands both ways, and the
    // toolkit's sizer checks reject the combination, so the canvas just fills
    // its cell.
    sizer->Add(glCanvas, 1, wxALL | wxEXPAND, CANVAS_BORDER);
    SetSizer(sizer);

    wxMenuBar* menuBar = new wxMenuBar();
    wxMenu* fileMenu = new wxMenu();
    fileMenu->Append(
        new wxMenuItem(fileMenu, ID_LOADSHIP, _("Load Ship\tCtrl+O"), wxEmptyString, wxITEM_NORMAL));
    fileMenu->Append(
        new wxMenuItem(fileMenu, ID_QUIT, _("Quit\tAlt-F4"), _("Quit the application"), wxITEM_NORMAL));
    menuBar->Append(fileMenu, _("&File"));
    wxMenu* toolsMenu = new wxMenu();
    toolsMenu->Append(new wxMenuItem(toolsMenu, ID_SMASH, _("Smash"), wxEmptyString, wxITEM_RADIO));
    toolsMenu->Append(new wxMenuItem(toolsMenu, ID_GRAB, _("Grab"), wxEmptyString, wxITEM_RADIO));
    toolsMenu->Append(new wxMenuItem(toolsMenu, ID_TOW, _("Tow"), wxEmptyString, wxITEM_RADIO));
    menuBar->Append(toolsMenu, _("Tools"));
    wxMenu* optionsMenu = new wxMenu();
    optionsMenu->Append(
        new wxMenuItem(optionsMenu, ID_SHOWSETTINGS, _("Show\tCtrl+S"), wxEmptyString, wxITEM_NORMAL));
    optionsMenu->Append(
        new wxMenuItem(optionsMenu, ID_PLAYPAUSE, _("Play/Pause\tCtrl+P"), wxEmptyString, wxITEM_NORMAL));
    menuBar->Append(optionsMenu, _("Options"));
    wxMenu* helpMenu = new wxMenu();
    helpMenu->Append(new wxMenuItem(helpMenu, ID_ABOUT, _("About\tF1"), _("Show info about this application"),
                                    wxITEM_NORMAL));
    menuBar->Append(helpMenu, _("Help"));
    SetMenuBar(menuBar);

    tickTimer.SetOwner(this, ID_TICKTIMER);
    tickTimer.StartOnce(TICK_MS);

    shipFileDialog = new wxFileDialog(this, _("Select Ship Image"), wxEmptyString, wxEmptyString,
                                      _("(*.png)|*.png"), wxFD_OPEN | wxFD_FILE_MUST_EXIST, wxDefaultPosition,
                                      wxDefaultSize, _T("wxFileDialog"));

    // The client area holds the canvas and its border and never shrinks below.
    sizer->Fit(this);
    sizer->SetSizeHints(this);

    glCanvas->Bind(wxEVT_LEFT_DOWN, &hullionFrame::onLeftDown, this);
    glCanvas->Bind(wxEVT_LEFT_UP, &hullionFrame::onLeftUp, this);
    glCanvas->Bind(wxEVT_RIGHT_DOWN, &hullionFrame::onRightDown, this);
    glCanvas->Bind(wxEVT_RIGHT_UP, &hullionFrame::onRightUp, this);
    glCanvas->Bind(wxEVT_MOTION, &hullionFrame::onMouseMove, this);
    glCanvas->Bind(wxEVT_MOUSEWHEEL, &hullionFrame::onMouseWheel, this);
    glCanvas->Bind(wxEVT_SIZE, &hullionFrame::onCanvasSize, this);
    Bind(wxEVT_MENU, &hullionFrame::onLoadShip, this, ID_LOADSHIP);
    Bind(wxEVT_MENU, &hullionFrame::onQuit, this, ID_QUIT);
    Bind(wxEVT_MENU, &hullionFrame::onSmash, this, ID_SMASH);
    Bind(wxEVT_MENU, &hullionFrame::onGrab, this, ID_GRAB);
    Bind(wxEVT_MENU, &hullionFrame::onTow, this, ID_TOW);
    Bind(wxEVT_MENU, &hullionFrame::onShowSettings, this, ID_SHOWSETTINGS);
    Bind(wxEVT_MENU, &hullionFrame::onPlayPause, this, ID_PLAYPAUSE);
    Bind(wxEVT_MENU, &hullionFrame::onAbout, this, ID_ABOUT);
    Bind(wxEVT_TIMER, &hullionFrame::onTimer, this, ID_TICKTIMER);
    // Files dropped on the canvas or on the frame around it.
    glCanvas->DragAcceptFiles(true);
    glCanvas->Bind(wxEVT_DROP_FILES, &hullionFrame::onDropFiles, this);
    DragAcceptFiles(true);
    Bind(wxEVT_DROP_FILES, &hullionFrame::onDropFiles, this);

    settingsDlg = new settingsDialog(this, -1);
    glContext = new wxGLContext(glCanvas);

    // The start-up ship.png is loaded whatever it holds: a broken one still
    // gives an empty ship and its line. A picture the user named replaces
    // the empty world only if it can be read.
    if (startupShip.empty())
        game.loadShip("ship.png");
    else
        game.loadShipInNewWorld(startupShip);
    game.zoom = START_ZOOM;
    game.running = true;
    game.camX = 0;
    game.camY = 0;
    tickTimer.StartOnce(TICK_MS);

    // The canvas's laid-out size, rather than a guess until its first size
    // event: the first frames then already have the right aspect ratio.
    const wxSize canvasSize = glCanvas->GetClientSize();
    game.canvasWidth = canvasSize.GetWidth();
    game.canvasHeight = canvasSize.GetHeight();
}

// The timer goes first, so that no tick reaches a half-destroyed window; the
// GL context is released while its canvas still exists. The controller, a
// member, then frees the world and the materials.
hullionFrame::~hullionFrame()
{
    tickTimer.Stop();
    delete glContext;
    glContext = nullptr;
}

bool hullionFrame::setupView()
{
    // Before the canvas is on screen it has no drawable to make current, and a
    // collapsed canvas has no aspect ratio.
    if (!glCanvas->IsShownOnScreen() || !game.canvasHasArea())
        return false;
    if (!glCanvas->SetCurrent(*glContext))
        return false;
    setupFrame(game.camX, game.camY, game.zoom, game.canvasWidth, game.canvasHeight);
    return true;
}

// The button flags follow the canvas's button events, but a release can go
// elsewhere: to a dialog opened while the button was held (Ctrl+O during a
// smash), or to another window that took the pointer. So before the tool acts
// each tick checks that the buttons are still really down.
void hullionFrame::releaseButtonsNotHeld()
{
    const wxMouseState buttons = wxGetMouseState();
    if (!buttons.LeftIsDown())
        game.mouseLeftDown = false;
    if (!buttons.RightIsDown())
        game.mouseRightDown = false;
}

void hullionFrame::onLeftDown(wxMouseEvent&) { game.mouseLeftDown = true; }

void hullionFrame::onLeftUp(wxMouseEvent&) { game.mouseLeftDown = false; }

void hullionFrame::onRightDown(wxMouseEvent&) { game.mouseRightDown = true; }

void hullionFrame::onRightUp(wxMouseEvent&) { game.mouseRightDown = false; }

// While the right button is held the camera moves against the pointer, so the
// world point under the pointer stays under it.
void hullionFrame::onMouseMove(wxMouseEvent& event)
{
    const vec2 previous(static_cast<float>(game.mouseX), static_cast<float>(game.mouseY));
    game.mouseX = event.GetX();
    game.mouseY = event.GetY();
    if (!game.mouseRightDown)
        return;
    const vec2 from = game.screenToWorld(previous);
    const vec2 to =
        game.screenToWorld(vec2(static_cast<float>(game.mouseX), static_cast<float>(game.mouseY)));
    game.camX -= to.x - from.x;
    game.camY -= to.y - from.y;
}

// Rotation away from the user (positive) brings the view closer: one notch of
// 120 scales the visible height by about 0.786, one notch back by about 1.272,
// within the zoom's range.
void hullionFrame::onMouseWheel(wxMouseEvent& event)
{
    game.zoomBy(std::pow(WHEEL_ZOOM_BASE, event.GetWheelRotation()));
}

void hullionFrame::onCanvasSize(wxSizeEvent& event)
{
    game.canvasWidth = event.GetSize().GetWidth();
    game.canvasHeight = event.GetSize().GetHeight();
    glCanvas->Refresh(true);
}

// A cancelled dialog changes nothing, and neither does a picture that cannot
// be read. Otherwise the whole world is replaced, so a second load never adds
// to the first ship; the camera, tool, running flag and settings stay.
void hullionFrame::onLoadShip(wxCommandEvent&)
{
    if (shipFileDialog->ShowModal() != wxID_OK)
        return;
    game.loadShipInNewWorld(fileSystemName(shipFileDialog->GetPath()));
}

// A picture dropped on the window loads as Load Ship does; of several files
// the first is taken, since a world holds one loaded ship.
void hullionFrame::onDropFiles(wxDropFilesEvent& event)
{
    if (event.GetNumberOfFiles() > 0)
        game.loadShipInNewWorld(fileSystemName(event.GetFiles()[0]));
}

void hullionFrame::onQuit(wxCommandEvent&) { Close(false); }

void hullionFrame::onSmash(wxCommandEvent&) { game.tool = TOOL_SMASH; }

void hullionFrame::onGrab(wxCommandEvent&) { game.tool = TOOL_GRAB; }

void hullionFrame::onTow(wxCommandEvent&) { game.tool = TOOL_TOW; }

void hullionFrame::onShowSettings(wxCommandEvent&) { settingsDlg->Show(true); }

void hullionFrame::onPlayPause(wxCommandEvent&) { game.running = !game.running; }

void hullionFrame::onAbout(wxCommandEvent&)
{
    const wxString message = _("Flotsim Alpha v1.2\n"
                               "A two-dimensional ship physics sandbox.\n"
                               "Built with wxWidgets, OpenGL and JsonCpp.");
    wxMessageBox(message, _("Welcome to..."), wxOK | wxCENTRE);
}

// One tick: view, tool and step, drawing, presentation. The world steps even
// when there is nothing to draw into, so a collapsed window does not stop time.
//
// The timer is re-armed by each tick for the rest of its 20 ms instead of
// repeating by itself. A repeating timer whose ticks take longer than their
// period is always due, and GTK then never reaches its lower-priority frame
// work, which is where it hands out pointer motion: a heavy ship would make
// dragging lag and lose distance. So a slow tick is followed by a short gap,
// and a quick one keeps the 50 Hz pace.
void hullionFrame::onTimer(wxTimerEvent&)
{
    const wxStopWatch tickTime;
    releaseButtonsNotHeld();
    if (setupView())
    {
        game.update();
        game.render();
        glFlush();
        glCanvas->SwapBuffers();
        glCanvas->Refresh(true);
    }
    else
    {
        game.update();
    }
    tickTimer.StartOnce(std::max(MIN_TICK_GAP_MS, TICK_MS - static_cast<int>(tickTime.Time())));
}
