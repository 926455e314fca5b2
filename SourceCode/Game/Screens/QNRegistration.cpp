/*
 * Lets a player choose a nickname, colour and photo and registers them with the server, or leads
 * to an existing account through a log-in form or a list of found accounts. BuildUI makes the form
 * and the log-in page, Show picks the first page from what SetFoundAccount or SetFoundAccounts
 * left, and ShowPage swaps pages in the window. Typing goes through OnNameChanged, a timer and
 * CheckName to the server, whose answer sets the status line. OnRegisterTapped sends the
 * registration; its answer starts the photo's upload, and Finish then posts the event that carries
 * the account flow on. Network handlers, timers and the bus call back into this object, so the
 * destructor has to withdraw them.
 */
#include "QNRegistration.h"

#include "QNAtomicFile.h"
#include "QNCallback.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNFont.h"
#include "QNGUI.h"
#include "QNGUIButton.h"
#include "QNGUIColorAnimation.h"
#include "QNGUIEditBox.h"
#include "QNNameRules.h"
#include "QNGUIManager.h"
#include "QNGUIHyperTextBox.h"
#include "QNGUIImage.h"
#include "QNGUIVBox.h"
#include "QNBackButton.h"
#include "QNEmailSignIn.h"
#include "QNFileManager.h"
#include "QNMessageAlertObject.h"
#include "QNPacket.h"
#include "QNSelectPhoto.h"
#include "QNSocialNetworkManager.h"
#include "QNGreenButton.h"
#include "QNKeyCode.h"
#include "QNLog.h"
#include "QNPlacement.h"
#include "QNKeyPressCallback.h"
#include "QNNetworkCallback.h"
#include "QNNetworkClient.h"
#include "QNNetworkPacket.h"
#include "QNPopover.h"
#include "QNSignInSupport.h"
#include "QNText.h"
#include "QNTextInput.h"
#include "QNTimerManager.h"
#include "QNTouchCallback.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

using namespace signin;

namespace {

// Questions and answers are paired by neighbouring ids: 166 is answered by 167, and 5 by 6.
// Packets 13 and 23 are sent without a handler of this window waiting for an answer.
constexpr int kPacketName = 166;
constexpr int kPacketNameAnswer = 167;
constexpr int kPacketRegister = 5;
constexpr int kPacketRegistered = 6;
constexpr int kPacketSignIn = 13;
constexpr int kPacketPhoto = 23;

constexpr int kPickerTag = 2;

// Leaves the size to the caller: multiline texts still have to be fitted to a width, and the
// status line gets a fixed size.
_QNGUITextBox* MakeText(const char* key, const char* font, int size, bool multiline)
{
    auto* text = new _QNGUITextBox();
    text->SetFont(font, size);
    text->SetMultiline(multiline);
    text->SetHorizontalAlignment(1);
    text->SetText(Text(key));
    return text;
}

// Places the component under the previous one, centred, `gap` apart; answers its bottom edge.
float Below(_QNGUIComponent* page, _QNGUIComponent* component, float top, float gap, float x = 0)
{
    page->AddSubview(component);
    component->SetAlignment(kLayoutTop | kLayoutCenterX, x, top + gap);
    // Takes the height as it is now, so a component must have its final size before it comes here;
    // growing it later moves nothing below it. A negative gap overlaps: top 100, gap -3 and height
    // 15 give 112.
    return top + gap + component->GetHeight();
}

}  // namespace

// `emailOnly` changes nothing in the registration form; it is handed to the e-mail form each time
// the log-in page is shown.
_QNRegistration::_QNRegistration(bool emailOnly) : _emailOnly(emailOnly)
{
    _style = kAlertLarge;
}

// The globals are tested because the bus or the network client may already be gone when the window
// is deleted.
_QNRegistration::~_QNRegistration()
{
    if (g_QNEventBus)
        g_QNEventBus->Unsubscribe(kEventPhotoPicked, this);
    if (g_QNNetworkClient)
    {
        g_QNNetworkClient->RemoveHandler(kPacketNameAnswer, this);
        g_QNNetworkClient->RemoveHandler(kPacketRegistered, this);
    }
    // Both timers hold callbacks on this object and would otherwise fire into a deleted window.
    _checkTimer.Cancel();
    _photoTimer.Cancel();
    // Pages that are not shown have no parent, so nothing else would delete them. The shown one is
    // detached first, or its parent would delete it a second time.
    for (_QNGUIComponent*& page : _pages)
    {
        if (page)
            page->RemoveFromParent();
        delete page;
        page = nullptr;
    }
}

