/*
 * Builds a training lobby page as a scrolling column of rows, and turns each choice made there
 * into a stored option. BuildRows runs the row builders in sequence; each asks ContentHeight where
 * the content ends and places its row from there, so the order of the calls is the layout. The
 * change handlers write to g_QNConfig and then call Save. OnShow goes the other way and copies the
 * stored options back into the controls. Starting a game passes only the mode, since the choices
 * have been stored by then.
 */
#include "QNBaseTrainLobbyPage.h"

#include "QNCallback.h"
#include "QNCheckBox.h"
#include "QNCheckCallback.h"
#include "QNComboBox.h"
#include "QNConfig.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNGUIImage.h"
#include "QNGUIManager.h"
#include "QNGUITextBox.h"
#include "QNGUIVBox.h"
#include "QNGame.h"
#include "QNGreenButton.h"
#include "QNLog.h"
#include "QNScreensCommon.h"
#include "QNSpinner.h"

#include <cmath>
#include <string>

using screens::ByDevice;
using screens::Text;

namespace {

// The variants a training match offers: Narde, Backgammon, Nackgammon, OldEnglish, Tavla.
constexpr int kOfferedVariants = 5;
constexpr int kOldEnglish = 3;
constexpr int kTavla = 4;
constexpr int kStatisticsStyle = kGreenMenu | kGreenLookDisabled;

// Left edge that centres an item, rounded down to a whole number: 101 wide inside 320 gives 109.5,
// so 109.
float CentreX(float width, float inside)
{
    return std::floor((inside - width) / 2.0f);
}

}  // namespace

_QNBaseTrainLobbyPage::_QNBaseTrainLobbyPage(int mode, int statistics) : _mode(mode), _statisticsKind(statistics)
{
    // The callback keeps a plain pointer to this page, so the destructor has to unsubscribe it.
    // The event can arrive before the page is built, which RebuildStyles allows for.
    if (g_QNEventBus)
        g_QNEventBus->Subscribe(kEventWoodenBoardToggled,
                                new _QNDefaultCallback<_QNBaseTrainLobbyPage>(this, &_QNBaseTrainLobbyPage::RebuildStyles));
}

_QNBaseTrainLobbyPage::~_QNBaseTrainLobbyPage()
{
    if (g_QNEventBus)
        g_QNEventBus->Unsubscribe(kEventWoodenBoardToggled, this);
}

void _QNBaseTrainLobbyPage::Build()
{
    _scroll = new _QNGUIVBox();
    _scroll->_enabled = true;
    _scroll->_touchable = true;
    _scroll->ShowScrollbar(true);
    _scroll->SetScrollbarStyle(1);
    AddSubview(_scroll);
    _scroll->FillParent();
}

// Called by a derived page once it wants its rows. A new row belongs at the point in this sequence
// where it should appear.
void _QNBaseTrainLobbyPage::BuildRows(const char* title)
{
    // Named with its class on purpose: a plain Build() would dispatch to the derived override,
    // which calls this method, and recurse without end.
    _QNBaseTrainLobbyPage::Build();
    AddTitle(Text(title), _scroll);
    AddStyleSpinner();
    AddStartButton();
    // Only the length caption gets this extra distance from the start button; the gap is zero
    // again before the variant caption is placed.
    _gap = ByDevice(20.0f, 40.0f);
    AddLengthChoice();
    _gap = 0.0f;
    AddVariantChoice();
    AddLevelChoice();
    AddStatisticsButton();
    // Done last, because the scrollable height has to take in all the rows, plus a small margin at
    // the bottom.
    _scroll->SetContentSize(_scroll->GetWidth(), ContentHeight() + ByDevice(10.0f, 20.0f));
}

// Lays the box out again before measuring, so a row added a moment ago is counted. Call it before
// adding the new row, or that row would be part of its own offset.
float _QNBaseTrainLobbyPage::ContentHeight()
{
    _scroll->OnLayoutChanged();
    return _scroll->GetContentHeight();
}

// A failed write is only logged. The choice stays in the options in memory, and without a config
// nothing happens.
void _QNBaseTrainLobbyPage::Save()
{
    if (g_QNConfig && !g_QNConfig->Save())
        _QNLog::Instance().Write(_QNLog::Error, "The training choice could not be saved to config.bin");
}

// ---- the board style ----

