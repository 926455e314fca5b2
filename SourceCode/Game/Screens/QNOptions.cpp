/*
 * Builds the settings window from up to two tabs and writes changes straight into g_QNConfig.
 * BuildUI creates the tabs, AddPage fills them, and each row's control gets a tag by which
 * FindControl or a shared handler tells it apart. Volume and board changes are also posted on the
 * event bus without a payload, so listeners must read the new values from the config. The file is
 * normally written in OnClosed; a language change goes to the restart hook, or is saved at once
 * when none is set.
 */
#include "QNOptions.h"

#include "QNBackButton.h"
#include "QNBoardScreen.h"
#include "QNCallback.h"
#include "QNCheckBox.h"
#include "QNCloud.h"
#include "QNCommunicationManager.h"
#include "QNConfig.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNGUIButton.h"
#include "QNGUIImage.h"
#include "QNGUIManager.h"
#include "QNGUISlider.h"
#include "QNGUITextBox.h"
#include "QNGUIVBox.h"
#include "QNGame.h"
#include "QNLinkAccount.h"
#include "QNFormat.h"
#include "QNLocalization.h"
#include "QNLog.h"
#include "QNNetworkPacket.h"
#include "QNPlacement.h"
#include "QNPopover.h"
#include "QNScreensCommon.h"
#include "QNSoundManager.h"

#include <algorithm>
#include <string>

namespace {

_QNOptions::RestartHook g_restartHook = nullptr;

const char* Text(const char* key)
{
    return LookupText(key);
}

float Pick(bool tablet, float tabletValue, float phoneValue)
{
    return tablet ? tabletValue : phoneValue;
}

// Sliders run 0 to 1 over the stored percent 0 to 100.
float SliderValue(int percent)
{
    return std::clamp(static_cast<float>(percent) / 100.0f, 0.0f, 1.0f);
}

// Truncated, but a knob on a step boundary (0.29 held as 0.28999...) keeps its step.
int StoredPercent(float value)
{
    // The added thousandth of a percent turns 28.99999 into 29.00099, which truncates to 29, while
    // 28.5 still becomes 28.
    return std::clamp(static_cast<int>(value * 100.0f + 1e-3f), 0, 100);
}

std::string LanguagePicture(int id)
{
    return std::string("button_language_") + _QNLocalization::GetLanguageCode(id) + ".png";
}

// The config wins when it holds an id from 0 to 4. Otherwise the id comes from the active
// localization's code, with a negative result raised to 0; with neither object the answer is 0.
// Both the button's picture and the check in OnLanguageChosen rely on this, so they agree on the
// current language.
int CurrentLanguage()
{
    if (g_QNConfig && g_QNConfig->GetLanguage() >= 0 && g_QNConfig->GetLanguage() <= 4)
        return g_QNConfig->GetLanguage();
    if (g_QNLocalization)
        return std::max(0, _QNLocalization::GetLanguageId(g_QNLocalization->GetCode().c_str()));
    return 0;
}

_QNGUIButton* MakePictureButton(const std::string& picture, float size)
{
    auto* button = new _QNGUIButton();
    button->SetSize(size, size);
    _QNButtonStateDescription look;
    look.SetName(picture.c_str(), _QNGUIButton::kNormal);
    look.colorMode = _QNButtonStateDescription::kStateBrightness;
    button->AddImageState(look);
    return button;
}

}  // namespace

_QNOptions::_QNOptions()
{
    _type = kWindowOptions;
    _style = kAlertNotification;
}

_QNBaseWindow* _QNOptions::Make(_QNNetworkPacket* packet)
{
    // This factory entry takes over the packet, so it is freed here although nothing is read from
    // it.
    delete packet;
    return new _QNOptions();
}

void _QNOptions::Register()
{
    SetWindowFactory(kWindowOptions, &_QNOptions::Make);
}

bool _QNOptions::HasRoomForSidePanels()
{
    return ::HasRoomForSidePanels(ScreenWidth(), IsTablet());
}

void _QNOptions::SetRestartHook(RestartHook hook)
{
    g_restartHook = hook;
}

