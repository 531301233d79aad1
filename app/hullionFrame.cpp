#include "app/hullionFrame.h"

#include "app/commandLine.h"
#include "app/settingsDialog.h"
#include "app/windowIcons.h"
#include "render/view.h"
#include "sim/world.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <wx/dcclient.h>
#include <wx/dir.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/glcanvas.h>
#include <wx/iconbndl.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/mstream.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/stopwatch.h>
#include <wx/thread.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/windowid.h>

namespace
{
constexpr int TICK_MS = 20;        // one simulation step and one frame per tick
constexpr int MIN_TICK_GAP_MS = 2; // idle time left to the toolkit after a slow tick
constexpr int CANVAS_WIDTH = 640;  // requested canvas size, pixels
constexpr int CANVAS_HEIGHT = 480;
constexpr int CANVAS_BORDER = 5;          // pixels around the canvas
constexpr float START_ZOOM = 30;          // half the visible height, world units
constexpr double WHEEL_ZOOM_BASE = 0.998; // zoom factor per unit of wheel rotation (120 a notch)
constexpr double SPEED_SPAN = 1.0;        // wall-clock seconds the speed is measured over
constexpr auto STATUS_PERIOD = std::chrono::milliseconds(250); // figures refresh at most this often
constexpr const char* SAMPLE_FOLDER = "data/ships";

// The status line's fields, left to right: the latest message takes the
// room the figures leave.
enum statusField
{
    FIELD_MESSAGE,
    FIELD_STATE,
    FIELD_TIME,
    FIELD_SPEED,
    FIELD_POINTS,
    FIELD_BROKEN,
    FIELD_WATER,
    FIELD_COUNT
};
constexpr int REPORT_WIDTH = 720;         // the ship report's text, pixels
constexpr int REPORT_HEIGHT = 360;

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

// A path as the toolkit spells it, from the bytes the loader opens.
wxString toolkitName(const std::string& name) { return wxString(name.c_str(), *wxConvFileName); }

// The folder a picture lies in, absolute, so that a later change of working
// folder would not move it.
wxString folderOf(const std::string& path)
{
    wxFileName name(toolkitName(path));
    name.MakeAbsolute();
    return name.GetPath();
}

// Simulated time as m:ss, or h:mm:ss from an hour on.
wxString clockText(double seconds)
{
    const long whole = static_cast<long>(std::max(0.0, seconds));
    if (whole < 3600)
        return wxString::Format(_("Time %ld:%02ld"), whole / 60, whole % 60);
    return wxString::Format(_("Time %ld:%02ld:%02ld"), whole / 3600, whole / 60 % 60, whole % 60);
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
const long hullionFrame::ID_SHIPREPORT = wxNewId();
const long hullionFrame::ID_TICKTIMER = wxNewId();
const long hullionFrame::ID_RELOADSHIP = wxNewId();
const long hullionFrame::ID_FITSHIP = wxNewId();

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
    fileMenu->Append(new wxMenuItem(fileMenu, ID_RELOADSHIP, _("Reload Ship\tCtrl+R"),
                                    _("Load the last loaded picture again"), wxITEM_NORMAL));
    addSamplesMenu(fileMenu, startupShip);
    fileMenu->Append(
        new wxMenuItem(fileMenu, ID_QUIT, _("Quit\tAlt-F4"), _("Quit the application"), wxITEM_NORMAL));
    menuBar->Append(fileMenu, _("&File"));
    wxMenu* toolsMenu = new wxMenu();
    toolsMenu->Append(new wxMenuItem(toolsMenu, ID_SMASH, _("Smash"), wxEmptyString, wxITEM_RADIO));
    toolsMenu->Append(new wxMenuItem(toolsMenu, ID_GRAB, _("Grab"), wxEmptyString, wxITEM_RADIO));
    toolsMenu->Append(new wxMenuItem(toolsMenu, ID_TOW, _("Tow"), wxEmptyString, wxITEM_RADIO));
    menuBar->Append(toolsMenu, _("Tools"));
    wxMenu* viewMenu = new wxMenu();
    viewMenu->Append(new wxMenuItem(viewMenu, ID_FITSHIP, _("Fit Ship\tHome"),
                                    _("Bring the whole ship into view"), wxITEM_NORMAL));
    viewMenu->Append(new wxMenuItem(viewMenu, ID_SHIPREPORT, _("Ship Report\tCtrl+I"),
                                    _("Show the check of the ship's picture"), wxITEM_NORMAL));
    menuBar->Append(viewMenu, _("View"));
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
    buildStatusLine();

    tickTimer.SetOwner(this, ID_TICKTIMER);
    startTick(TICK_MS);

    shipFileDialog = new wxFileDialog(this, _("Select Ship Image"), wxEmptyString, wxEmptyString,
                                      _("(*.png)|*.png"), wxFD_OPEN | wxFD_FILE_MUST_EXIST, wxDefaultPosition,
                                      wxDefaultSize, _T("wxFileDialog"));

    // The client area, above the status line, holds the canvas and its border
    // and never shrinks below.
    sizer->Fit(this);
    sizer->SetSizeHints(this);

    glCanvas->Bind(wxEVT_LEFT_DOWN, &hullionFrame::onLeftDown, this);
    glCanvas->Bind(wxEVT_LEFT_UP, &hullionFrame::onLeftUp, this);
    glCanvas->Bind(wxEVT_RIGHT_DOWN, &hullionFrame::onRightDown, this);
    glCanvas->Bind(wxEVT_RIGHT_UP, &hullionFrame::onRightUp, this);
    glCanvas->Bind(wxEVT_MOTION, &hullionFrame::onMouseMove, this);
    glCanvas->Bind(wxEVT_MOUSEWHEEL, &hullionFrame::onMouseWheel, this);
    glCanvas->Bind(wxEVT_SIZE, &hullionFrame::onCanvasSize, this);
    glCanvas->Bind(wxEVT_PAINT, &hullionFrame::onCanvasPaint, this);
    Bind(wxEVT_IDLE, &hullionFrame::onIdle, this);
    Bind(wxEVT_MENU, &hullionFrame::onLoadShip, this, ID_LOADSHIP);
    Bind(wxEVT_MENU, &hullionFrame::onReloadShip, this, ID_RELOADSHIP);
    if (!samples.empty())
        Bind(wxEVT_MENU, &hullionFrame::onSample, this, firstSampleId,
             firstSampleId + static_cast<int>(samples.size()) - 1);
    Bind(wxEVT_MENU, &hullionFrame::onFitShip, this, ID_FITSHIP);
    Bind(wxEVT_MENU, &hullionFrame::onQuit, this, ID_QUIT);
    Bind(wxEVT_MENU, &hullionFrame::onSmash, this, ID_SMASH);
    Bind(wxEVT_MENU, &hullionFrame::onGrab, this, ID_GRAB);
    Bind(wxEVT_MENU, &hullionFrame::onTow, this, ID_TOW);
    Bind(wxEVT_MENU, &hullionFrame::onShowSettings, this, ID_SHOWSETTINGS);
    Bind(wxEVT_MENU, &hullionFrame::onPlayPause, this, ID_PLAYPAUSE);
    Bind(wxEVT_MENU, &hullionFrame::onAbout, this, ID_ABOUT);
    Bind(wxEVT_MENU, &hullionFrame::onShipReport, this, ID_SHIPREPORT);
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
    lastShip = startupShip.empty() ? "ship.png" : startupShip;
    if (startupShip.empty())
        game.loadShip(lastShip);
    else
        game.loadShipInNewWorld(lastShip);
    game.zoom = START_ZOOM;
    game.running = true;
    game.camX = 0;
    game.camY = 0;
    startTick(TICK_MS);

    // The file dialog first opens where the player keeps pictures: beside
    // one named on the command line, or in the folder Flotsim was started
    // from rather than the data folder the launcher enters.
    if (!startupShip.empty())
        shipFolder = folderOf(startupShip);
    else if (const char* startFolder = std::getenv(START_FOLDER_VARIABLE); startFolder && *startFolder)
        shipFolder = toolkitName(startFolder);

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

// A line may be printed by a worker thread; the window is only touched from
// the GUI thread. Output is UTF-8 where the system's names are; anything else
// is shown in the locale's spelling.
void hullionFrame::showMessage(const std::string& line)
{
    if (!wxIsMainThread())
    {
        CallAfter([this, line]() { showMessage(line); });
        return;
    }
    wxString text = wxString::FromUTF8(line);
    if (text.empty())
        text = wxString(line.c_str(), wxConvLocal);
    if (text.empty())
        text = wxString::From8BitData(line.c_str());
    setStatusField(FIELD_MESSAGE, text);
}

void hullionFrame::buildStatusLine()
{
    // No size grip: the window's own border resizes it, and the message needs
    // the room. A message too long is cut in the middle, so that both what
    // happened and the end of a file name with the reason stay readable.
    CreateStatusBar(FIELD_COUNT,
                    (wxSTB_DEFAULT_STYLE & ~(wxSTB_SIZEGRIP | wxSTB_ELLIPSIZE_END)) | wxSTB_ELLIPSIZE_MIDDLE);
    fitStatusFields(true);
}

// Each figure's field is as wide as its text, and the message has the rest.
// Between loads the fields only grow, so that they stand still while a
// number wavers between one digit and two.
void hullionFrame::fitStatusFields(bool shrink)
{
    wxStatusBar* bar = GetStatusBar();
    std::vector<int> widths(FIELD_COUNT, -1);
    const int margin = bar->GetTextExtent("M").x;
    bool changed = shrink;
    for (int field = FIELD_STATE; field < FIELD_COUNT; ++field)
    {
        const wxString text = bar->GetStatusText(field);
        widths[field] = (text.empty() ? 0 : bar->GetTextExtent(text).x) + margin;
        if (!shrink)
            widths[field] = std::max(widths[field], bar->GetStatusWidth(field));
        changed = changed || widths[field] != bar->GetStatusWidth(field);
    }
    if (changed)
        bar->SetStatusWidths(FIELD_COUNT, widths.data());
}

void hullionFrame::addSamplesMenu(wxMenu* fileMenu, const std::string& startupShip)
{
    samples.push_back(startupShip.empty() ? "ship.png" : startupShip);
    wxArrayString found;
    if (wxDir::Exists(SAMPLE_FOLDER))
        wxDir::GetAllFiles(SAMPLE_FOLDER, &found, "*.png", wxDIR_FILES);
    found.Sort();
    for (const wxString& picture : found)
        samples.push_back(std::string(picture.fn_str()));
    firstSampleId = wxIdManager::ReserveId(static_cast<int>(samples.size()));
    wxMenu* samplesMenu = new wxMenu();
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        wxString label = wxFileName(toolkitName(samples[i])).GetFullName();
        label.Replace("&", "&&");
        if (i == 0)
            label = wxString::Format(_("%s (start-up ship)"), label);
        samplesMenu->Append(firstSampleId + static_cast<int>(i), label);
        if (i == 0 && samples.size() > 1)
            samplesMenu->AppendSeparator();
    }
    fileMenu->AppendSubMenu(samplesMenu, _("Samples"));
}

void hullionFrame::requestFrame()
{
    framePending = true;
    if (!ticking)
        startTick(1);
}

void hullionFrame::startTick(int milliseconds)
{
    ticking = true;
    tickTimer.StartOnce(milliseconds);
}

void hullionFrame::loadPicture(const std::string& path)
{
    if (!game.loadShipInNewWorld(path))
        return;
    lastShip = path;
    shipFolder = folderOf(path);
    clockSamples.clear();
    statusFitted = false;
    if (game.shipOutOfView())
        game.fitShip();
    requestFrame();
}

void hullionFrame::sampleClock()
{
    if (!game.running || !game.currentWorld)
    {
        clockSamples.clear();
        return;
    }
    const double now =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    clockSamples.emplace_back(now, game.currentWorld->time);
    while (clockSamples.size() > 2 && clockSamples[1].first <= now - SPEED_SPAN)
        clockSamples.pop_front();
}

void hullionFrame::updateStatus(bool force)
{
    const auto now = std::chrono::steady_clock::now();
    if (!force && now < statusDueAt)
        return;
    statusDueAt = now + STATUS_PERIOD;
    const world* w = game.currentWorld;
    setStatusField(FIELD_STATE, game.running ? _("Running") : _("Paused"));
    setStatusField(FIELD_TIME, clockText(w ? w->time : 0));
    wxString speed = _("Speed -");
    if (!game.running)
        speed = _("Speed 0%");
    else if (clockSamples.size() > 1 && clockSamples.back().first > clockSamples.front().first)
        speed = wxString::Format(_("Speed %.0f%%"),
                                 100 * (clockSamples.back().second - clockSamples.front().second) /
                                     (clockSamples.back().first - clockSamples.front().first));
    setStatusField(FIELD_SPEED, speed);
    setStatusField(FIELD_POINTS, wxString::Format(_("%zu points"), w ? w->points.size() : 0));
    setStatusField(FIELD_BROKEN, wxString::Format(_("%zu broken"), game.springsBroken()));
    setStatusField(FIELD_WATER, wxString::Format(_("Water %.1f"), game.waterTakenIn()));
    fitStatusFields(!statusFitted);
    statusFitted = true;
}

// Setting a field repaints it, so only changed text is set.
void hullionFrame::setStatusField(int field, const wxString& text)
{
    if (GetStatusBar() && GetStatusBar()->GetStatusText(field) != text)
        SetStatusText(text, field);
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

void hullionFrame::onLeftDown(wxMouseEvent&)
{
    game.mouseLeftDown = true;
    requestFrame();
}

void hullionFrame::onLeftUp(wxMouseEvent&)
{
    game.mouseLeftDown = false;
    requestFrame();
}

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
    requestFrame();
}

// Rotation away from the user (positive) brings the view closer: one notch of
// 120 scales the visible height by about 0.786, one notch back by about 1.272,
// within the zoom's range.
void hullionFrame::onMouseWheel(wxMouseEvent& event)
{
    game.zoomBy(std::pow(WHEEL_ZOOM_BASE, event.GetWheelRotation()));
    requestFrame();
}

void hullionFrame::onCanvasSize(wxSizeEvent& event)
{
    game.canvasWidth = event.GetSize().GetWidth();
    game.canvasHeight = event.GetSize().GetHeight();
    glCanvas->Refresh(true);
    requestFrame();
}

// The canvas was uncovered or shown: the next tick draws it again. Drawing
// happens only in ticks.
void hullionFrame::onCanvasPaint(wxPaintEvent&)
{
    const wxPaintDC validated(glCanvas);
    requestFrame();
}

// The settings dialog writes into the controller directly; once its events
// are handled, a changed setting is drawn even while paused.
void hullionFrame::onIdle(wxIdleEvent& event)
{
    if (game.settingsVersion != settingsSeen)
    {
        settingsSeen = game.settingsVersion;
        requestFrame();
    }
    event.Skip();
}

// A cancelled dialog changes nothing, and neither does a picture that cannot
// be read. Otherwise the whole world is replaced, so a second load never adds
// to the first ship; the camera, tool, running flag and settings stay.
void hullionFrame::onLoadShip(wxCommandEvent&)
{
    if (!shipFolder.empty())
        shipFileDialog->SetDirectory(shipFolder);
    if (shipFileDialog->ShowModal() != wxID_OK)
        return;
    loadPicture(fileSystemName(shipFileDialog->GetPath()));
}

// The last picture loaded, read again from its file into a new world.
void hullionFrame::onReloadShip(wxCommandEvent&) { loadPicture(lastShip); }

void hullionFrame::onSample(wxCommandEvent& event)
{
    const int index = event.GetId() - firstSampleId;
    if (index >= 0 && index < static_cast<int>(samples.size()))
        loadPicture(samples[index]);
}

void hullionFrame::onFitShip(wxCommandEvent&)
{
    if (game.fitShip())
        requestFrame();
}

// A picture dropped on the window loads as Load Ship does; of several files
// the first is taken, since a world holds one loaded ship.
void hullionFrame::onDropFiles(wxDropFilesEvent& event)
{
    if (event.GetNumberOfFiles() > 0)
        loadPicture(fileSystemName(event.GetFiles()[0]));
}

void hullionFrame::onQuit(wxCommandEvent&) { Close(false); }

void hullionFrame::onSmash(wxCommandEvent&) { game.tool = TOOL_SMASH; }

void hullionFrame::onGrab(wxCommandEvent&) { game.tool = TOOL_GRAB; }

void hullionFrame::onTow(wxCommandEvent&) { game.tool = TOOL_TOW; }

void hullionFrame::onShowSettings(wxCommandEvent&) { settingsDlg->Show(true); }

void hullionFrame::onPlayPause(wxCommandEvent&)
{
    game.running = !game.running;
    requestFrame();
}

void hullionFrame::onAbout(wxCommandEvent&)
{
    const wxString message = _("Flotsim Alpha v1.2\n"
                               "A two-dimensional ship physics sandbox.\n"
                               "Built with wxWidgets, OpenGL and JsonCpp.");
    wxMessageBox(message, _("Welcome to..."), wxOK | wxCENTRE);
}

// The check of the ship's picture, whole, in a window of its own that can
// stay open beside the sea. It follows every load: while it is up it shows
// the report of the latest picture loaded.
void hullionFrame::onShipReport(wxCommandEvent&)
{
    if (!shipReportDlg)
    {
        shipReportDlg = new wxDialog(this, wxID_ANY, _("Ship Report"), wxDefaultPosition, wxDefaultSize,
                                     wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
        wxTextCtrl* text = new wxTextCtrl(shipReportDlg, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                          wxSize(REPORT_WIDTH, REPORT_HEIGHT),
                                          wxTE_MULTILINE | wxTE_READONLY | wxTE_WORDWRAP);
        text->SetFont(wxFontInfo().Family(wxFONTFAMILY_TELETYPE));
        wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(text, 1, wxALL | wxEXPAND, CANVAS_BORDER);
        shipReportDlg->SetSizerAndFit(sizer);
        text->ChangeValue(shipReportText());
        shipReportDlg->Bind(wxEVT_IDLE,
                            [this, text, shown = game.shipCheckReport](wxIdleEvent& event) mutable
                            {
                                if (shown != game.shipCheckReport)
                                {
                                    shown = game.shipCheckReport;
                                    text->ChangeValue(shipReportText());
                                }
                                event.Skip();
                            });
        // Escape closes it like its close box, which hides it.
        shipReportDlg->Bind(wxEVT_CHAR_HOOK,
                            [this](wxKeyEvent& event)
                            {
                                if (event.GetKeyCode() == WXK_ESCAPE)
                                    shipReportDlg->Close();
                                else
                                    event.Skip();
                            });
    }
    shipReportDlg->Show(true);
    shipReportDlg->Raise();
}

wxString hullionFrame::shipReportText() const
{
    if (game.shipCheckReport.empty())
        return _("No ship picture has been read yet.");
    return wxString::FromUTF8(game.shipCheckReport);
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
//
// Paused, with no button held and nothing asked for, the ticks stop: the
// picture would not change, and a paused program should leave the processor
// alone. Whatever changes the picture asks for a frame again.
void hullionFrame::onTimer(wxTimerEvent&)
{
    const wxStopWatch tickTime;
    ticking = false;
    const bool asked = framePending;
    framePending = false;
    releaseButtonsNotHeld();
    if (setupView())
    {
        game.update();
        game.render();
        glFlush();
        glCanvas->SwapBuffers();
    }
    else
    {
        game.update();
    }
    sampleClock();
    const bool again = game.running || game.mouseLeftDown || framePending;
    updateStatus(asked || !again);
    if (again && !ticking)
        startTick(std::max(MIN_TICK_GAP_MS, TICK_MS - static_cast<int>(tickTime.Time())));
}