void _QNBaseTrainLobbyPage::AddStyleSpinner()
{
    _styleSpinner = new _QNSpinner();
    _styleSpinner->_swallowTouches = false;
    _styleSpinner->SetSize(_scroll->GetUsableWidth(), ByDevice(87.0f, 168.0f));
    _styleSpinner->SetPosition(0.0f, ContentHeight() + ByDevice(8.0f, 18.0f));
    RebuildStyles();
    _scroll->AddSubview(_styleSpinner);
}

// Used both for the first fill and as the bus handler, so it starts by clearing the old tiles. The
// argument is not used.
void _QNBaseTrainLobbyPage::RebuildStyles(void*)
{
    // The subscription exists from the constructor on, but the spinner only after AddStyleSpinner.
    if (!_styleSpinner)
        return;
    _styleSpinner->Clear();
    const bool wooden = g_QNConfig && g_QNConfig->_woodenBoardByDefault;
    // With the wooden board on there is a single tile, image_board_1.png; otherwise one tile for
    // each board. Counting starts at 1 to match the image names.
    const int count = wooden ? 1 : kBoardCount;
    for (int i = 1; i <= count; ++i)
    {
        auto* tile = new _QNGUIImage();
        tile->SetImage(("image_board_" + std::to_string(i) + ".png").c_str());
        tile->SetSize(ByDevice(131.0f, 254.0f), ByDevice(87.0f, 168.0f));
        _styleSpinner->AddItem(tile);
    }
    // Skins count from 1 and spinner items from 0, so skin 3 starts at index 2. The single wooden
    // tile, or a missing config, starts at 0.
    const int start = wooden || !g_QNConfig ? 0 : g_QNConfig->GetBoardSkin() - 1;
    _styleSpinner->Start(start, new _QNDefaultCallback<_QNBaseTrainLobbyPage>(this, &_QNBaseTrainLobbyPage::OnStyleChanged));
}

void _QNBaseTrainLobbyPage::OnStyleChanged(void* argument)
{
    auto* spinner = static_cast<_QNSpinner*>(argument);
    // The index is checked before it becomes a skin number: index 5 is stored as skin 6, while 6
    // or more is ignored.
    if (!spinner || !g_QNConfig || spinner->GetSelectedIndex() >= kBoardCount)
        return;
    g_QNConfig->SetBoardSkin(spinner->GetSelectedIndex() + 1);
    Save();
}

// ---- starting ----

void _QNBaseTrainLobbyPage::AddStartButton()
{
    _startButton = new _QNGreenButton(kGreenNewGame);
    _startButton->SetText(Text("StartGame"), 1, 1);
    _startButton->SetTouchUpInsideCallback(
        new _QNDefaultTouchCallback<_QNBaseTrainLobbyPage>(this, &_QNBaseTrainLobbyPage::OnStartTapped));
    // The offset is subtracted, so the button is pulled up over the lower edge of the spinner
    // instead of standing below it.
    const float y = ContentHeight() - ByDevice(27.0f, 52.0f);
    _startButton->SetPosition(CentreX(_startButton->GetWidth(), _scroll->GetUsableWidth()), y);
    _scroll->AddSubview(_startButton);
}

bool _QNBaseTrainLobbyPage::OnStartTapped(_QNGUIComponent*)
{
    screens::PlaySound("button_sound");
    CreateGame(_mode, nullptr, false);
    return true;
}

void _QNBaseTrainLobbyPage::AddStatisticsButton()
{
    _statisticsButton = new _QNGreenButton(kStatisticsStyle);
    _statisticsButton->SetText(Text("Match_result_view_statistics"), 1, 1);
    _statisticsButton->SetTouchUpInsideCallback(
        new _QNDefaultTouchCallback<_QNBaseTrainLobbyPage>(this, &_QNBaseTrainLobbyPage::OnStatisticsTapped));
    const float y = ContentHeight() + ByDevice(10.0f, 20.0f);
    _statisticsButton->SetPosition(CentreX(_statisticsButton->GetWidth(), _scroll->GetUsableWidth()), y);
    _scroll->AddSubview(_statisticsButton);
}

// Opens the statistics window of the kind given to the constructor. The opening event is posted
// before the manager is asked to show it.
bool _QNBaseTrainLobbyPage::OnStatisticsTapped(_QNGUIComponent*)
{
    if (g_QNEventBus)
        g_QNEventBus->Post(kEventStatisticsOpening, nullptr);
    screens::PlaySound("mech_movement");
    if (g_QNGUIManager)
        g_QNGUIManager->ShowStatistics(_statisticsKind, 0);
    return true;
}

// ---- rows ----