void _QNRegistration::BuildUI()
{
    // The base comes first: BuildForm measures its page from the window's background.
    _QNBaseAlertWindow::BuildUI();
    if (g_QNNetworkClient)
    {
        g_QNNetworkClient->AddHandler(kPacketNameAnswer,
                                      new _QNPacketCallback<_QNRegistration>(this, &_QNRegistration::OnNameAnswer));
        g_QNNetworkClient->AddHandler(kPacketRegistered,
                                      new _QNPacketCallback<_QNRegistration>(this, &_QNRegistration::OnRegistered));
    }
    if (g_QNEventBus)
        g_QNEventBus->Subscribe(kEventPhotoPicked,
                                new _QNDefaultCallback<_QNRegistration>(this, &_QNRegistration::OnPhotoPicked));
    _backArrow = new _QNBackButton();
    // Hidden until ShowPage opens the log-in page, the one page that uses this arrow.
    _backArrow->_visible = false;
    _backArrow->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNRegistration>(this, &_QNRegistration::OnBackTapped));
    AddSubview(_backArrow);
    BuildForm();
    // The log-in page: the e-mail and social sign-in form.
    auto* page = new _QNGUIComponent();
    page->_enabled = true;
    _login = new _QNEmailSignIn();
    // The page is exactly as large as the form in it, which may be more than the window holds;
    // PlacePage deals with that case.
    page->SetSize(_login->GetWidth(), _login->GetHeight());
    page->AddSubview(_login);
    _login->SetBackCallback(new _QNDefaultTouchCallback<_QNRegistration>(this, &_QNRegistration::OnLogInBack));
    _login->SetKeyboardCallback(new _QNDefaultCallback<_QNRegistration>(this, &_QNRegistration::OnLogInKeyboard));
    _pages[kLogIn] = page;
}

std::string _QNRegistration::PhotoPath()
{
    const std::string name = "registration_photo" + std::string(IsTablet() && (DeviceClassFlags & (kDeviceClassScale2x | kDeviceClassScale3x)) ? "@2x.jpg" : ".jpg");
    const QNOwnedText path = g_QNFileManager ? g_QNFileManager->GetCachesPath(name.c_str()) : QNOwnedText();
    return path ? path.get() : std::string();
}

