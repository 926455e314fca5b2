/*
 * Turns the invitation record carried by the alert model into a view and a share action. The
 * constructor takes the record out of the model and sets the title, the buttons and the callback.
 * BuildUI then reads the record front to back, builds the link and lays out the picture, the texts
 * and, when there is a link, a tappable link line. The right button and the link line both end in
 * SendInvitation, which hands the text to the share sheet held for the whole program. Without a
 * link nothing is shared.
 */
#include "QNInviteFriendAlert.h"

#include "DataUtils.h"
#include "QNAlertPressedFrame.h"
#include "QNBaseAlertObject.h"
#include "QNCallback.h"
#include "QNCheckedFormat.h"
#include "QNGUIImage.h"
#include "QNGUIManager.h"
#include "QNGUITextBox.h"
#include "QNGreenButton.h"
#include "QNLocalization.h"
#include "QNLog.h"
#include "QNPacket.h"
#include "QNPlacement.h"
#include "QNScreensCommon.h"
#include "QNSettings.h"
#include "QNTouchCallback.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace screens;

namespace {

// A function-local static is built on first use, so SetShareSheet works however early it is
// called. SendInvitation reads the same object at the time of the tap.
_QNInviteFriendAlert::ShareSheet& Sheet()
{
    static _QNInviteFriendAlert::ShareSheet sheet;
    return sheet;
}

_QNGUITextBox* MakeText(const char* font, int size, const char* text)
{
    auto* box = new _QNGUITextBox();
    box->SetFont(font, size);
    box->SetColor(255, 255, 255, 200);
    box->SetOutline(true);
    box->SetOutlineColor(0, 0, 0, 100);
    box->SetMultiline(true);
    box->SetText(text);
    return box;
}

}  // namespace

void _QNInviteFriendAlert::SetShareSheet(ShareSheet sheet)
{
    Sheet() = std::move(sheet);
}

// With a null model the view keeps its defaults: no record, no link and no callback.
_QNInviteFriendAlert::_QNInviteFriendAlert(_QNBaseAlertObject* model) : _QNBaseAlert(model)
{
    if (!_model)
        return;
    _record = static_cast<_QNPacket*>(_model->GetUserData());
    // The pointer is cleared in the model once taken, so the record has a single owner, which
    // deletes it in the destructor.
    _model->SetUserData(nullptr);
    _model->SetTitle(Text("FriendInvitationTitle"))
        ->SetRightButtonText(Text("Send"))
        ->SetLeftButtonText(Text("Cancel"))
        ->SetCallback(new _QNDefaultCallback<_QNInviteFriendAlert>(this, &_QNInviteFriendAlert::SendInvitation));
}

_QNInviteFriendAlert::~_QNInviteFriendAlert()
{
    delete _record;
}

_QNBaseAlert* _QNInviteFriendAlert::Make(_QNBaseAlertObject* model)
{
    return new _QNInviteFriendAlert(model);
}

void _QNInviteFriendAlert::Register()
{
    _QNGUIManager::SetAlertViewFactory(kAlertInviteFriend, &_QNInviteFriendAlert::Make);
}

// Works without a view, so a link can be made from a key alone. Null and empty keys count the
// same; a null language is encoded as an empty text and still fills its place in the template.
std::optional<std::string> _QNInviteFriendAlert::MakeLink(const char* key, const char* language)
{
    const char* format = g_QNSettings ? g_QNSettings->GetValue(_QNSettings::kSources, "ShareToFriendUrl", "path") : nullptr;
    if (!key || !*key || !format)
        return std::nullopt;
    // Encoded before filling, so that a space or an ampersand in the key cannot change the
    // structure of the address.
    const std::string encodedKey = UrlEncode(key), encodedLanguage = UrlEncode(language ? language : "");
    std::optional<std::string> link = _QNCheckedFormat::Fill(format, {encodedKey, encodedLanguage});
    if (!link)
        _QNLog::Instance().Write(_QNLog::Warning, "The \"ShareToFriendUrl\" template does not take a key and a language");
    if (!link || link->empty())
        return std::nullopt;
    return link;
}