_QNGUITextBox* _QNBaseTrainLobbyPage::AddCaption(const char* key, float gap)
{
    const int size = ByDevice(16, 23);
    auto* caption = new _QNGUITextBox();
    caption->SetFont("2", size);
    caption->SetColor(255, 255, 255, 230);
    caption->SetOutline(true);
    caption->SetOutlineColor(0, 0, 0, 100);
    caption->SetText(Text(key));
    // 9999 is in effect no limit, so the caption takes the natural width of its text on one line.
    caption->FitToWidth(9999.0f);
    caption->SetPosition(ByDevice(10.0f, 20.0f), ContentHeight() + gap);
    _scroll->AddSubview(caption);
    return caption;
}

// Controls are indented 20 further than their caption, at 30 or 40 depending on the device.
float _QNBaseTrainLobbyPage::ControlsX() const
{
    return ByDevice(10.0f, 20.0f) + 20.0f;
}

// Needs a caption that has been fitted and positioned, as AddCaption returns it. One at 200 with
// height 20 puts the controls at 225 or 230.
float _QNBaseTrainLobbyPage::ControlsY(const _QNGUITextBox* caption) const
{
    return caption->GetMarginY() + caption->GetHeight() + ByDevice(5.0f, 10.0f);
}

_QNGUITextBox* _QNBaseTrainLobbyPage::MakeBoxLabel(const char* text)
{
    auto* label = new _QNGUITextBox();
    label->SetFont("1", ByDevice(16, 18));
    label->SetColor(255, 255, 255, 200);
    label->SetText(text);
    label->FitToWidth(9999.0f);
    return label;
}

// The box comes back without a parent or position; the caller sets both.
_QNCheckBox* _QNBaseTrainLobbyPage::MakeLabelledBox(int tag, const char* label)
{
    auto* box = new _QNCheckBox();
    box->_tag = tag;
    box->_swallowTouches = false;
    box->SetLabel(MakeBoxLabel(label), false);
    return box;
}

// Compares pointers, so a box outside the array would leave all of them unchecked. Empty slots are
// skipped.
void _QNBaseTrainLobbyPage::CheckOnly(_QNCheckBox* const* boxes, int count, const _QNCheckBox* checked)
{
    for (int i = 0; i < count; ++i)
        if (boxes[i])
            boxes[i]->SetChecked(boxes[i] == checked);
}

bool _QNBaseTrainLobbyPage::MayToggleRadio(_QNCheckBox* box)
{
    // A checked box stays checked: the others uncheck when one of them is chosen.
    return box && !box->IsChecked();
}

void _QNBaseTrainLobbyPage::AddLengthChoice()
{
    _QNGUITextBox* caption = AddCaption("SelectLengthDescription", _gap);
    const float x = ControlsX(), y = ControlsY(caption);
    float boxWidth = 0.0f;
    // The index serves as the box's tag, its slot in _lengthBoxes and its place in kLengths.
    // OnLengthChanged relies on these three staying equal.
    for (int i = 0; i < kLengthCount; ++i)
    {
        // The value stands under the box, centred on it.
        _QNCheckBox* box = screens::MakeValueBox(i, MakeBoxLabel(std::to_string(kLengths[i]).c_str()), false);
        boxWidth = box->GetBox()->GetWidth();
        // The second callback can refuse a toggle, which stops a tap on the chosen length from
        // leaving no length chosen.
        box->SetCallbacks(new _QNDefaultCallback<_QNBaseTrainLobbyPage>(this, &_QNBaseTrainLobbyPage::OnLengthChanged),
                          new _QNDefaultCheckCallback<_QNBaseTrainLobbyPage>(this, &_QNBaseTrainLobbyPage::MayToggleRadio));
        box->SetPosition(x + 50.0f * static_cast<float>(i), y);
        _scroll->AddSubview(box);
        _lengthBoxes[i] = box;
    }
    // The boxes sit on a thin line from the first box's centre to the last's.
    auto* line = new _QNGUIComponent();
    line->SetBackgroundColor(252, 230, 163, 255);
    // Five boxes 50 apart have four gaps, so the line is 200 long. It starts half a box in, at the
    // first centre, and therefore ends at the last one.
    line->SetSize(50.0f * (kLengthCount - 1), 1.0f);
    line->SetPosition(x + std::floor(boxWidth / 2.0f), y + ByDevice(9.0f, 12.0f));
    _scroll->AddSubview(line);
    // The line is added after the boxes and would otherwise be drawn over them.
    _scroll->SendSubviewToBack(line);
}