// Lays the page out from the top down: `y` is the bottom edge of what has been placed so far, and
// each call of Below moves it on. The order of the calls is therefore the order on the screen.
void _QNRegistration::BuildForm()
{
    auto* page = new _QNGUIComponent();
    page->_enabled = true;
    _pages[kForm] = page;
    const float width = _background->GetWidth() - PhoneTablet(38.0f, 94.0f);
    const float height = _background->GetHeight() - PhoneTablet(68.0f, 105.0f);
    page->SetSize(width, height);
    // The text column is narrower than the page and moved right to clear the photo. On a phone the
    // field is 120 narrower, which leaves 60 on each side, and the shift of 40 makes that 100 on
    // the left and 20 on the right; the photo ends at 3 + 64 = 67.
    const float fieldWidth = width - PhoneTablet(120.0f, 250.0f);
    const float right = PhoneTablet(40.0f, 90.0f);

    _photoButton = new _QNSelectPhoto();
    // OnRegistered puts the number from the server's answer into this tag; -1 stands until then.
    _photoButton->_tag = -1;
    const float photo = PhoneTablet(64.0f, 110.0f);
    _photoButton->SetSize(photo, photo);
    _photoButton->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNRegistration>(this, &_QNRegistration::OnPhotoTapped));
    page->AddSubview(_photoButton);
    _photoButton->SetPosition(PhoneTablet(3.0f, 12.0f), PhoneTablet(18.0f, 10.0f));
    if (!PhotoPath().empty())
        _QNAtomicFile::RemoveStaleTemporaries(PhotoPath());  // of a photo's save killed half-way
    // A photo picked earlier but never uploaded is still on disk, so it is offered again. The
    // player keeps the bare name, while the button needs the full path.
    if (!PhotoPath().empty() && std::ifstream(PhotoPath()).good())
    {
        _player.SetPhoto("registration_photo");
        _photoButton->SetPhoto(PhotoPath().c_str(), 2);
    }

    _QNGUITextBox* rules = _rulesText = MakeText("NicknameRules", "2", PhoneTablet(14, 22), true);
    rules->SetColor(252, 230, 163, 255);
    rules->SetOutline(true);
    rules->SetOutlineColor(0, 0, 0, 100);
    // The spacing is set before the fit, as it goes into the height that is kept as the rules'
    // room.
    rules->_lineSpacing = PhoneTablet(-6.0f, 0.0f);
    rules->FitToWidth(fieldWidth);
    // The rules keep this room above the name field on every page.
    _rulesRoom = rules->GetHeight();
    float y = Below(page, rules, 0, PhoneTablet(8.0f, 12.0f), right);

    _nameInput = new _QNTextInput(0);
    _nameInput->SetWidth(fieldWidth);
    _QNGUIEditBox* box = _nameInput->GetEditBox();
    box->SetPlaceholder(Text("NicknamePlaceholder"), 152, 131, 122, 255);
    box->SetMaxLength(kMaxNameLength);
    box->SetChangeCallback(new _QNDefaultCallback<_QNRegistration>(this, &_QNRegistration::OnNameChanged));
    box->SetKeyPressCallback(new _QNDefaultKeyPressCallback<_QNRegistration>(this, &_QNRegistration::OnNameKey));
    y = Below(page, _nameInput, y, PhoneTablet(2.0f, 5.0f), right);

    _colorButton = new _QNGUIButton();
    _colorButton->SetTapThrottle(true);
    // Square and as high as the name field, because it sits inside the field at its right end.
    _colorButton->SetSize(_nameInput->GetHeight(), _nameInput->GetHeight());
    _QNButtonStateDescription gear;
    gear.SetName("icon_settings.png", _QNGUIButton::kNormal);
    _colorButton->AddImageState(gear);
    _colorButton->SetTouchUpInsideCallback(
        new _QNDefaultTouchCallback<_QNRegistration>(this, &_QNRegistration::OnColorButtonTapped));
    _nameInput->AddSubview(_colorButton);
    _colorButton->SetAlignment(kLayoutRight | kLayoutCenterY, 3, 0);

    _statusText = MakeText("", "2", PhoneTablet(12, 18), false);
    _statusText->SetOutline(true);
    _statusText->SetOutlineColor(0, 0, 0, 127);
    // The text is empty at this point, so the size is given outright. The line keeps its room
    // while hidden, and a message that appears later moves nothing below it.
    _statusText->SetSize(fieldWidth, PhoneTablet(15.0f, 22.0f));
    _statusText->_visible = false;
    y = Below(page, _statusText, y, -3, right);

    auto* agreement = new _QNGUIHyperTextBox();
    agreement->SetFont("1", PhoneTablet(11, 18));
    agreement->SetMultiline(true);
    agreement->SetHorizontalAlignment(1);
    agreement->SetColor(255, 255, 255, 200);
    // The link at full strength: at a lower alpha it would not read on the dark panel.
    agreement->SetLinkColor(87, 193, 79, 255);
    agreement->SetText(Text("RegistrationAgreementWarning"));
    agreement->FitToWidth(width);
    y = Below(page, agreement, y, PhoneTablet(0.0f, 10.0f));

    // The tablet's new-game button is too tall for the window to hold the log-in button below it.
    _registerButton = new _QNGreenButton(PhoneTablet<int>(kGreenNewGame, kGreenMenu | kGreenFrame));
    _registerButton->SetText(Text("Register"), 1, 1);
    _registerButton->SetTouchUpInsideCallback(
        new _QNDefaultTouchCallback<_QNRegistration>(this, &_QNRegistration::OnRegisterTapped));
    y = Below(page, _registerButton, y, PhoneTablet(-2.0f, 5.0f));

    auto* separator = new _QNGUIImage();
    separator->SetImage("deco_delimeter.png");
    separator->SizeToImage();
    y = Below(page, separator, y, PhoneTablet(8.0f, 20.0f));
    _QNGUITextBox* question = MakeText("AlreadyHaveAnAccount", "2", PhoneTablet(14, 22), true);
    question->SetColor(252, 230, 163, 255);
    question->SetOutline(true);
    question->SetOutlineColor(0, 0, 0, 100);
    question->FitToWidth(width);
    y = Below(page, question, y, PhoneTablet(8.0f, 20.0f));
    auto* logIn = new _QNGreenButton(PhoneTablet(0x2, 0x20));
    logIn->SetText(Text("LogInAs"), 1, 1);
    logIn->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNRegistration>(this, &_QNRegistration::OnLogInAsTapped));
    // Kept so that ShowPage can hide it on the rename form, where logging in to another account is
    // not offered.
    _logInButton = logIn;
    y = Below(page, logIn, y, PhoneTablet(3.0f, 10.0f));
    // The page holds all it lays out (see PlacePage).
    page->SetSize(width, std::max(height, y));
}

// Chooses between three cases: a page too tall for the window goes on the frame, one a little
// taller than the content area makes that area grow, and any other is simply added to the content.
void _QNRegistration::PlacePage(_QNGUIComponent* page)
{
    // A touch reaches a button only when it starts inside every parent, so the page's parents must
    // hold all of it.
    const float top = _content->GetMarginY();
    if (page->GetHeight() > _background->GetHeight() - top)
    {
        // Taller than the window (the log-in board): laid on the frame where the content would put it.
        _frame->AddSubview(page);
        // The frame does not offset the page as the content would, so the content's position is
        // added by hand. A page wider than the content gets a negative share: widths 300 and 341
        // give -20.5, cut to -20, which keeps it on whole units.
        const float x = _background->GetX() + _content->GetX() + std::trunc((_content->GetWidth() - page->GetWidth()) / 2);
        page->SetAlignment(kLayoutLeft | kLayoutTop, x, _background->GetY() + _content->GetY());
        return;
    }
    const float more = page->GetHeight() - _content->GetHeight();
    if (more > 0)
    {
        // The content area grows into the window's bottom margin; the page is top-aligned, so nothing moves.
        const float left = _content->GetMarginX();
        const float right = _background->GetWidth() - left - _content->GetWidth();
        const float bottom = _background->GetHeight() - top - _content->GetHeight();
        // The new bottom margin cannot become negative, since taller pages have left above. With a
        // window 320 high, a top margin of 40 and a content height of 250, the bottom margin is
        // 30; a page of 270 needs 20 more and leaves 10. The area is not shrunk again for later
        // pages.
        _content->SetLayout(kLayoutFill, left, top, right, bottom - more);
    }
    AddContent(page);
    page->SetAlignment(kLayoutTop | kLayoutCenterX, 0, 0);
}