void _QNInviteFriendAlert::BuildUI()
{
    _QNBaseAlert::BuildUI();
    // Without a record these values stand: no key, hence no link line, and 0 used of 0 allowed,
    // which shows the nothing-left text.
    char* key = nullptr;
    int allowed = 0, used = 0;
    int32_t reward = 0;
    if (_record)
    {
        // The reads follow the order of the fields in the record. The last Int is read and
        // dropped, and the fields cannot be reordered here without misreading those after them.
        key = _record->ReadString();
        allowed = _record->ReadByte();
        reward = _record->ReadInt();
        used = _record->ReadByte();
        _record->ReadInt();
    }
    _link = MakeLink(key, _QNLocalization::GetDeviceLanguage(true).c_str());
    // MakeLink has copied what it needs into its own strings, so the key can go; it is null when
    // there was no record, which delete[] accepts.
    delete[] key;

    const bool tablet = IsTablet();
    auto* container = new _QNGUIComponent();
    container->_enabled = true;
    container->_touchable = true;
    container->SetSize(_content->GetWidth() - ByDevice(28.0f, 0.0f), 10);

    auto* picture = new _QNGUIImage();
    picture->SetImage("item_2.png");
    picture->SizeToImage();
    if (!tablet)
        picture->SetSize(std::trunc(picture->GetWidth() * 0.75f), std::trunc(picture->GetHeight() * 0.75f));
    container->AddSubview(picture);

    // Beside the picture: what an invitation earns, then what is left to earn.
    const float textX = picture->GetWidth() + ByDevice(-20.0f, -40.0f) + ByDevice(10.0f, 20.0f);
    const float textWidth = std::max(40.0f, container->GetWidth() - textX);
    auto* block = new _QNGUIComponent();
    const std::string earns =
        std::string(Text("InviteDescription1")) + "\n" + FormatCount("InviteDescription2", reward, {int(reward)});
    _description = MakeText("2", ByDevice(16, 20), earns.c_str());
    _description->SetHorizontalAlignment(1);
    _description->FitToWidth(textWidth);
    block->SetSize(textWidth, 10);
    block->AddSubview(_description);
    _description->SetAlignment(kLayoutTop | kLayoutCenterX, 0, 0);
    auto* delimiter = new _QNGUIImage();
    delimiter->SetImage("deco_delimeter.png");
    delimiter->SizeToImage();
    PlaceBelowCentered(delimiter, _description, 0, 7);
    // Everything earned already, or more than the server allows, leaves nothing to earn.
    const int toEarn = int((allowed - used) * reward);
    const std::string left = used >= allowed ? std::string(Text("InviteDescription4"))
                                             : FormatCount("InviteDescription3", toEarn, {toEarn});
    _rewardText = MakeText("2", ByDevice(12, 16), left.c_str());
    _rewardText->SetHorizontalAlignment(1);
    _rewardText->FitToWidth(textWidth);
    PlaceBelowCentered(_rewardText, delimiter, 0, 0);
    // The block was given a height of 10 to start with; its real height is known once the last
    // text has been fitted and placed.
    block->SetSize(textWidth, _rewardText->GetMarginY() + _rewardText->GetHeight());
    container->AddSubview(block);
    const float height = std::max(picture->GetHeight(), block->GetHeight());
    picture->SetAlignment(kLayoutLeft | kLayoutCenterY, ByDevice(-20.0f, -40.0f), 0);
    block->SetAlignment(kLayoutLeft | kLayoutCenterY, textX, 0);

    float total = height;
    if (_link)
    {
        auto* line = new _QNGUITextBox();
        line->SetFont("1", ByDevice(16, 18));
        line->SetColor(87, 193, 79, 255);
        line->SetHorizontalAlignment(1);
        line->SetVerticalAlignment(1);
        const float lineWidth = container->GetWidth() - 10, lineHeight = ByDevice(16.0f, 22.0f);
        // Just the displayed line is shortened to one row with dots; _link keeps the whole
        // address, which is what SendInvitation shares. If no cut text comes back, the full link
        // is shown.
        QNOwnedText cut = _QNGUITextBox::TruncateText(_link->c_str(), line->GetFont(), line->GetFontSize(),
                                                      kLineBreakGlyph, false, "...", lineWidth, lineHeight, 0, 0);
        line->SetText(cut ? cut.get() : _link->c_str());
        line->SetSize(lineWidth, lineHeight);
        line->_enabled = true;
        _linkLine = _QNAlertPressedFrame::Wrap(line, 0, 0, 0, 0);
        // SendInvitation ignores components tagged 0, so the line needs a tag of its own to count
        // as a request to share.
        _linkLine->_tag = kLinkTag;
        _linkLine->_enabled = true;
        _linkLine->_touchable = true;
        _linkLine->SetTouchUpInsideCallback(
            new _QNDefaultTouchCallback<_QNInviteFriendAlert>(this, &_QNInviteFriendAlert::OnLinkTapped));
        container->AddSubview(_linkLine);
        _linkLine->SetAlignment(kLayoutTop | kLayoutCenterX, 0, height + ByDevice(6.0f, 12.0f));
        total = _linkLine->GetMarginY() + _linkLine->GetHeight();
    }
    container->SetSize(container->GetWidth(), total);
    // The picture and the text stay at the top of the container when a link line follows.
    picture->SetAlignment(kLayoutLeft | kLayoutTop, ByDevice(-20.0f, -40.0f), std::trunc((height - picture->GetHeight()) / 2));
    block->SetAlignment(kLayoutLeft | kLayoutTop, textX, std::trunc((height - block->GetHeight()) / 2));
    AddContent(container);
    const float buttons = _leftButton ? _leftButton->GetHeight() : 0.0f;
    // Raised by half the button height, which centres the container in the room above the buttons.
    container->SetAlignment(kLayoutCenterX | kLayoutCenterY, 0, -std::trunc(buttons / 2) - ByDevice(0.0f, 10.0f));
    // Never over the title band of our alert art.
    const float lowest = LargeAlertTitleLine() + 4;
    // Moved down by exactly the overlap: with its top at 50 and the limit at 64, the margin grows
    // by 14.
    if (container->GetY() < lowest)
        container->SetAlignment(kLayoutCenterX | kLayoutCenterY, 0, container->GetMarginY() + lowest - container->GetY());
}

bool _QNInviteFriendAlert::OnLinkTapped(_QNGUIComponent* sender)
{
    // A second tap while the alert is closing is taken but does not open the sheet again.
    if (_closing)
        return true;
    SendInvitation(sender);
    // Answered with the left button, which shares nothing more.
    Dismiss();
    return true;
}

// Reached from the alert's callback and from OnLinkTapped. The component's tag tells consent from
// refusal, and its bounds tell the sheet where to anchor.
void _QNInviteFriendAlert::SendInvitation(void* pressed)
{
    const auto* component = static_cast<const _QNGUIComponent*>(pressed);
    if (!component || component->_tag == 0 || !_link)
        return;
    const std::string text = std::string(Text("FriendInvitation")) + "\n" + *_link;
    if (Sheet())
        Sheet()(text, component->GetBounds());
    else
        _QNLog::Instance().Write(_QNLog::Warning, "No share sheet: the invitation was not shared");
}