void _QNOptions::BuildUI()
{
    _QNBaseAlertWindow::BuildUI();
    // The back button added below takes the place of the usual close button, which is therefore
    // both hidden and closed to touches.
    SetCloseButtonVisible(false);
    SetCloseButtonTouchable(false);
    AddTab(kTabGeneral, "button_options_2.png");
    AddPage(kTabGeneral);
    // The account tab belongs to a signed-in player.
    if (screens::IsSignedIn())
    {
        AddTab(kTabAccount, "button_options_1.png");
        AddPage(kTabAccount);
    }
    // Comes after the AddPage calls, so the general box and, when signed in, the account panel
    // exist before a tab is selected.
    SelectTab(kTabGeneral);

    auto* back = new _QNBackButton();
    back->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNOptions>(this, &_QNOptions::OnBackTapped));
    AddSubview(back);
    _backButton = back;
}

bool _QNOptions::OnBackTapped(_QNGUIComponent*)
{
    return OnCloseTapped(_backButton);
}

void _QNOptions::OnShown()
{
    if (g_QNEventBus)
        g_QNEventBus->Post(kEventOptionsChanged, nullptr);
}

void _QNOptions::OnClosed()
{
    // The screen behind takes back what it gave up for the window.
    RunAwaitingMatchCallback();
    // A failed save is only logged and the window still closes; the changed values stay in
    // g_QNConfig.
    if (g_QNConfig && !g_QNConfig->Save())
        _QNLog::Instance().Write(_QNLog::Error, "The options could not be saved to config.bin");
    _QNBaseAlertWindow::OnClosed();
}

void _QNOptions::ShowCurrentPage()
{
    _QNBaseAlertWindow::ShowCurrentPage();
    if (_currentTab == kTabAccount && _linkAccount)
    {
        SetTitle(Text("Account"));
        _linkAccount->Show();
    }
    else
        SetTitle(Text("GeneralSettings"));
}

_QNGUIComponent* _QNOptions::FindControl(int tag) const
{
    // Searches the general page only, and gives null until AddPage has built its box.
    return _generalBox ? _generalBox->FindSubviewByTag(tag) : nullptr;
}

// The base class makes the page, then the id decides what goes in: one panel for the account, a
// scrolling box of rows for the general tab. A page with another id is returned as the base made
// it.
_QNGUIComponent* _QNOptions::AddPage(int id)
{
    _QNGUIComponent* page = _QNBaseAlertWindow::AddPage(id);
    if (id == kTabAccount)
    {
        _linkAccount = new _QNLinkAccount();
        page->AddSubview(_linkAccount);
        _linkAccount->FillParent();
        _linkAccount->BuildUI();
        return page;
    }
    if (id != kTabGeneral)
        return page;
    const bool tablet = IsTablet();
    auto* box = new _QNGUIVBox();
    box->_enabled = true;
    box->_touchable = true;
    page->AddSubview(box);
    box->SetLayout(kLayoutFill, Pick(tablet, 5, 2), 0, Pick(tablet, 5, 3), 0);
    box->ShowScrollbar(true);
    box->SetScrollbarStyle(1);
    box->_topSpace = Pick(tablet, 60, 30);
    box->_bottomSpace = 30;
    box->_spacing = Pick(tablet, 20, 7);
    _generalBox = box;

    const float sliderOffset = Pick(tablet, -10, -2);
    // Without a config the sliders show full volume and the check boxes below start clear.
    const int sound = g_QNConfig ? g_QNConfig->_soundVolume : 100;
    const int music = g_QNConfig ? g_QNConfig->_musicVolume : 100;
    AddRow(box, "SoundChange", MakeSlider(kSoundSlider, sound), nullptr, sliderOffset);
    AddRow(box, "Music", MakeSlider(kMusicSlider, music), nullptr, sliderOffset);
    AddRow(box, "ChatNotification",
           MakeCheckBox(kChatNotificationBox, g_QNConfig && g_QNConfig->_chatNotification,
                        &_QNOptions::OnChatNotificationChanged),
           nullptr, -1);
    AddRow(box, "AutoLoginOption",
           MakeCheckBox(kAutoLoginBox, g_QNConfig && g_QNConfig->_autoLogin, &_QNOptions::OnAutoLoginChanged), nullptr,
           -1);
    AddRow(box, "WoodenBoardByDefault",
           MakeCheckBox(kWoodenBoardBox, g_QNConfig && g_QNConfig->_woodenBoardByDefault,
                        &_QNOptions::OnWoodenBoardChanged),
           "DefaultWoodenBoardDescription", -1);
    // Where side panels do not fit the row is left out, so _layoutButtons stays null and
    // FindControl finds no layout buttons.
    if (HasRoomForSidePanels())
        AddRow(box, "GameUIMode", MakeLayoutButtons(), nullptr, sliderOffset);
    AddRow(box, "Language", MakeLanguageButton(), "LanguageDescription", 0);
    return page;
}

