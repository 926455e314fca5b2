/*
 * Draws the meet manager's entries as a stack of tappable rows and fades the whole panel in or
 * out. Two conditions decide whether it shows: there are meets, which Rebuild finds out on each
 * change event, and the menu wants it, which SetShown records; whichever comes second starts the
 * fade-in. Rebuild discards the old rows and lays out everything again, sizes included, so
 * expanding on a phone only flips the button's tag and calls it. A tapped row posts an intent
 * carrying the meet's id.
 */
#include "QNMeetsViewer.h"

#include "QNButtonStateDescription.h"
#include "QNCallback.h"
#include "QNCheckedFormat.h"
#include "QNDevicePair.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNFormat.h"
#include "QNGUIButton.h"
#include "QNGUIColorAnimation.h"
#include "QNGUIImage.h"
#include "QNGUIManager.h"
#include "QNGUIStretchedImage.h"
#include "QNGUITextBox.h"
#include "QNGUIVBox.h"
#include "QNGameServices.h"
#include "QNIntent.h"
#include "QNMeetManager.h"
#include "QNStretchedImageDescription.h"
#include "QNTimerBox.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>

namespace {

// Indexed by the server's variant number, so the order matters: 0 gives NardeName and 4 gives
// TavlaName.
constexpr const char* kVariantNames[] = {"NardeName", "BackgammonName", "NackgammonName", "OldEnglishName",
                                         "TavlaName"};

bool IsTablet()
{
    return TabletOrPhone(true, false);
}

const char* Text(const char* key)
{
    const char* text = LookupText(key);
    return text && *text ? text : key;
}

_QNGUIStretchedImage* WhiteFrame(float border)
{
    auto* frame = new _QNGUIStretchedImage();
    _QNStretchedImageDescription look;
    look.SetImage("frame_white.png");
    look.leftWidth = look.rightWidth = look.topHeight = look.bottomHeight = border;
    look.middleWidth = look.middleHeight = border;
    look.color[0] = look.color[1] = look.color[2] = 0.0f;
    look.color[3] = 127.0f;
    frame->Apply(look);
    return frame;
}

}  // namespace

_QNMeetsViewer::_QNMeetsViewer()
{
    SetSize(TabletOrPhone(280.0f, 260.0f), 1.0f);
    _enabled = true;
    _touchable = true;
    _visible = false;
    SetAlpha(0);
    if (!IsTablet())
    {
        SetAnchor(0.5f, 1.0f);
        SetScale(0.55f);
    }
    _background = WhiteFrame(TabletOrPhone(8.0f, 4.0f));
    AddSubview(_background);

    _list = new _QNGUIVBox();
    _list->_enabled = true;
    _list->_touchable = true;
    _list->_swallowTouches = false;
    _list->SetVerticalScroll(false);
    _list->SetSize(GetWidth(), 1.0f);
    AddSubview(_list);

    if (!IsTablet())
    {
        _expandButton = new _QNGUIButton();
        _expandButton->_touchable = true;
        _expandButton->SetSize(40.0f, 20.0f);
        _expandButton->AddSubview(WhiteFrame(4.0f));
        _expandButton->GetSubview(0)->FillParent();
        _arrow = new _QNGUIImage();
        _arrow->SetImage("arrow_icon.png");
        _arrow->SetAlpha(100);
        _arrow->SetSize(27.0f, 10.0f);
        _expandButton->AddSubview(_arrow);
        _arrow->SetAlignment(kLayoutCenterX | kLayoutCenterY, 0.0f, 0.0f);
        _expandButton->SetTouchUpInsideCallback(
            new _QNDefaultTouchCallback<_QNMeetsViewer>(this, &_QNMeetsViewer::OnExpand));
        _expandButton->_visible = false;
        AddSubview(_expandButton);
    }
    if (g_QNEventBus)
        g_QNEventBus->Subscribe(kEventMeetsChanged, new _QNDefaultCallback<_QNMeetsViewer>(this, &_QNMeetsViewer::Rebuild));
    // Meets that arrived before this panel existed are picked up at once instead of at the next
    // event; the call comes last because it fills the children made above.
    Rebuild();
}

_QNMeetsViewer::~_QNMeetsViewer()
{
    if (g_QNEventBus)
        g_QNEventBus->Unsubscribe(kEventMeetsChanged, this);
}

std::string _QNMeetsViewer::RowText(int32_t variant)
{
    const char* name = variant >= 0 && variant < static_cast<int32_t>(std::size(kVariantNames))
                           ? Text(kVariantNames[variant])
                           : "";
    const char* format = Text("Tournament:");
    // A translated format that does not accept the name gives no text, and the bare format is
    // shown instead.
    std::optional<std::string> text = _QNCheckedFormat::Fill(format, {name});
    return text ? *text : format;
}

