#pragma once
#include <wx/dialog.h>

class hullionFrame;
class wxCheckBox;
class wxCommandEvent;
class wxKeyEvent;
class wxScrollEvent;
class wxSlider;
class wxStaticText;

// The modeless settings window: six sliders and two check boxes. Every change
// re-reads all eight controls into the controller's settings and applies them
// to the world; the controls hold the only state, nothing is read back.
class settingsDialog : public wxDialog
{
public:
    settingsDialog(hullionFrame* parent, wxWindowID id);

    // Window ids, one per control, top to bottom.
    static const long ID_STATICTEXT1;
    static const long ID_SLIDER1;
    static const long ID_STATICTEXT2;
    static const long ID_SLIDER2;
    static const long ID_STATICTEXT3;
    static const long ID_SLIDER4;
    static const long ID_STATICTEXT4;
    static const long ID_SLIDER5;
    static const long ID_STATICTEXT5;
    static const long ID_SLIDER3;
    static const long ID_STATICTEXT6;
    static const long ID_SLIDER6;
    static const long ID_CHECKBOX2;
    static const long ID_CHECKBOX1;

    wxCheckBox* quickWaterFixBox = nullptr;
    wxSlider* buoyancySlider = nullptr;
    wxStaticText* buoyancyLabel = nullptr;
    wxCheckBox* highlightStressBox = nullptr;
    wxSlider* strengthSlider = nullptr;
    wxStaticText* strengthLabel = nullptr;
    wxStaticText* waveHeightLabel = nullptr;
    wxSlider* waveHeightSlider = nullptr;
    wxStaticText* oceanDepthLabel = nullptr;
    wxSlider* oceanDepthSlider = nullptr;
    wxStaticText* waterPressureLabel = nullptr;
    wxSlider* waterPressureSlider = nullptr;
    wxStaticText* rigidityLabel = nullptr;
    wxSlider* rigiditySlider = nullptr;
    hullionFrame* parentFrame; // not owned; its controller receives the settings

    void onSliderScroll(wxScrollEvent& event);
    void onCheckBoxClick(wxCommandEvent& event);
    void onCharHook(wxKeyEvent& event);

private:
    wxDECLARE_EVENT_TABLE();
};