void _QNBaseTrainLobbyPage::OnLengthChanged(void* argument)
{
    auto* box = static_cast<_QNCheckBox*>(argument);
    // The tag is used as an index into kLengths below, so it is checked first. Tag 3, for
    // instance, stores a length of 9.
    if (!box || box->_tag < 0 || box->_tag >= kLengthCount)
        return;
    CheckOnly(_lengthBoxes, kLengthCount, box);
    if (g_QNConfig)
        g_QNConfig->SetMatchLength(kLengths[box->_tag]);
    Save();
}

void _QNBaseTrainLobbyPage::AddVariantChoice()
{
    _QNGUITextBox* caption = AddCaption("SelectStyleDescription", _gap);
    _variantBox = new _QNComboBox();
    // The item id is the variant number itself, so stored values can be selected by id without a
    // table.
    for (int variant = 0; variant < kOfferedVariants; ++variant)
        _variantBox->AddItem(GetVariantName(variant), variant);
    const int stored = g_QNConfig ? g_QNConfig->_trainingVariant : 1;
    // Selected before the change callback is attached, so filling in the stored value does not run
    // OnVariantChanged.
    _variantBox->SelectById(stored);
    _variantBox->SetChangeCallback(
        new _QNDefaultCallback<_QNBaseTrainLobbyPage>(this, &_QNBaseTrainLobbyPage::OnVariantChanged));
    _variantBox->SetPosition(ControlsX(), ControlsY(caption));
    _scroll->AddSubview(_variantBox);

    _cubeBox = MakeLabelledBox(kCubeTag, Text("UseBetCube"));
    _cubeBox->SetChecked(g_QNConfig && g_QNConfig->_useCube);
    // No veto callback here: unlike the length boxes, this one may be both checked and unchecked.
    _cubeBox->SetCallbacks(new _QNDefaultCallback<_QNBaseTrainLobbyPage>(this, &_QNBaseTrainLobbyPage::OnCubeChanged),
                           nullptr);
    // Centred on the combo box by the box itself, not its label.
    const float boxHeight = _cubeBox->GetBox()->GetHeight();
    // With a combo box at 300 that is 40 high and a box 24 high, the centring adds 8, then 2 or 0
    // by device, giving 310 or 308.
    _cubeBox->SetPosition(_variantBox->GetMarginX() + _variantBox->GetWidth() + ByDevice(5.0f, 10.0f),
                          _variantBox->GetMarginY() + std::floor((_variantBox->GetHeight() - boxHeight) / 2.0f) +
                              ByDevice(2.0f, 0.0f));
    _scroll->AddSubview(_cubeBox);
    ShowCubeFor(stored);
}

// Only the visibility changes. The stored cube option is kept, so it shows again as it was when
// another variant is chosen.
void _QNBaseTrainLobbyPage::ShowCubeFor(int variant)
{
    if (_cubeBox)
        _cubeBox->_visible = variant != kOldEnglish && variant != kTavla;
}

void _QNBaseTrainLobbyPage::OnVariantChanged(void*)
{
    const int variant = _variantBox->GetSelectedId();
    // Choosing the current variant again ends here, without another write of the options.
    if (!g_QNConfig || variant == g_QNConfig->_trainingVariant)
        return;
    g_QNConfig->SetVariant(variant);
    ShowCubeFor(variant);
    Save();
}

void _QNBaseTrainLobbyPage::OnCubeChanged(void* argument)
{
    auto* box = static_cast<_QNCheckBox*>(argument);
    if (!box || !g_QNConfig)
        return;
    g_QNConfig->SetUseCube(box->IsChecked());
    Save();
}

// ---- shown ----

void _QNBaseTrainLobbyPage::OnShow()
{
    // The variant box is created after the spinner and the length boxes, so its presence also
    // proves that those exist. Changing the row order in BuildRows would break this.
    if (!g_QNConfig || !_variantBox)
        return;
    // Should this selection reach OnVariantChanged, the handler finds the variant equal to the
    // stored one and returns.
    _variantBox->SelectById(g_QNConfig->_trainingVariant);
    ShowCubeFor(g_QNConfig->_trainingVariant);
    // A stored length that is not in kLengths leaves every box unchecked.
    for (int i = 0; i < kLengthCount; ++i)
        _lengthBoxes[i]->SetChecked(g_QNConfig->_matchLength == kLengths[i]);
    _styleSpinner->Select(g_QNConfig->GetBoardSkin() - 1, false);
}