// Only the label is appended to the box; the control is placed to the right of the label and the
// note below the control, so the order of these steps matters. A null description leaves the row
// without a note.
void _QNOptions::AddRow(_QNGUIVBox* box, const char* label, _QNGUIComponent* control, const char* description,
                        float offset)
{
    const bool tablet = IsTablet();
    auto* text = new _QNGUITextBox();
    text->SetFont("2", tablet ? 20 : 16);
    text->SetColor(255, 255, 255, 230);
    text->SetOutline(true);
    text->SetOutlineColor(0, 0, 0, 127);
    text->SetHorizontalAlignment(2);
    text->SetText(Text(label));
    text->SetSize(Pick(tablet, 250, 180), static_cast<float>(tablet ? 20 : 16) + 4.0f);
    box->AppendWithGap(text, 0);

    PlaceRightOf(control, text, Pick(tablet, 30, 15), offset);
    if (!description)
        return;
    auto* note = new _QNGUITextBox();
    note->SetFont("1", tablet ? 18 : 12);
    note->SetColor(255, 255, 255, 130);
    note->SetMultiline(true);
    note->SetText(Text(description));
    note->FitToWidth(Pick(tablet, 380, 190));
    PlaceBelow(note, control, 0, 0);
}

_QNGUISlider* _QNOptions::MakeSlider(int tag, int percent)
{
    auto* slider = new _QNGUISlider();
    slider->_tag = tag;
    slider->SetSize(Pick(IsTablet(), 380, 190), slider->GetHeight());
    slider->_maximum = 1.0f;
    slider->_value = SliderValue(percent);
    slider->_changeCallback = new _QNDefaultCallback<_QNOptions>(this, &_QNOptions::OnSliderChanged);
    // The maximum and value were written straight into the fields, so the knob is brought into
    // line with them here.
    slider->UpdateKnob();
    return slider;
}

void _QNOptions::OnSliderChanged(void* argument)
{
    auto* slider = static_cast<_QNGUISlider*>(argument);
    if (!slider || !g_QNConfig)
        return;
    const int percent = StoredPercent(slider->_value);
    // A tag other than kSoundSlider counts as music, so a third slider using this handler would
    // overwrite the music volume.
    if (slider->_tag == kSoundSlider)
        g_QNConfig->_soundVolume = percent;
    else
        g_QNConfig->_musicVolume = percent;
    if (g_QNEventBus)
        g_QNEventBus->Post(kEventVolumesChanged, nullptr);
    // The new effects volume is heard once the finger lets go.
    if (slider->_tag == kSoundSlider && slider->_released && g_QNSoundManager)
    {
        // Stopping first restarts each sample, so quick repeated releases do not stack the same
        // sound.
        for (const char* name : {"checker_move_3", "dice_pair_3"})
        {
            g_QNSoundManager->StopSound(name);
            g_QNSoundManager->PlaySound(name, 1.0f, 1.0f);
        }
    }
}

_QNCheckBox* _QNOptions::MakeCheckBox(int tag, bool checked, void (_QNOptions::*changed)(void*))
{
    auto* box = new _QNCheckBox();
    box->_tag = tag;
    box->SetChecked(checked);
    box->SetCallbacks(new _QNDefaultCallback<_QNOptions>(this, changed),
                      nullptr);
    return box;
}