void _QNMeetsViewer::Rebuild(void*)
{
    const auto* meets = g_QNMeetManager ? &g_QNMeetManager->GetMeets() : nullptr;
    if (!meets || meets->empty())
    {
        // The old rows stay in place so that the fade-out still has something to show; the next
        // rebuild with meets removes them.
        _hasMeets = false;
        if (_wanted)
            Disappear();
        return;
    }
    _list->RemoveAllSubviews(true);
    _list->SetContentSize(_list->GetWidth(), 0.0f);
    // The button's tag is the expansion state, 1 when open; tablets have no button and take the
    // full limit anyway. With seven meets a tablet shows 5 rows, a collapsed phone 1.
    const bool expanded = _expandButton && _expandButton->_tag == 1;
    const int limit = IsTablet() || expanded ? kMaxRows : 1;
    const int rows = std::min<int>(limit, static_cast<int>(meets->size()));
    const float rowHeight = TabletOrPhone(40.0f, 33.0f);
    const int fontSize = TabletOrPhone(16, 15);
    for (int i = 0; i < rows; ++i)
    {
        const _QNMeetManager::Meet& meet = *(*meets)[static_cast<std::size_t>(i)];
        auto* row = new _QNGUIButton();
        row->_tag = meet.id;
        row->SetSize(GetWidth(), rowHeight);
        row->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNMeetsViewer>(this, &_QNMeetsViewer::OnRow));

        auto* medal = new _QNGUIImage();
        medal->SetImage("icon_medal_4.png");
        const float side = TabletOrPhone(33.0f, 25.0f);
        medal->SetSize(side, side);
        row->AddSubview(medal);
        medal->SetAlignment(kLayoutLeft | kLayoutCenterY, 5.0f, TabletOrPhone(-2.0f, 1.0f));

        auto* name = new _QNGUITextBox();
        name->SetFont("1", fontSize);
        name->SetColor(255, 255, 255, 255);
        name->SetVerticalAlignment(1);
        name->SetText(RowText(meet.variant).c_str());
        // Long variant names shrink to leave the countdown its room.
        name->_autoShrink = true;
        name->_minFontSize = TabletOrPhone(11, 10);
        const float nameLeft = 5.0f + side + 5.0f;
        // What is left between medal and countdown: on a tablet 280 - 43 - 90 - 5 = 142, on a
        // phone 260 - 35 - 68 - 5 = 152.
        name->SetSize(GetWidth() - nameLeft - TabletOrPhone(80.0f + 10.0f, 60.0f + 8.0f) - 5.0f, rowHeight);
        name->SetPosition(nameLeft, 0.0f);
        row->AddSubview(name);

        auto* countdown = new _QNTimerBox();
        countdown->SetFont("1", fontSize);
        countdown->SetColor(255, 255, 255, 255);
        countdown->SetHorizontalAlignment(2);
        countdown->SetVerticalAlignment(1);
        countdown->SetSize(TabletOrPhone(80.0f, 60.0f), TabletOrPhone(18.0f, 16.0f));
        row->AddSubview(countdown);
        countdown->SetAlignment(kLayoutRight | kLayoutCenterY, TabletOrPhone(10.0f, 8.0f), 0.0f);
        // This clock only displays, so it starts from the time the manager's own timer has left
        // and gets no callback; that timer's end removes the row through a rebuild.
        countdown->StartCountdown(meet.GetTimeLeft(), 0, nullptr);

        _list->AppendFullWidth(row);
        // The stack lays out lazily; the rows' places are known now.
        row->SetPosition(0.0f, i * rowHeight);
    }
    const float listHeight = rows * rowHeight;
    float height = listHeight;
    if (_expandButton)
    {
        _expandButton->_visible = meets->size() >= 2;
        if (_expandButton->_visible)
        {
            height += _expandButton->GetHeight();
            // Up while there is more to show, down once it is all shown.
            _arrow->SetRotation(expanded ? 180.0f : 0.0f);
        }
    }
    // The button's strip lies above the list: a phone expanded to three meets is 3 * 33 + 20 = 119
    // high, with background and list starting at y = 20.
    SetSize(GetWidth(), height);
    _background->SetSize(GetWidth(), listHeight);
    _background->SetPosition(0.0f, height - listHeight);
    _list->SetSize(GetWidth(), listHeight);
    _list->SetPosition(0.0f, height - listHeight);
    if (_expandButton)
        _expandButton->SetPosition(GetWidth() - 5.0f - _expandButton->GetWidth(), 0.0f);
    // Going from no meets to some starts fully transparent, so that Appear fades in from nothing;
    // the test must run before the flag is set below.
    if (!_hasMeets)
    {
        SetAlpha(0);
        _visible = false;
    }
    _hasMeets = true;
    if (_wanted)
        Appear();
}

void _QNMeetsViewer::SetShown(bool wanted)
{
    // The wish is kept even with no meets, and Rebuild acts on it once some arrive.
    _wanted = wanted;
    if (!_hasMeets)
        return;
    if (wanted)
        Appear();
    else
        Disappear();
}

void _QNMeetsViewer::Appear()
{
    // Made visible at once although still transparent; with the delay the fade is complete after
    // 0.5 seconds.
    _visible = true;
    FadeIn(nullptr, false, kFadeSeconds)->SetDelay(kFadeDelay);
}

void _QNMeetsViewer::Disappear()
{
    FadeOut(nullptr, false, kFadeSeconds)->_hideTargetAtEnd = true;
}

bool _QNMeetsViewer::OnExpand(_QNGUIComponent*)
{
    GameServices().PlaySound("button_sound");
    // Rebuild replaces the rows but not this button, so the tag and the running callback outlast
    // it.
    _expandButton->_tag = _expandButton->_tag == 1 ? 0 : 1;
    Rebuild();
    return true;
}

bool _QNMeetsViewer::OnRow(_QNGUIComponent* sender)
{
    if (!sender || !g_QNGUIManager)
        return false;
    auto* intent = new _QNIntent(kRowIntent);
    // Widened through a signed type, so a negative id keeps its value when the receiver casts
    // back.
    intent->_words[0] = static_cast<std::uint64_t>(static_cast<std::int64_t>(sender->_tag));
    g_QNGUIManager->PostIntent(intent);
    return true;
}
