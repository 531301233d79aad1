#include "app/settingsDialog.h"

#include "app/hullionFrame.h"
#include "sim/physics.h"

#include <iostream>
#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>

namespace
{
// Caption, system menu and close box, plus a resizable border, a minimise box
// and the shaped-window flag.
constexpr long DIALOG_STYLE =
    wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxMINIMIZE_BOX | wxFRAME_SHAPED;
constexpr int MIN_WIDTH = 200; // pixels
constexpr int MIN_HEIGHT = 300;
constexpr int BORDER = 5; // pixels around every control

// Horizontal sliders labelled with their minimum, maximum and current value.
constexpr long SLIDER_STYLE = wxSL_HORIZONTAL | wxSL_MIN_MAX_LABELS | wxSL_VALUE_LABEL;

// Slider positions are whole numbers; these turn them into setting values.
constexpr double STRENGTH_PER_STEP = 0.005;
constexpr double STRENGTH_AT_ZERO = 0.0025; // the weakest springs still hold something
constexpr double WAVE_HEIGHT_PER_STEP = 0.5;
constexpr double WATER_PRESSURE_PER_STEP = 0.06;
} // namespace

const long settingsDialog::ID_STATICTEXT1 = wxNewId();
const long settingsDialog::ID_SLIDER1 = wxNewId();
const long settingsDialog::ID_STATICTEXT2 = wxNewId();
const long settingsDialog::ID_SLIDER2 = wxNewId();
const long settingsDialog::ID_STATICTEXT3 = wxNewId();
const long settingsDialog::ID_SLIDER4 = wxNewId();
const long settingsDialog::ID_STATICTEXT4 = wxNewId();
const long settingsDialog::ID_SLIDER5 = wxNewId();
const long settingsDialog::ID_STATICTEXT5 = wxNewId();
const long settingsDialog::ID_SLIDER3 = wxNewId();
const long settingsDialog::ID_STATICTEXT6 = wxNewId();
const long settingsDialog::ID_SLIDER6 = wxNewId();
const long settingsDialog::ID_CHECKBOX2 = wxNewId();
const long settingsDialog::ID_CHECKBOX1 = wxNewId();

// Every handler is connected in the constructor.
// clang-format off
wxBEGIN_EVENT_TABLE(settingsDialog, wxDialog)
wxEND_EVENT_TABLE()