// The found accounts have to be set before this call, as the first page depends on them: a list
// comes first, then a single account to rename, then the plain form.
void _QNRegistration::Show()
{
    _QNBaseAlertWindow::Show();
    if (!_foundAccounts.empty())
    {
        // Built at each showing rather than in BuildUI, because the accounts are not known there
        // and may differ the next time.
        BuildFoundAccounts();
        ShowPage(kFoundAccounts);
        return;
    }
    if (_foundAccount)
    {
        // The rename form: the found account's id, colour and photo with a new nickname.
        _player.SetId(_foundAccount->GetId());
        // The registration packet takes its colour from the player, so without this a renamed
        // account would lose its own. The picker can still change it.
        _player.SetColor(_foundAccount->GetColor());
        _player.SetPhoto(_foundAccount->GetPhoto());
        ShowPage(kRename);
        return;
    }
    ShowPage(kForm);
}

// Takes every page out before it puts the wanted one in, so two are never shown together. The
// pages themselves live on in their slots, with whatever was typed into them.
void _QNRegistration::ShowPage(int page)
{
    for (_QNGUIComponent* shown : _pages)
        if (shown && shown->GetParent())
            shown->RemoveFromParent();
    // The focused field may be on the page that has just been taken out.
    if (g_QNGUI)
        g_QNGUI->DropFocus();
    if (_login)
        _login->Hide();
    if (_backArrow->_visible)
        _backArrow->FadeOut(nullptr, false, 0.15f)->_hideTargetAtEnd = true;
    // The rename form is the registration form with its own texts.
    const int slot = page == kRename ? kForm : page;
    // The old page is already out by now, so an unknown page, or one not built yet, leaves the
    // window without any. Only the slot is shared for renaming: `page` stays kRename and selects
    // the texts below.
    if (page < 0 || page >= kPageCount || !_pages[slot])
        return;
    _shownPage = page;
    switch (page)
    {
    case kForm:
        SetTitle(Text(_foundAccount ? "AlertAttention" : "Welcome!"));
        break;
    case kLogIn:
        SetTitle(Text("LogInAs"));
        _login->Show(_emailOnly);
        // When the log-in page is opened while the arrow is showing, the fade-out started above is
        // running and would hide the arrow at its end. It has to be stopped before the fade-in.
        _backArrow->StopAllAnimations();
        _backArrow->_visible = true;
        _backArrow->FadeIn(nullptr, true, 0.15f);
        break;
    case kFoundAccounts:
        SetTitle(Text("Welcome!"));
        break;
    default:
        SetTitle(Text("WrongName"));
        break;
    }
    if (page == kForm || page == kRename)
    {
        // A found account uploads no photo (see UploadPhotoOrFinish), so on the rename form the
        // button shows the account's look but takes no taps.
        _photoButton->_enabled = page == kForm;
        _photoButton->SetSaturation(page == kForm ? 0.0f : -1.0f);
        _logInButton->_visible = page == kForm;
        // Read before the text changes, so that the fit uses the old column width and not the size
        // of the new text.
        const float width = _rulesText->GetWidth();
        _rulesText->SetText(Text(page == kRename ? "EditNicknameRules" : "NicknameRules"));
        _rulesText->_lineSpacing = page == kRename ? PhoneTablet(-4.0f, 0.0f) : PhoneTablet(-6.0f, 0.0f);
        // A longer text (the rename hint) wraps and shrinks into the room rather than run under the
        // name field.
        _rulesText->_minFontSize = PhoneTablet(9, 14);
        _rulesText->FitToBox(width, _rulesRoom);
        _registerButton->SetText(Text(page == kRename ? "Continue" : "Register"), 1, 1);
    }
    PlacePage(_pages[slot]);
}

// Copies the four fields this window works with; any other field a page comes to need must be
// added here. The copies make the window independent of how long the caller keeps its players.
std::unique_ptr<_QNOnlinePlayer> _QNRegistration::CopyPlayer(const _QNOnlinePlayer& player)
{
    auto copy = std::make_unique<_QNOnlinePlayer>();
    copy->SetId(player.GetId());
    copy->SetName(player.GetName());
    copy->SetColor(player.GetColor());
    copy->SetPhoto(player.GetPhoto());
    return copy;
}

// Clears the list, as Show would prefer it to the single account. Null clears both, and the plain
// form comes up.
void _QNRegistration::SetFoundAccount(const _QNOnlinePlayer* account)
{
    _foundAccounts.clear();
    _foundAccount = account ? CopyPlayer(*account) : nullptr;
}

