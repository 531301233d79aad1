#pragma once
#include "game/gameController.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>
#include <wx/frame.h>
#include <wx/timer.h>

class settingsDialog;
class wxDialog;
class wxFileDialog;
class wxGLCanvas;
class wxGLContext;

// The main window: a GL canvas filling the client area, the status line below
// it, the menus, the 20 ms tick timer, the ship file dialog and the hidden
// settings dialog. It turns mouse events, menu commands and ticks into
// operations on the controller.
class hullionFrame : public wxFrame
{
public:
    // startupShip: the picture to open first; empty for ship.png of the
    // working folder.
    hullionFrame(wxWindow* parent, wxWindowID id, const std::string& startupShip);
    ~hullionFrame() override;

    // Shows a line the program printed as the status line's message; from
    // any thread.
    void showMessage(const std::string& line);

    // Window and command ids, fresh from the toolkit during static start-up.
    static const long ID_GLCANVAS1;
    static const long ID_LOADSHIP;
    static const long ID_QUIT;
    static const long ID_SMASH;
    static const long ID_GRAB;
    static const long ID_TOW;
    static const long ID_SHOWSETTINGS;
    static const long ID_PLAYPAUSE;
    static const long ID_ABOUT;
    static const long ID_SHIPREPORT;
    static const long ID_TICKTIMER;
    static const long ID_RELOADSHIP;
    static const long ID_FITSHIP;

    // Built before the window itself, so the catalogue and the first world
    // exist before any event can arrive.
    gameController game;
    wxGLCanvas* glCanvas = nullptr;         // owned by the window tree
    wxFileDialog* shipFileDialog = nullptr; // owned by the window tree, reused
    wxTimer tickTimer;
    settingsDialog* settingsDlg = nullptr; // owned by the window tree
    wxGLContext* glContext = nullptr;      // owned
    wxDialog* shipReportDlg = nullptr; // View > Ship Report; owned by the window tree, made when first asked

private:
    // The latest ship check, or a line saying there is none yet.
    wxString shipReportText() const;
    // Makes the context current and sets the frame's GL state from the
    // camera; false when there is nothing to draw into yet.
    bool setupView();
    // Clears the button flags of buttons no longer held down.
    void releaseButtonsNotHeld();
    // Draws a frame soon, even while paused; the ticks stop again once the
    // world is paused, no button is held and nothing more is asked for.
    void requestFrame();
    void startTick(int milliseconds);
    // Replaces the world with one holding the picture's ship, as Load Ship
    // does, and brings the ship into view if it would land outside it.
    void loadPicture(const std::string& path);
    void buildStatusLine();
    void addSamplesMenu(wxMenu* fileMenu, const std::string& startupShip);
    // Notes the clock for the speed over the last second.
    void sampleClock();
    // Refreshes the status line's figures; unless forced, at most a few
    // times a second.
    void updateStatus(bool force);
    void setStatusField(int field, const wxString& text);
    // Sizes the figures' fields to their texts; shrinking only when asked.
    void fitStatusFields(bool shrink);

    void onLeftDown(wxMouseEvent& event);
    void onLeftUp(wxMouseEvent& event);
    void onRightDown(wxMouseEvent& event);
    void onRightUp(wxMouseEvent& event);
    void onMouseMove(wxMouseEvent& event);
    void onMouseWheel(wxMouseEvent& event);
    void onCanvasSize(wxSizeEvent& event);
    void onCanvasPaint(wxPaintEvent& event);
    void onIdle(wxIdleEvent& event);
    void onLoadShip(wxCommandEvent& event);
    void onReloadShip(wxCommandEvent& event);
    void onSample(wxCommandEvent& event);
    void onFitShip(wxCommandEvent& event);
    void onDropFiles(wxDropFilesEvent& event);
    void onQuit(wxCommandEvent& event);
    void onSmash(wxCommandEvent& event);
    void onGrab(wxCommandEvent& event);
    void onTow(wxCommandEvent& event);
    void onShowSettings(wxCommandEvent& event);
    void onPlayPause(wxCommandEvent& event);
    void onAbout(wxCommandEvent& event);
    void onShipReport(wxCommandEvent& event);
    void onTimer(wxTimerEvent& event);

    bool ticking = false;             // a tick is due
    bool framePending = false;        // something changed the picture since the last tick
    std::uint64_t settingsSeen = 0;   // the controller's settings version last drawn
    std::string lastShip;             // the last picture loaded, for Reload
    wxString shipFolder;              // where the file dialog opens; empty for the working folder
    std::vector<std::string> samples; // pictures of File > Samples, in menu order
    int firstSampleId = 0;            // their menu ids follow on from this
    // (wall-clock seconds, simulated seconds) of the ticks of the last second.
    std::deque<std::pair<double, double>> clockSamples;
    std::chrono::steady_clock::time_point statusDueAt;
    bool statusFitted = false; // the figures' fields have been sized since the last load

    wxDECLARE_EVENT_TABLE();
};
