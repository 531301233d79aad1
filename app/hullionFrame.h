#pragma once
#include "game/gameController.h"

#include <string>
#include <wx/frame.h>
#include <wx/timer.h>

class settingsDialog;
class wxFileDialog;
class wxGLCanvas;
class wxGLContext;

// The main window: a GL canvas filling the client area, the menus, the 20 ms
// tick timer, the ship file dialog and the hidden settings dialog. It turns
// mouse events, menu commands and ticks into operations on the controller.
class hullionFrame : public wxFrame
{
public:
    // startupShip: the picture to open first; empty for ship.png of the
    // working folder.
    hullionFrame(wxWindow* parent, wxWindowID id, const std::string& startupShip);
    ~hullionFrame() override;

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
    static const long ID_TICKTIMER;

    // Built before the window itself, so the catalogue and the first world
    // exist before any event can arrive.
    gameController game;
    wxGLCanvas* glCanvas = nullptr;         // owned by the window tree
    wxFileDialog* shipFileDialog = nullptr; // owned by the window tree, reused
    wxTimer tickTimer;
    settingsDialog* settingsDlg = nullptr; // owned by the window tree
    wxGLContext* glContext = nullptr;      // owned

private:
    // Makes the context current and sets the frame's GL state from the
    // camera; false when there is nothing to draw into yet.
    bool setupView();
    // Clears the button flags of buttons no longer held down.
    void releaseButtonsNotHeld();

    void onLeftDown(wxMouseEvent& event);
    void onLeftUp(wxMouseEvent& event);
    void onRightDown(wxMouseEvent& event);
    void onRightUp(wxMouseEvent& event);
    void onMouseMove(wxMouseEvent& event);
    void onMouseWheel(wxMouseEvent& event);
    void onCanvasSize(wxSizeEvent& event);
    void onLoadShip(wxCommandEvent& event);
    void onDropFiles(wxDropFilesEvent& event);
    void onQuit(wxCommandEvent& event);
    void onSmash(wxCommandEvent& event);
    void onGrab(wxCommandEvent& event);
    void onTow(wxCommandEvent& event);
    void onShowSettings(wxCommandEvent& event);
    void onPlayPause(wxCommandEvent& event);
    void onAbout(wxCommandEvent& event);
    void onTimer(wxTimerEvent& event);

    wxDECLARE_EVENT_TABLE();
};