settingsDialog::settingsDialog(hullionFrame* parent, wxWindowID id) : parentFrame(parent)
// clang-format on
{
    Create(parent, id, _("Tolvek's Flotsim"), wxDefaultPosition, wxDefaultSize, DIALOG_STYLE, _T("id"));
    SetMinSize(wxSize(MIN_WIDTH, MIN_HEIGHT));
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);

    // Controls stretch across the dialog; centring adds nothing to an item
    // that already fills its cell, and the toolkit's sizer checks reject the
    // combination. The stress box keeps its natural width, centred.
    const int fill = wxALL | wxEXPAND;
    const int centred = wxALL | wxALIGN_CENTER_HORIZONTAL;
    // Each control's window name is the name of its id.
    auto addLabel = [&](long labelId, const wxString& text, const char* name)
    {
        wxStaticText* t = new wxStaticText(this, labelId, text, wxDefaultPosition, wxDefaultSize, 0, name);
        sizer->Add(t, 0, fill, BORDER);
        return t;
    };
    // Sliders share the spare height; labels and boxes keep theirs.
    auto addSlider = [&](long sliderId, int value, int minValue, int maxValue, const char* name)
    {
        wxSlider* s = new wxSlider(this, sliderId, value, minValue, maxValue, wxDefaultPosition,
                                   wxDefaultSize, SLIDER_STYLE, wxDefaultValidator, name);
        sizer->Add(s, 1, fill, BORDER);
        return s;
    };

    strengthLabel = addLabel(ID_STATICTEXT1, _("Strength"), "ID_STATICTEXT1");
    strengthSlider = addSlider(ID_SLIDER1, 5, 0, 10, "ID_SLIDER1");
    buoyancyLabel = addLabel(ID_STATICTEXT2, _("Buoyancy"), "ID_STATICTEXT2");
    buoyancySlider = addSlider(ID_SLIDER2, 4, 0, 10, "ID_SLIDER2");
    waveHeightLabel = addLabel(ID_STATICTEXT3, _("Wave Height"), "ID_STATICTEXT3");
    waveHeightSlider = addSlider(ID_SLIDER4, 2, 0, 10, "ID_SLIDER4");
    waterPressureLabel = addLabel(ID_STATICTEXT4, _("Water Pressure"), "ID_STATICTEXT4");
    waterPressureSlider = addSlider(ID_SLIDER5, 5, 0, 10, "ID_SLIDER5");
    oceanDepthLabel = addLabel(ID_STATICTEXT5, _("Ocean Depth"), "ID_STATICTEXT5");
    oceanDepthSlider = addSlider(ID_SLIDER3, 150, 50, 1000, "ID_SLIDER3");
    rigidityLabel = addLabel(ID_STATICTEXT6, _("Rigidity"), "ID_STATICTEXT6");
    rigiditySlider = addSlider(ID_SLIDER6, 0, 0, physics::MOST_RIGIDITY, "ID_SLIDER6");
    highlightStressBox = new wxCheckBox(this, ID_CHECKBOX2, _("Highlight Stress"), wxDefaultPosition,
                                        wxDefaultSize, 0, wxDefaultValidator, _T("ID_CHECKBOX2"));
    highlightStressBox->SetValue(false);
    sizer->Add(highlightStressBox, 0, centred, BORDER);
    quickWaterFixBox = new wxCheckBox(this, ID_CHECKBOX1, _("Quick Water Fix"), wxDefaultPosition,
                                      wxDefaultSize, 0, wxDefaultValidator, _T("ID_CHECKBOX1"));
    quickWaterFixBox->SetValue(false);
    sizer->Add(quickWaterFixBox, 0, fill, BORDER);

    SetSizer(sizer);
    sizer->Fit(this);
    sizer->SetSizeHints(this);

    // The event kinds are the toolkit's run-time values, so they are gathered
    // here, not in a table built during static start-up.
    const wxEventTypeTag<wxScrollEvent> scrollKinds[] = {
        wxEVT_SCROLL_TOP,        wxEVT_SCROLL_BOTTOM,       wxEVT_SCROLL_LINEUP,
        wxEVT_SCROLL_LINEDOWN,   wxEVT_SCROLL_PAGEUP,       wxEVT_SCROLL_PAGEDOWN,
        wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED,
    };
    for (long sliderId : {ID_SLIDER1, ID_SLIDER2, ID_SLIDER4, ID_SLIDER5, ID_SLIDER3, ID_SLIDER6})
        for (const wxEventTypeTag<wxScrollEvent>& kind : scrollKinds)
            Bind(kind, &settingsDialog::onSliderScroll, this, sliderId);
    for (long boxId : {ID_CHECKBOX2, ID_CHECKBOX1})
        Bind(wxEVT_CHECKBOX, &settingsDialog::onCheckBoxClick, this, boxId);
    Bind(wxEVT_CHAR_HOOK, &settingsDialog::onCharHook, this);
}

// Any event re-applies all eight settings from the controls' current state,
// not only the one that changed.
void settingsDialog::onSliderScroll(wxScrollEvent&)
{
    gameController& game = parentFrame->game;
    const int strengthPosition = strengthSlider->GetValue();
    game.strength = strengthPosition == 0 ? STRENGTH_AT_ZERO : STRENGTH_PER_STEP * strengthPosition;
    game.buoyancy = buoyancySlider->GetValue();
    game.waveHeight = WAVE_HEIGHT_PER_STEP * waveHeightSlider->GetValue();
    game.waterPressure = WATER_PRESSURE_PER_STEP * waterPressureSlider->GetValue();
    game.oceanDepth = oceanDepthSlider->GetValue();
    game.highlightStress = highlightStressBox->GetValue();
    game.quickWaterFix = quickWaterFixBox->GetValue();
    game.rigidity = rigiditySlider->GetValue();
    game.applySettings();
    std::cout << "Slider moved" << std::endl;
}

void settingsDialog::onCheckBoxClick(wxCommandEvent&)
{
    wxScrollEvent empty(wxEVT_NULL, 0, 0, 0);
    onSliderScroll(empty);
}

// Escape closes the dialog like its close box: the toolkit's close handling
// hides a modeless dialog and keeps its controls as they are. The toolkit only
// maps Escape to a Cancel or OK button, and this dialog has neither.
void settingsDialog::onCharHook(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_ESCAPE)
        Close();
    else
        event.Skip();
}