// Clears the single account, which would otherwise turn the form into a renaming and block the way
// back. Null entries are skipped, so an index always stands for a real account.
void _QNRegistration::SetFoundAccounts(const PlayerList* accounts)
{
    _foundAccount.reset();
    _foundAccounts.clear();
    if (accounts)
        for (const auto& account : *accounts)
            if (account)
                _foundAccounts.push_back(CopyPlayer(*account));
}

// Never null, so callers can look at the first character straight away. The text belongs to the
// edit box; nothing here is to be freed.
const char* _QNRegistration::NameText() const
{
    const char* text = _nameInput->GetEditBox()->GetText();
    return text ? text : "";
}

void _QNRegistration::OnNameChanged(void*)
{
    _player.SetName(NameText());
    // Each change restarts the wait, so the server is asked once typing has paused for kCheckDelay
    // and not at every letter.
    _checkTimer.Cancel();
    if (g_QNTimerManager)
        _checkTimer = g_QNTimerManager->Schedule(
            new _QNDefaultCallback<_QNRegistration>(this, &_QNRegistration::OnCheckTimer), nullptr, false, kCheckDelay);
    // With the timer running this judges the name by the local rules alone and stops short of the
    // server. Without a timer manager no timer is active, and the server is asked at once.
    CheckName();
}

void _QNRegistration::OnCheckTimer(void*)
{
    // CheckName does not ask the server while the timer counts as active, so the handle is cleared
    // first.
    _checkTimer.Reset();
    CheckName();
}

void _QNRegistration::CheckName()
{
    // Tag 1 on the name field means that an answer is awaited. Setting it to 0 makes OnNameAnswer
    // ignore the answer to a name that has since been changed.
    _nameInput->_tag = 0;
    const char* text = NameText();
    const name_rules::Verdict verdict = name_rules::Judge(text, _nameInput->GetEditBox()->GetFont());
    SetStatus(verdict.status, verdict.error);
    if (!verdict.askServer || _checkTimer.IsActive() || !g_QNNetworkClient)
        return;
    _nameInput->_tag = 1;
    auto* packet = new _QNNetworkPacket(1024);
    packet->WriteString(text, " ");
    g_QNNetworkClient->Send(kPacketName, packet);
}

void _QNRegistration::SetStatus(const char* key, bool error)
{
    // A missing key and a key whose text is empty both hide the line; this is how a verdict with
    // nothing to say clears an old message.
    if (!key || !*Text(key))
    {
        _statusText->_visible = false;
        return;
    }
    _statusText->SetText(Text(key));
    if (error)
        _statusText->SetColor(242, 75, 75, 240);
    else
        _statusText->SetColor(113, 198, 57, 240);
    _statusText->_visible = true;
}

// The handler owns the packet and deletes it once read, even when the answer comes too late to be
// shown.
bool _QNRegistration::OnNameAnswer(_QNNetworkPacket* packet)
{
    const bool available = packet->ReadBool();
    delete packet;
    if (_nameInput->_tag == 1)
        SetStatus(available ? "TheNameIsAvailable" : "TheNameExists", !available);
    return true;
}

bool _QNRegistration::OnNameKey(int32_t keyCode, _QNGUIComponent*)
{
    if (keyCode == kKeyReturn)
    {
        _nameInput->GetEditBox()->Unfocus();
        return true;
    }
    if (keyCode == kKeyKeyboardHidden)
    {
        // On a phone the field keeps its focus when the keyboard goes; on both the window returns
        // to its place.
        if (IsTablet())
            _nameInput->GetEditBox()->Unfocus();
        MoveAboveKeyboard(nullptr);
        return true;
    }
    return false;
}

// Checks from the cheapest up: an empty name gets a hint at the field, one that breaks the rules
// gets an alert, and the rest is sent. The server's last answer about the name is not looked at
// here.
bool _QNRegistration::OnRegisterTapped(_QNGUIComponent*)
{
    _nameInput->GetEditBox()->Unfocus();
    const char* text = NameText();
    if (*text == '\0')
    {
        PlayBounce(_nameInput);
        if (g_QNGUIManager)
        {
            const _QNPoint* quad = _nameInput->GetQuad();
            // The middle of the field is the mean of two opposite corners: (100, 200) and (300,
            // 240) give (200, 220), and on a phone the toast goes 5 higher, to 215.
            g_QNGUIManager->ShowToast(Text("NicknamePlaceholder"), true, (quad[0].x + quad[2].x) / 2,
                                      (quad[0].y + quad[2].y) / 2 - PhoneTablet(5.0f, 20.0f), 2.5f, 255, 255, 255, 255);
        }
        PlaySound("chip_denied");
        return true;
    }
    if (!name_rules::IsAcceptable(text, _nameInput->GetEditBox()->GetFont()))
    {
        PlaySound("chip_denied");
        if (g_QNGUIManager)
            g_QNGUIManager->ShowMessageAlert(Text("AlertError"), Text("IncorrectNickname"), Text("OK"), nullptr, nullptr, 0);
        return true;
    }
    PlaySound("button_sound");
    if (!g_QNNetworkClient)
        return true;
    // The order of the fields is fixed: name, colour, then whether this is a new registration.
    // After that comes either the found account's id, or a flag that tells if a network and its
    // user id follow.
    auto* packet = new _QNNetworkPacket(1024);
    packet->WriteString(text, " ");
    packet->WriteByte(_player.GetColor());
    packet->WriteBool(!_foundAccount);
    const int network = _login ? _login->GetNetwork() : 0;
    const _QNSocialNetworkManager* table = g_QNSocialNetworkManager;
    if (_foundAccount)
        packet->WriteInt(static_cast<int32_t>(_foundAccount->GetId()));
    else if (network >= 1 && network <= 4 && table && table->IsLoggedIn(network) && table->GetUserId(network))
    {
        packet->WriteBool(true);
        packet->WriteByte(network);
        packet->WriteString(table->GetUserId(network), " ");
    }
    else
        packet->WriteBool(false);
    g_QNNetworkClient->Send(kPacketRegister, packet);
    if (g_QNGUIManager)
        g_QNGUIManager->ShowBusyOverlay(nullptr, nullptr, 60.0f);
    return true;
}