void _QNOptions::OnChatNotificationChanged(void* argument)
{
    if (auto* box = static_cast<_QNCheckBox*>(argument); box && g_QNConfig)
        g_QNConfig->SetChatNotification(box->IsChecked());
}

void _QNOptions::OnAutoLoginChanged(void*)
{
    // Flips the stored value instead of reading the box. The two agree because AddPage starts the
    // box from the same field, and stay so only while this runs once per change.
    if (g_QNConfig)
        g_QNConfig->_autoLogin = !g_QNConfig->_autoLogin;
}

void _QNOptions::OnWoodenBoardChanged(void*)
{
    // The flip comes before the post, so a listener that reads the config sees the new choice.
    if (g_QNConfig)
        g_QNConfig->_woodenBoardByDefault = !g_QNConfig->_woodenBoardByDefault;
    if (g_QNEventBus)
        g_QNEventBus->Post(kEventWoodenBoardToggled, nullptr);
}

// ---- the in-game layout ----

_QNGUIComponent* _QNOptions::MakeLayoutButtons()
{
    const bool tablet = IsTablet();
    auto* buttons = new _QNGUIComponent();
    buttons->_tag = kLayoutButtons;
    buttons->_enabled = true;
    buttons->_touchable = true;
    buttons->SetSize(Pick(tablet, 230, 119), Pick(tablet, 71, 37));
    const float height = Pick(tablet, 71, 46);
    const float wide = Pick(tablet, 81, 52), narrow = Pick(tablet, 68, 44);
    _QNGUIImage* previous = nullptr;
    // Left to right: side panels on the left (1), none (0), on the right (2, the left one mirrored).
    for (int tag : {1, 0, 2})
    {
        auto* image = new _QNGUIImage();
        // The tag doubles as the _uiMode value: OnLayoutTapped stores it as it stands and
        // ShowLayout finds the image by it.
        image->_tag = tag;
        image->_enabled = true;
        image->_touchable = true;
        image->SetSize(tag == 0 ? narrow : wide, height);
        image->SetFlipX(tag == 2);
        image->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNOptions>(this, &_QNOptions::OnLayoutTapped));
        // Only the first image is positioned in the container directly; each later one is placed
        // against its neighbour, so the loop's order is the order on screen.
        if (previous)
            PlaceRightOf(image, previous, tag == 2 ? -1.0f : 0.0f, 0);
        else
        {
            image->SetPosition(Pick(tablet, -10, -5), 0);
            buttons->AddSubview(image);
        }
        previous = image;
    }
    // ShowLayout searches through this field, so it has to be set before the call.
    _layoutButtons = buttons;
    ShowLayout(g_QNConfig ? g_QNConfig->_uiMode : 1);
    return buttons;
}

void _QNOptions::ShowLayout(int mode)
{
    // Mode 2 gives set2_off for tag 0, set3_off for tag 1 and set3_on for tag 2. Both side layouts
    // share one picture, since the mirroring was set when the images were made.
    for (int tag : {0, 1, 2})
    {
        auto* image = static_cast<_QNGUIImage*>(_layoutButtons->FindSubviewByTag(tag));
        if (!image)
            continue;
        std::string name = tag == 0 ? "button_ui_set2_" : "button_ui_set3_";
        name += tag == mode ? "on.png" : "off.png";
        image->SetImage(name.c_str());
    }
}

bool _QNOptions::OnLayoutTapped(_QNGUIComponent* sender)
{
    // A tap on the layout already in use is taken without sound or change.
    if (!sender || !g_QNConfig || sender->_tag == g_QNConfig->_uiMode)
        return true;
    PlayWindowSound("tab_sound");
    g_QNConfig->_uiMode = sender->_tag;
    ShowLayout(sender->_tag);
    return true;
}

// ---- the language ----

_QNGUIComponent* _QNOptions::MakeLanguageButton()
{
    _QNGUIButton* button = MakePictureButton(LanguagePicture(CurrentLanguage()), Pick(IsTablet(), 64, 40));
    button->_tag = kLanguageButton;
    button->SetTapThrottle(true);
    button->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNOptions>(this, &_QNOptions::OnLanguageTapped));
    _languageButton = button;
    return button;
}