bool _QNRegistration::OnRegistered(_QNNetworkPacket* packet)
{
    // The answer's number must be on the photo button before the upload starts, which is why the
    // tag is set first.
    _photoButton->_tag = packet->ReadInt();
    delete packet;
    UploadPhotoOrFinish();
    return true;
}

// Reached when no photo is waiting, after an upload, or straight away for a found account.
void _QNRegistration::Finish()
{
    _shownReason = 0;
    if (g_QNEventBus)
        g_QNEventBus->Post(kEventAccountFlowContinues, nullptr);
}

bool _QNRegistration::OnColorButtonTapped(_QNGUIComponent*)
{
    PlaySound("button_sound");
    _nameInput->GetEditBox()->Unfocus();
    if (!g_QNGUIManager)
        return true;
    // The grid gets a function that makes callbacks, not one callback, so it can ask for a new one
    // for each colour.
    _QNGUIComponent* grid = name_rules::ShowColourGrid(_colorButton, [this] {
        return new _QNDefaultTouchCallback<_QNRegistration>(this, &_QNRegistration::OnColorPicked);
    });
    if (grid)
        grid->_tag = kPickerTag;
    return true;
}

bool _QNRegistration::OnColorPicked(_QNGUIComponent* sender)
{
    // The tapped cell's tag is the colour itself. Without a sender the colour stays as it was and
    // the popover still closes.
    if (sender)
        _player.SetColor(sender->_tag);
    if (g_QNGUIManager)
        g_QNGUIManager->HidePopover();
    return true;
}

_QNGUIComponent* _QNRegistration::GetAccountButton(std::size_t index) const
{
    // Tags start at 1, so index 0 looks for tag 1. Null while no list has been built or when the
    // index is past its end.
    return _accountList && index < _foundAccounts.size() ? _accountList->FindSubviewByTag(int(index) + 1) : nullptr;
}

void _QNRegistration::BuildFoundAccounts()
{
    // A page from an earlier showing goes first, with all its buttons. The list and close button
    // pointers are set anew below.
    if (_pages[kFoundAccounts])
    {
        _pages[kFoundAccounts]->RemoveFromParent();
        delete _pages[kFoundAccounts];
    }
    auto* page = new _QNGUIComponent();
    page->_enabled = true;
    _pages[kFoundAccounts] = page;
    const float listWidth = PhoneTablet(300.0f, 500.0f);
    page->SetSize(_background->GetWidth() - PhoneTablet(38.0f, 94.0f), _background->GetHeight() - PhoneTablet(68.0f, 105.0f));

    _QNGUITextBox* title = MakeText("WeHaveFoundAccounts", "2", PhoneTablet(13, 18), true);
    title->SetColor(252, 230, 163, 255);
    title->SetOutline(true);
    title->SetOutlineColor(0, 0, 0, 100);
    title->FitToWidth(listWidth - PhoneTablet(0.0f, 80.0f));
    float y = Below(page, title, 0, PhoneTablet(11.0f, 20.0f));

    // One button per account: its photo frame and its nickname in its colour.
    auto* list = new _QNGUIVBox();
    list->_enabled = true;
    list->_spacing = PhoneTablet(5.0f, 10.0f);
    const float rowWidth = std::trunc(0.9f * listWidth), rowHeight = PhoneTablet(36.0f, 52.0f);
    // Counts one gap for each row, the last included. On a phone a row takes 36 + 5 = 41: two
    // accounts need 82 and fit, three need 123, so the list stops at 115 and shows its scrollbar.
    const float rowsHeight = float(_foundAccounts.size()) * (rowHeight + list->_spacing);
    list->SetSize(listWidth, std::min(rowsHeight, PhoneTablet(115.0f, 256.0f)));
    for (std::size_t i = 0; i < _foundAccounts.size(); ++i)
    {
        const _QNOnlinePlayer& account = *_foundAccounts[i];
        auto* button = new _QNGUIButton();
        button->_tag = int(i) + 1;  // tag 0 is every component's default
        button->SetSize(rowWidth, rowHeight);
        _QNButtonStateDescription glass;
        glass.SetName("button_glass_account.png", _QNGUIButton::kNormal);
        button->AddImageState(glass);
        auto* photo = new _QNGUIImage();
        photo->SetImage("art_avatar_4.png");
        const float side = PhoneTablet(30.0f, 40.0f);
        photo->SetSize(side, side);
        button->AddSubview(photo);
        photo->SetAlignment(kLayoutLeft | kLayoutCenterY, PhoneTablet(5.0f, 10.0f), 0);
        auto* name = new _QNGUITextBox();
        name->SetFont("2", PhoneTablet(16, 21));
        name->SetOutline(true);
        const auto rgba = _QNOnlinePlayer::GetColorRGBA(account.GetColor());
        name->SetColor(rgba[0], rgba[1], rgba[2], rgba[3]);
        name->SetText(account.GetName() ? account.GetName() : "");
        name->FitToWidth(rowWidth - side - PhoneTablet(20.0f, 40.0f));
        button->AddSubview(name);
        name->SetAlignment(kLayoutLeft | kLayoutCenterY, side + PhoneTablet(10.0f, 20.0f), 0);
        button->SetTouchUpInsideCallback(
            new _QNDefaultTouchCallback<_QNRegistration>(this, &_QNRegistration::OnAccountTapped));
        list->AppendWithGap(button, i == 0 ? 0 : list->_spacing);
        // Centres the row sideways after the list has stacked it; the vertical place the list gave
        // it is passed back unchanged.
        button->SetPosition(std::trunc((listWidth - rowWidth) / 2), button->GetMarginY());
    }
    list->ShowScrollbar(rowsHeight > list->GetHeight());
    _accountList = list;
    y = Below(page, list, y, PhoneTablet(2.0f, 5.0f));

    auto* separator = new _QNGUIImage();
    separator->SetImage("deco_delimeter.png");
    separator->SizeToImage();
    y = Below(page, separator, y, PhoneTablet(2.0f, 5.0f));
    _QNGUITextBox* none = MakeText("ThereIsNoMyAccount", "2", PhoneTablet(13, 18), true);
    none->SetOutline(true);
    none->SetOutlineColor(0, 0, 0, 100);
    none->FitToWidth(listWidth - 40);
    y = Below(page, none, y, PhoneTablet(3.0f, 5.0f));
    _closeListButton = new _QNGreenButton(IsTablet() ? 0x120 : 0x102);
    _closeListButton->SetText(Text("Close"), 1, 1);
    _closeListButton->SetTouchUpInsideCallback(
        new _QNDefaultTouchCallback<_QNRegistration>(this, &_QNRegistration::OnBackTapped));
    // Tight enough for the close button to lie inside the window.
    y = Below(page, _closeListButton, y, PhoneTablet(3.0f, 5.0f));
    page->SetSize(page->GetWidth(), std::max(page->GetHeight(), y));
}

bool _QNRegistration::OnBackTapped(_QNGUIComponent*)
{
    return OnBack(true);
}

bool _QNRegistration::OnBack(bool fromTap)
{
    // A found account has to be renamed first, so there is no way back to the plain form.
    if (_foundAccount)
        return false;
    if (fromTap)
        PlaySound("button_sound");
    ShowPage(kForm);
    // After a social sign-in the network's name is offered as the nickname.
    const int network = _login ? _login->GetNetwork() : 0;
    if (network >= 1 && network <= 4 && g_QNSocialNetworkManager && g_QNSocialNetworkManager->GetUserId(network))
    {
        const char* name = g_QNSocialNetworkManager->GetUserName(network);
        // Replaces whatever was typed before, and empties the field when the network gives no
        // name.
        _nameInput->GetEditBox()->SetText(name ? name : "");
    }
    return true;
}

bool _QNRegistration::OnLogInBack(_QNGUIComponent*)
{
    return OnBack(false);
}

void _QNRegistration::OnLogInKeyboard(void* editBox)
{
    MoveAboveKeyboard(static_cast<_QNGUIComponent*>(editBox));
}

bool _QNRegistration::OnLogInAsTapped(_QNGUIComponent*)
{
    PlaySound("button_sound");
    ShowPage(kLogIn);
    return true;
}

bool _QNRegistration::OnAccountTapped(_QNGUIComponent* sender)
{
    // Tag 1 is the first account. No sender, or the default tag 0, gives the index just past the
    // end, which the next test turns away.
    const std::size_t index = sender && sender->_tag > 0 ? std::size_t(sender->_tag - 1) : _foundAccounts.size();
    if (index >= _foundAccounts.size() || !g_QNGUIManager || !g_QNLocalization)
        return true;
    const _QNOnlinePlayer& account = *_foundAccounts[index];
    // The id is kept rather than the index, as the answer comes later and the list could have been
    // replaced by then.
    _chosenAccount = account.GetId();
    const std::string text = g_QNLocalization->Format("SignInAttention", {account.GetName() ? account.GetName() : ""});
    auto* question = new _QNMessageAlertObject();
    question->SetText(text.c_str());
    question->SetTitle(Text("AlertAttention"));
    question->SetLeftButtonText(Text("No"));
    question->SetRightButtonText(Text("Yes"));
    question->AddFlags(10);
    question->SetCallback(new _QNDefaultCallback<_QNRegistration>(this, &_QNRegistration::OnSignInAnswer));
    g_QNGUIManager->EnqueueAlert(question);
    PlaySound("request");
    return true;
}