bool _QNOptions::OnLanguageTapped(_QNGUIComponent* sender)
{
    if (g_QNGame != nullptr)
    {
        // The restart would end the game.
        if (g_QNGUIManager && sender)
        {
            // The bounds hold two opposite corners, so halving the sums puts the toast at the
            // middle of the button.
            const float* b = sender->GetBounds();
            g_QNGUIManager->ShowToast(Text("UnavailableInGame"), true, (b[0] + b[2]) * 0.5f, (b[1] + b[3]) * 0.5f, 5.0f,
                                      255, 255, 255, 255);
        }
        return true;
    }
    if (!g_QNGUIManager)
        return true;
    const bool tablet = IsTablet();
    // Indexed by language id, so the order has to match the ids given to LanguagePicture and
    // SetLanguage; 0 to 4 is also the range CurrentLanguage accepts.
    static const char* const kNames[] = {"English", "Русский", "Deutsch", "Türkçe", "Português"};
    const float size = Pick(tablet, 64, 40), gap = Pick(tablet, 20, 6), margin = Pick(tablet, 0, 10);
    auto* row = new _QNGUIComponent();
    row->_enabled = true;
    row->_touchable = true;
    // Five pictures and four gaps: 400 by 84 on a tablet, 244 by 72 on a phone with its margin of
    // 10. The last term leaves room for the captions.
    row->SetSize(margin * 2 + size * 5 + gap * 4, margin * 2 + size + Pick(tablet, 20, 12));
    for (int id = 0; id < 5; ++id)
    {
        _QNGUIButton* button = MakePictureButton(LanguagePicture(id), size);
        button->_tag = id;
        button->SetPosition(margin + id * (size + gap), margin);
        button->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNOptions>(this, &_QNOptions::OnLanguageChosen));
        auto* caption = new _QNGUITextBox();
        caption->SetFont("2", tablet ? 18 : 12);
        caption->SetColor(66, 44, 43, 255);
        caption->SetHorizontalAlignment(1);
        caption->SetText(kNames[id]);
        // A long native name shrinks rather than run into its neighbour's.
        caption->_autoShrink = true;
        caption->_minFontSize = tablet ? 12 : 8;
        // Pictures step by size plus gap, 84 on a tablet, and the caption is 82 wide, which keeps
        // 2 units between neighbours.
        caption->SetSize(size + gap - 2.0f, static_cast<float>(tablet ? 18 : 12) + 4.0f);
        caption->SetAlignment(kLayoutCenterX | kLayoutBottom, 0, Pick(tablet, -20, -15));
        button->AddSubview(caption);
        row->AddSubview(button);
    }
    _QNPopoverDescription description;
    description.kind = _QNPopoverDescription::kCloud;
    description.bubbleKind = _QNCloud::kGrit;  // the light cloud, under dark captions
    description.anchor = sender;
    g_QNGUIManager->ShowPopover(row, description);
    return true;
}

bool _QNOptions::OnLanguageChosen(_QNGUIComponent* sender)
{
    if (!sender)
        return true;
    // The sender is a button in the popover, so its tag is read before the popover is hidden.
    const int id = sender->_tag;
    if (g_QNGUIManager)
        g_QNGUIManager->HidePopover();
    // Choosing the language already in use just closes the popover: no news are dropped and no
    // restart follows.
    if (id == CurrentLanguage() || !g_QNConfig)
        return true;
    // Stored before the hook runs, so that a save or rebuild made by the restart already sees the
    // new id.
    g_QNConfig->SetLanguage(id);
    // News are in the old language: the next check fetches them again.
    if (g_QNCommunicationManager && g_QNCommunicationManager->GetNewsChannel())
        g_QNCommunicationManager->GetNewsChannel()->ClearUnits();
    // The restart saves the options and builds everything again in the new language.
    if (g_restartHook)
        g_restartHook();
    else if (!g_QNConfig->Save())
        _QNLog::Instance().Write(_QNLog::Error, "The language choice could not be saved to config.bin");
    return true;
}