void _QNRegistration::OnSignInAnswer(void* button)
{
    const auto* tapped = static_cast<const _QNGUIComponent*>(button);
    // Tag 1 is the button that agrees. Any other button, or none at all, leaves the player on the
    // list with nothing sent.
    if (!tapped || tapped->_tag != 1 || !g_QNNetworkClient)
        return;
    if (g_QNGUIManager)
        g_QNGUIManager->ShowBusyOverlay(nullptr, nullptr, 60.0f);
    auto* packet = new _QNNetworkPacket(64);
    packet->WriteByte(6);
    packet->WriteInt(static_cast<int32_t>(_chosenAccount));
    g_QNNetworkClient->Send(kPacketSignIn, packet);
}

bool _QNRegistration::OnPhotoTapped(_QNGUIComponent*)
{
    _photoButton->ShowPicker();
    return true;
}

void _QNRegistration::OnPhotoPicked(void* record)
{
    auto* image = static_cast<_QNPacket*>(record);
    if (!image)
        return;
    const std::string path = PhotoPath();
    _player.SetPhoto("registration_photo");
    // A failed save is logged and the flow goes on: the photo is optional, and the registration
    // can finish without it.
    if (path.empty() || !image->SaveToFile(path.c_str()))
        _QNLog::Instance().Write(_QNLog::Error, "The picked photo could not be kept for the registration");
    delete image;
    // The button is filled from the saved file a moment later; another photo picked before then
    // replaces the waiting timer.
    _photoTimer.Cancel();
    if (g_QNTimerManager)
        _photoTimer = g_QNTimerManager->Schedule(
            new _QNDefaultCallback<_QNRegistration>(this, &_QNRegistration::ShowPickedPhoto), nullptr, false, 0.01f);
}

void _QNRegistration::ShowPickedPhoto(void*)
{
    _photoTimer.Reset();
    _photoButton->SetPhoto(PhotoPath().c_str(), 2);
}

// Runs twice when there is a photo: first after the registration, to send it, and again after the
// upload. By then the file has been removed, so the second pass ends in Finish.
void _QNRegistration::UploadPhotoOrFinish()
{
    _QNPacket* image = _QNPacket::LoadPlainFile(PhotoPath().c_str());
    if (image && !_foundAccount)
    {
        if (g_QNGUIManager)
            g_QNGUIManager->ShowBusyOverlay(nullptr, nullptr, 60.0f);
        _photoButton->_enabled = false;
        _photoButton->SetUploadedCallback(new _QNDefaultCallback<_QNRegistration>(this, &_QNRegistration::OnPhotoUploaded));
        _photoButton->SetFailedCallback(new _QNDefaultCallback<_QNRegistration>(this, &_QNRegistration::OnPhotoUploadFailed));
        _photoButton->UploadPhoto(*image);
        // The image goes right after the call, so the upload must not rely on it later.
        delete image;
        return;
    }
    // The image is null when there was no file, which delete allows; for a found account it is a
    // leftover photo that is not sent.
    delete image;
    Finish();
}

void _QNRegistration::OnPhotoUploaded(void* name)
{
    const char* photo = static_cast<const char*>(name);
    if (g_QNNetworkClient)
    {
        auto* packet = new _QNNetworkPacket(256);
        packet->WriteString(photo, " ");
        g_QNNetworkClient->Send(kPacketPhoto, packet);
    }
    // Removing the file is what lets the next pass of UploadPhotoOrFinish finish instead of
    // sending the same photo again.
    std::remove(PhotoPath().c_str());
    // One timer handle serves both the display of a picked photo and this wait, so a display still
    // pending is dropped.
    _photoTimer.Cancel();
    if (g_QNTimerManager)
        _photoTimer = g_QNTimerManager->Schedule(
            new _QNDefaultCallback<_QNRegistration>(this, &_QNRegistration::OnPhotoTimer), nullptr, false, 0.5f);
}

void _QNRegistration::OnPhotoTimer(void*)
{
    _photoTimer.Reset();
    UploadPhotoOrFinish();
}

// The photo file is left on disk, so the form can offer it again the next time it is built.
void _QNRegistration::OnPhotoUploadFailed(void*)
{
    if (g_QNGUIManager)
        g_QNGUIManager->HideBusyOverlay();
    if (g_QNNetworkClient)
    {
        // Set before disconnecting, so that the reason is already in place for whatever reacts to
        // the lost connection.
        g_QNNetworkClient->_reason = kReasonConnectionBroken;
        g_QNNetworkClient->Disconnect();
    }
}
