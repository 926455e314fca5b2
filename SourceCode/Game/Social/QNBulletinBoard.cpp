/*
 * Shows a full-screen board with a news tab and, for a signed-in player, a notifications tab. The
 * channels own the units; the board borrows raw pointers to them, sorts them newest first and lets
 * the table's callbacks measure and build rows from one shared layout. Open starts the news
 * request and subscribes to the bus, each answer leads back to RebuildList, and the table asking
 * for the loading row requests an older page. Survey rows vote or fetch results over HTTP into a
 * popover, and changes that would rebuild the tapped row are put off by a timer. Close drops the
 * units, then the fade's end deletes the board.
 */
#include "QNBulletinBoard.h"

#include "DeviceClass.h"
#include "QNBadge.h"
#include "QNCallback.h"
#include "QNCheckBox.h"
#include "QNCheckCallback.h"
#include "QNCheckedFormat.h"
#include "QNCommunicationManager.h"
#include "QNConfig.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNFont.h"
#include "QNFormat.h"
#include "QNGUI.h"
#include "QNGUIButton.h"
#include "QNGUIHyperTextBox.h"
#include "QNGUIImage.h"
#include "QNGUIMoveAnimation.h"
#include "QNGUITable.h"
#include "QNGUITableCell.h"
#include "QNGUITextBox.h"
#include "QNGreenButton.h"
#include "QNHTTPManager.h"
#include "QNHTTPQuery.h"
#include "QNHTTPQueryCallback.h"
#include "QNHttpImage.h"
#include "QNKeyCode.h"
#include "QNLoading.h"
#include "QNNetworkClient.h"
#include "QNNewsMessage.h"
#include "QNPhoto.h"
#include "QNPopover.h"
#include "QNSoundManager.h"
#include "QNSurveyMessage.h"
#include "QNTableCallback.h"
#include "QNTimerBox.h"
#include "QNTimerManager.h"
#include "QNTopPanel.h"
#include "QNTouchCallback.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace
{
bool Tablet()
{
    return (DeviceClassFlags & kDeviceClassTablet) != 0;
}
// Layout numbers come in tablet and phone pairs, so both branches of a measurement must be changed
// together. PickSize does the same for font sizes.
float Pick(float tablet, float phone)
{
    return Tablet() ? tablet : phone;
}
int PickSize(int tablet, int phone)
{
    return Tablet() ? tablet : phone;
}
void Play(const char* sound)
{
    if (g_QNSoundManager != nullptr)
        g_QNSoundManager->PlaySound(sound, 1.0f, 1.0f);
}
// The test is whether a session object exists. It decides whether the notifications tab is built
// and whether an open survey offers a vote or just its results.
bool SignedIn()
{
    return g_QNNetworkClient != nullptr && g_QNNetworkClient->_session != nullptr;
}
void ShowErrorToast()
{
    if (g_QNGUIManager != nullptr && g_QNGUI != nullptr)
        g_QNGUIManager->ShowToast(LookupText("ErrorWebText"), true, g_QNGUI->GetScreenWidth() / 2.0f,
                                  g_QNGUI->GetScreenHeight() / 2.0f, 5.0f, 255.0f, 255.0f, 255.0f, 255.0f);
}
// Any tab other than kTabNews maps to the notification channel. The result is null without a
// manager, so callers test it before use.
_QNCommunicationChannel* ChannelOf(int tab)
{
    if (g_QNCommunicationManager == nullptr)
        return nullptr;
    return tab == _QNBulletinBoard::kTabNews ? g_QNCommunicationManager->GetNewsChannel()
                                             : g_QNCommunicationManager->GetNotificationChannel();
}
_QNGUIImage* MakeImage(const char* name)
{
    auto* image = new _QNGUIImage();
    image->SetImage(name);
    image->SizeToImage();
    return image;
}
_QNGUITextBox* MakeText(const char* font, int size, float r, float g, float b, float a)
{
    auto* text = new _QNGUITextBox();
    text->SetFont(font, size);
    text->SetColor(r, g, b, a);
    return text;
}
// The height of a text laid out in lines of that width.
float TextHeight(const char* text, const char* font, int size, float width)
{
    _QNTextMetrics metrics;
    // A null text is measured as an empty one. Width is the real limit here and 9999 leaves the
    // height practically open, so the lines wrap and the block grows downwards.
    _QNGUITextBox::MeasureText(metrics, text != nullptr ? text : "", FindFont(font), size, 0, true, width, 9999.0f, 0.0f,
                               0.0f);
    // Rounding up keeps a fractional height from making the text box slightly too short for its
    // lines.
    return std::ceil(metrics.height);
}
bool Over(const _QNSurveyMessage& survey)
{
    // Less than one whole second left already counts as over, as does an end that has passed.
    return SecondsUntil(survey.GetTime() + survey.GetDuration()) < 1;
}
// Survey rows: what the button asks for.
bool ShowsResult(const _QNSurveyMessage& survey)
{
    // A signed-out player gets the results button even while the survey runs. The answers are
    // still listed in that case, because Measure does not look at the session.
    return Over(survey) || survey.IsVoted() || !SignedIn();
}

// Indexed by the unit's kind, so the order must follow the kind values. The null entry is a kind
// whose row has no icon; UnitCell checks both the range and the null.
const char* const kKindIcons[] = {"icon_news_notice.png", nullptr, "icon_news_voting.png", "icon_news_post.png",
                                  "icon_news_collage.png"};
// Marks the container of the check boxes so that AnswersOf can find it among the row's parts. The
// survey button in the same parent carries the survey's id as its tag, which may also be 7; the
// container is added first and so is found first.
constexpr int kAnswersTag = 7;
} // namespace

// Where the parts of a unit's row go: measured once, the same for the height and the cell.
struct _QNBulletinBoard::RowLayout
{
    float left = 0.0f;         // of the content in the row
    // This and the other tops are measured from the top of the content, which starts at the row's
    // own top.
    float headerTop = 0.0f;
    float headerHeight = 0.0f;
    float delimiterTop = 0.0f;
    float dateTop = 0.0f;
    float dateHeight = 0.0f;
    float bodyTop = 0.0f;      // of the picture and the text beside it
    float bodyLeft = 0.0f;
    float bodyWidth = 0.0f;
    float bodyHeight = 0.0f;   // of the text
    float thumbsTop = 0.0f;
    // Starts at 1 and stays at least 1, as UnitCell divides by it.
    int thumbsPerLine = 1;
    float answersTop = 0.0f;
    float answerHeight = 0.0f;
    // Zero once the survey is over or voted, which closes the gap and moves the status line and
    // button up.
    int answers = 0;
    float statusTop = 0.0f;
    float statusHeight = 0.0f;
    float buttonTop = 0.0f;
    float closingTop = 0.0f;
    float height = 0.0f;
    // Used just to measure the height. The cell shows the message's own text, and for a unit with
    // a sender this holds that text unchanged.
    std::string body;          // plain text of a unit without sender
};

// Builds the hidden parts but asks for nothing: requests, tabs and bus subscriptions wait for
// Open.
_QNBulletinBoard::_QNBulletinBoard()
{
    _enabled = true;
    _touchable = true;
    _visible = false;
    const float width = ScreenWidth();
    const float height = ScreenHeight();
    SetSize(width, height);

    _background = new _QNGUIImage();
    _background->SetImage("substrate_board.png");
    AddSubview(_background);
    _background->FillParent();

    _sideInset = Pick(2.0f, 0.0f);
    // The table starts higher than the open top panel ends: 42 against 76 on a tablet, 30 against
    // 39 on a phone. The panel therefore covers the table's first 34 or 9 units.
    _topInset = Pick(42.0f, 30.0f);
    _table = new _QNGUITable();
    _table->SetVerticalScroll(true);
    _table->SetHorizontalScroll(false);
    _table->SetSize(width - 2.0f * _sideInset, height - _topInset);
    _table->SetPosition(_sideInset, _topInset);
    // The callbacks are bound to this board and go by position: sections, header height, header,
    // rows, row height, cell. A swapped pair with equal signatures would still compile.
    _table->SetDataSource(new _QNDefaultTableCallback<_QNBulletinBoard>(
        this, &_QNBulletinBoard::SectionCount, &_QNBulletinBoard::HeaderHeight, &_QNBulletinBoard::HeaderView,
        &_QNBulletinBoard::RowCount, &_QNBulletinBoard::RowHeightOf, &_QNBulletinBoard::CellOf));
    _table->_visible = false;
    AddSubview(_table);
    // Tablets flagged 16:9 get wider side margins. A screen 1280 wide gives a table of 1276 and
    // content of 1076; a phone 568 wide gives 568 and 508.
    const bool wide = Tablet() && (DeviceClassFlags & kDeviceClassAr169) != 0;
    _contentWidth = _table->GetWidth() - (wide ? 200.0f : 60.0f);

    _emptyText = MakeText("2", PickSize(18, 14), 255, 255, 255, 200);
    _emptyText->SetHorizontalAlignment(1);
    _emptyText->SetVerticalAlignment(1);
    _emptyText->SetSize(width, Pick(40.0f, 30.0f));
    _emptyText->_visible = false;
    AddSubview(_emptyText);
    _emptyText->SetAlignment(kLayoutCenterX | kLayoutCenterY, 0.0f, 0.0f);

    _topPanel = new _QNGUIComponent();
    _topPanel->_enabled = true;
    _topPanel->_touchable = true;
    _topPanel->SetSize(width, Pick(76.0f, 39.0f));
    auto* panel = new _QNGUIImage();
    panel->SetImage(TopPanelPicture());
    _topPanel->AddSubview(panel);
    panel->FillParent();
    AddSubview(_topPanel);
    // Parked just above the screen by its own height. Open slides it down to 0 and Close slides it
    // back here.
    _topPanel->SetPosition(0.0f, -_topPanel->GetHeight());

    _closeButton = new _QNGUIButton();
    _closeButton->_enabled = true;
    _closeButton->_touchable = true;
    _QNButtonStateDescription look;
    look.SetName("exit_button.png", _QNGUIButton::kNormal);
    look.colorMode = _QNButtonStateDescription::kStateBrightness;
    _closeButton->AddImageState(look);
    _closeButton->SetSize(Pick(64.0f, 32.0f), Pick(64.0f, 32.0f));
    _closeButton->SetTouchUpInsideCallback(
        new _QNDefaultTouchCallback<_QNBulletinBoard>(this, &_QNBulletinBoard::OnCloseTapped));
    _topPanel->AddSubview(_closeButton);
    _closeButton->SetAlignment(kLayoutRight | kLayoutCenterY, 0.0f, 0.0f);

    _loading = new _QNLoading();
    _loading->SetColor(255, 255, 255, 230);
    _loading->_visible = false;
    AddSubview(_loading);
    _loading->FillParent();
    // Hands over the timeout handler along with the time limit. OnWatchdog then replaces the wait
    // with the empty text and a toast.
    _loading->Start(nullptr, new _QNDefaultCallback<_QNBulletinBoard>(this, &_QNBulletinBoard::OnWatchdog),
                    kWatchdogSeconds);
}

// Ends what could still call back into a deleted board: the delayed rebuild, the bus subscriptions
// and a running results query. Close does not cancel that query, so this is the place where it is
// stopped.
_QNBulletinBoard::~_QNBulletinBoard()
{
    _pendingTimer.Cancel();
    StopListening();
    if (_resultsQuery != 0 && g_QNHTTPManager != nullptr)
        g_QNHTTPManager->Cancel(_resultsQuery, false);
}

_QNBulletinBoardPanel* _QNBulletinBoard::Create()
{
    return new _QNBulletinBoard();
}

// Works once per board: _shown is not reset by Close, so a second call returns at once. The steps
// run from clearing old news to subscribing, with the request flagged before the first
// RebuildList.
void _QNBulletinBoard::Open()
{
    if (_shown)
        return;
    _shown = true;
    _visible = true;
    FadeIn(nullptr, true, kFadeSeconds);
    _topPanel->MoveTo(nullptr, 0.0f, 0.0f, kFadeSeconds);

    // Loading.
    if (_QNCommunicationChannel* news = ChannelOf(kTabNews))
        news->ClearUnits();
    // Zero asks for the first page; RequestNextPage passes the time of the oldest shown unit
    // instead.
    if (g_QNCommunicationManager != nullptr)
        g_QNCommunicationManager->RequestNews(0);
    // Must be set before RebuildList below, which otherwise takes the just-cleared news for an
    // empty mailbox and shows the text in place of the loading overlay.
    _requestRunning = true;
    if (_tabButtons.empty())
        BuildTabs();
    _selectedTab = kTabNews;
    UpdateTabs();
    RebuildList();
    if (g_QNEventBus != nullptr) {
        g_QNEventBus->Post(kEventBulletinBoardOpened, nullptr);
        using Callback = _QNDefaultCallback<_QNBulletinBoard>;
        g_QNEventBus->Subscribe(kEventNewsFinished, new Callback(this, &_QNBulletinBoard::OnNewsFinished));
        g_QNEventBus->Subscribe(kEventNotificationMessage, new Callback(this, &_QNBulletinBoard::OnNotifications));
        g_QNEventBus->Subscribe(kEventDisconnected, new Callback(this, &_QNBulletinBoard::OnDisconnected));
        // Set just when there was a bus to subscribe to, so StopListening knows whether there is
        // anything to undo.
        _subscribed = true;
    }
}

// Reached from the button, the close key and a lost connection, so _closing makes a second call
// during the fade do nothing. The table stays on screen while it fades, although its units are
// gone; RowHeightOf and CellOf check each row against the emptied list and answer 0 or null.
void _QNBulletinBoard::Close()
{
    if (_closing)
        return;
    _closing = true;
    // A results request may have put the overlay up, and its answer is no longer awaited.
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->HideBusyOverlay();
    if (_QNCommunicationChannel* news = ChannelOf(kTabNews))
        news->ClearUnits();
    // The shown units were the channel's.
    _shownUnits.clear();
    if (g_QNCommunicationManager != nullptr)
        g_QNCommunicationManager->CancelNewsRequest();
    FadeOut(new _QNDefaultCallback<_QNBulletinBoard>(this, &_QNBulletinBoard::OnFadedOut), false, kFadeSeconds);
    _topPanel->MoveTo(nullptr, 0.0f, -_topPanel->GetHeight(), kFadeSeconds);
    StopListening();
    if (g_QNEventBus != nullptr)
        g_QNEventBus->Post(kEventBulletinBoardClosed, nullptr);
    // A rebuild still waiting from Later would otherwise run during the fade and bring up the
    // empty text.
    _pendingTimer.Cancel();
}

// Ends the board's life. If the manager holds this board, it does the destroying, and the return
// keeps the second path from deleting the board again; a board the manager does not hold detaches
// and deletes itself. Nothing may touch a member after either path.
void _QNBulletinBoard::OnFadedOut(void*)
{
    if (g_QNGUIManager != nullptr && g_QNGUIManager->GetBulletinBoard() == this) {
        g_QNGUIManager->DestroyBulletinBoard();
        return;
    }
    // An animation's completion may delete its target.
    RemoveFromParent();
    delete this;
}

void _QNBulletinBoard::StopListening()
{
    // Close and the destructor both come here; the flag turns the second call into a no-op.
    if (!_subscribed || g_QNEventBus == nullptr)
        return;
    _subscribed = false;
    for (int event : {kEventNewsFinished, kEventNotificationMessage, kEventDisconnected})
        g_QNEventBus->Unsubscribe(event, this);
}

void _QNBulletinBoard::HideBusy()
{
    // A timeout can be pending while the overlay is not visible, so visibility alone is not enough
    // to skip Hide.
    if (!_loading->_visible && !_loading->IsTimeoutPending())
        return;
    _loading->Hide(nullptr);
}

bool _QNBulletinBoard::OnKeyPress(int keyCode)
{
    if (keyCode != kKeyClose)
        return false;
    // The close key takes the button's path, sound included. Other keys return false to show they
    // were not used.
    OnCloseTapped(_closeButton);
    return true;
}

bool _QNBulletinBoard::OnCloseTapped(_QNGUIComponent*)
{
    Play("button_sound");
    Close();
    return true;
}

// Does not cancel the request. If the news still arrives later, OnNewsFinished rebuilds the list,
// which hides this text again.
void _QNBulletinBoard::OnWatchdog(void*)
{
    HideBusy();
    _emptyText->SetText(LookupText("MailboxIsEmpty"));
    _emptyText->_visible = true;
    ShowErrorToast();
}

// Clears the running flag before RebuildList, so an empty or failed answer ends in the empty text
// and not in another wait. With the other tab open nothing is rebuilt, since SelectTab reads the
// channel anyway.
void _QNBulletinBoard::OnNewsFinished(void* status)
{
    _requestRunning = false;
    // The status travels inside the pointer value itself; it is a number and must not be
    // dereferenced.
    const auto code = static_cast<int>(reinterpret_cast<intptr_t>(status));
    if (code == _QNHTTPQuery::kFailed || code == _QNHTTPQuery::kTimedOut)
        ShowErrorToast();
    if (_selectedTab == kTabNews)
        RebuildList();
}

// The list goes first because rebuilding marks the open tab's units read. UpdateTabs then counts
// what is left unread on the other tab.
void _QNBulletinBoard::OnNotifications(void*)
{
    RebuildList();
    UpdateTabs();
}

void _QNBulletinBoard::OnDisconnected(void*)
{
    Close();
}

// ---------------------------------------------------------------------------------------------
// Tabs

void _QNBulletinBoard::BuildTabs()
{
    // Tabs are built once, at Open, so their number follows the session at that moment.
    const bool notifications = SignedIn();
    const int count = notifications ? 2 : 1;
    const float width = _topPanel->GetWidth();
    // The tabs share the middle 40 percent of the panel, starting at 30 percent. With a width of
    // 1000, two tabs get slots of 200 and centres at 400 and 600; a single one gets 400 and a
    // centre at 500.
    const float slot = 0.4f * width / static_cast<float>(count);
    for (int tab = 0; tab < count; ++tab) {
        const float centre = 0.3f * width + static_cast<float>(tab) * slot + slot / 2.0f;
        _tabButtons.push_back(MakeTab(tab, tab == kTabNews ? "News" : "Notifications", centre));
    }
}

_QNGUIButton* _QNBulletinBoard::MakeTab(int tab, const char* caption, float centre)
{
    auto* button = new _QNGUIButton();
    FillTopPanelTab(button, LookupText(caption),
                    tab == kTabNews ? "icon_news_chat_inactive.png" : "icon_news_notice_inactive.png");
    _topPanel->AddSubview(button);
    // At the panel's top, on its darker band, as the lobby's sections are.
    button->SetPosition(std::round(centre - button->GetWidth() / 2.0f), 0.0f);
    // The tag is the tab's number; OnTabTapped and UpdateTabs work from it alone.
    button->_tag = tab;
    button->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNBulletinBoard>(this, &_QNBulletinBoard::OnTabTapped));
    auto* badge = new _QNBadge();
    badge->_tag = kBadgeTag;
    badge->_visible = false;
    if (Tablet())
        badge->SetScale(0.7f);
    button->AddSubview(badge);
    return button;
}

void _QNBulletinBoard::UpdateTabs()
{
    for (_QNGUIButton* button : _tabButtons) {
        const bool selected = button->_tag == _selectedTab;
        const char* icon = button->_tag == kTabNews ? (selected ? "icon_news_chat.png" : "icon_news_chat_inactive.png")
                                                    : (selected ? "icon_news_notice.png" : "icon_news_notice_inactive.png");
        SetTopPanelTabLook(button, selected, icon);
        // No pointer to the badge is kept, so it is looked up by type and tag among the button's
        // subviews.
        for (int i = 0; i < button->GetSubviewCount(); ++i) {
            auto* badge = dynamic_cast<_QNBadge*>(button->GetSubview(i));
            if (badge == nullptr || badge->_tag != kBadgeTag)
                continue;
            const _QNCommunicationChannel* channel = ChannelOf(button->_tag);
            const int unread = channel != nullptr ? channel->GetUnreadCount() : 0;
            // The selected tab has no badge even with units unread, as RebuildList is about to
            // mark them read.
            badge->_visible = !selected && unread != 0;
            if (badge->_visible) {
                badge->SetCount(unread);
                // Placed after SetCount, so the badge's current size is used. It hangs over the
                // top right corner: a badge 30 wide on a button 100 wide starts at 94.
                badge->SetPosition(button->GetWidth() - badge->GetWidth() * 0.2f, -badge->GetHeight() * 0.3f);
            }
        }
    }
}

bool _QNBulletinBoard::OnTabTapped(_QNGUIComponent* button)
{
    // The tap counts as handled, but the list is neither reloaded nor scrolled.
    if (button->_tag == _selectedTab)
        return true;
    Play("tab_sound");
    SelectTab(button->_tag);
    return true;
}

void _QNBulletinBoard::SelectTab(int tab)
{
    _selectedTab = tab;
    UpdateTabs();
    RebuildList();
    // Reading marks the tab's units read: its count goes.
    UpdateTabs();
}

// ---------------------------------------------------------------------------------------------
// The list

void _QNBulletinBoard::RebuildList()
{
    // Takes fresh raw pointers from the channel, which keeps ownership. They hold just as long as
    // the channel keeps those units, so a change to the channel must be followed by this method
    // before the table reads rows again.
    _QNCommunicationChannel* channel = ChannelOf(_selectedTab);
    _shownUnits.clear();
    if (channel != nullptr)
        for (const auto& unit : channel->GetUnits())
            _shownUnits.push_back(unit.get());
    _emptyText->_visible = false;
    if (_shownUnits.empty()) {
        _table->_visible = false;
        // Waiting applies to news alone. An empty notifications tab, or news with no request
        // running, goes straight to the text.
        if (_selectedTab == kTabNews && _requestRunning) {
            _loading->_visible = true;
            _loading->Show();
        } else {
            HideBusy();
            _emptyText->SetText(LookupText("MailboxIsEmpty"));
            _emptyText->_visible = true;
        }
        // The hidden table is reloaded too, so that it does not keep rows built from units no
        // longer listed.
        _table->ReloadData();
        return;
    }
    HideBusy();
    // The channel cannot be null here, since the list has units and they came from it.
    if (channel->GetUnreadCount() != 0) {
        channel->MarkAllRead();
        // The two tabs remember reading in different ways: notifications are saved by the manager,
        // while for news the time of the newest unit goes into the config.
        if (_selectedTab == kTabNotifications && g_QNCommunicationManager != nullptr)
            g_QNCommunicationManager->RequestSave();
        if (_selectedTab == kTabNews && g_QNConfig != nullptr) {
            // The list is not sorted yet at this point, so the newest time is searched for. Saving
            // is skipped when it has not changed.
            int64_t newest = 0;
            for (const _QNBaseCommunicationUnit* unit : _shownUnits)
                newest = std::max(newest, unit->GetTime());
            if (g_QNConfig->GetLastPresentationTime() != newest) {
                g_QNConfig->SetLastPresentationTime(newest);
                g_QNConfig->Save();
            }
        }
    }
    // Fades in just when coming from hidden, so that reloading a visible list does not flicker.
    if (!_table->_visible) {
        _table->_visible = true;
        _table->FadeIn(nullptr, true, kFadeSeconds);
    }
    // Newest first, with units of equal time left in the channel's order. RequestNextPage relies
    // on this when it takes the last unit as the oldest, and the reload must come after it because
    // rows are looked up by index.
    std::stable_sort(_shownUnits.begin(), _shownUnits.end(),
                     [](const _QNBaseCommunicationUnit* a, const _QNBaseCommunicationUnit* b) {
                         return a->GetTime() > b->GetTime();
                     });
    _table->ReloadData();
}

void _QNBulletinBoard::RequestNextPage()
{
    const auto shown = static_cast<int32_t>(_shownUnits.size());
    // An unchanged count since the last request means that page added nothing, so paging stops.
    // With 20 units shown at the request and 35 after it, 35 differs from 20 and another page may
    // be asked for; with still 20 it returns.
    if (shown == 0 || (_unitsAtLastRequest != 0 && _unitsAtLastRequest == shown))
        return;
    const int64_t oldest = _shownUnits.back()->GetTime();
    // Zero would ask for the first page again, as Open does.
    if (oldest == 0)
        return;
    if (g_QNCommunicationManager != nullptr)
        g_QNCommunicationManager->RequestNews(oldest);
    _requestRunning = true;
    _unitsAtLastRequest = shown;
}

int32_t _QNBulletinBoard::SectionCount(_QNGUITable* table)
{
    if (table != _table)
        return 0;
    if (_selectedTab != kTabNews)
        return 1;
    // Section 0 holds the units and section 1 the loading row. The loading row goes away when the
    // last request left the count as it was.
    return static_cast<int32_t>(_shownUnits.size()) == _unitsAtLastRequest ? 1 : 2;
}

int32_t _QNBulletinBoard::HeaderHeight(_QNGUITable*, int32_t)
{
    return 0;
}

_QNGUITableCell* _QNBulletinBoard::HeaderView(_QNGUITable*, int32_t)
{
    return nullptr;
}

int32_t _QNBulletinBoard::RowCount(_QNGUITable* table, int32_t section)
{
    if (table != _table)
        return 0;
    return section == 0 ? static_cast<int32_t>(_shownUnits.size()) : 1;
}

int32_t _QNBulletinBoard::RowHeightOf(_QNGUITable* table, int32_t section, int32_t row)
{
    if (table != _table)
        return 0;
    if (section == 1)
        return kLoadingRowHeight;
    // The list can be shorter than the table last knew, for instance after Close has cleared it,
    // so the row is checked before it is used as an index.
    if (row < 0 || static_cast<size_t>(row) >= _shownUnits.size())
        return 0;
    return RowHeight(*_shownUnits[static_cast<size_t>(row)]);
}

_QNGUITableCell* _QNBulletinBoard::CellOf(_QNGUITable* table, int32_t section, int32_t row)
{
    if (table != _table)
        return nullptr;
    if (section == 1)
        return LoadingCell(table);
    if (row < 0 || static_cast<size_t>(row) >= _shownUnits.size())
        return nullptr;
    return UnitCell(table, *_shownUnits[static_cast<size_t>(row)]);
}

namespace
{
_QNGUITableCell* Reuse(_QNGUITable* table, int32_t reuseId)
{
    _QNGUITableCell* cell = table->DequeueReusableCell(reuseId);
    // Cells are filled anew for every unit they show.
    if (cell == nullptr)
        cell = table->CreateCell(reuseId);
    else
        cell->RemoveAllSubviews(true);
    // Answers and buttons in the row take taps; the row itself leaves drags to the table.
    cell->_enabled = true;
    cell->_touchable = false;
    return cell;
}
} // namespace

_QNGUITableCell* _QNBulletinBoard::LoadingCell(_QNGUITable* table)
{
    // The id -1 keeps the loading cell apart from the text, news and presentation rows, whose ids
    // start at 0.
    _QNGUITableCell* cell = Reuse(table, -1);
    cell->SetSize(table->GetUsableWidth(), kLoadingRowHeight);
    auto* loading = new _QNLoading();
    cell->AddSubview(loading);
    loading->FillParent();
    // Building this cell is what triggers paging: the table asks for it, and that sends the
    // request. While one is running, no second one is sent.
    if (!_requestRunning) {
        RequestNextPage();
        // No callback and a time of 0: unlike the board's own overlay, this one has no timeout
        // handler.
        loading->Start(nullptr, nullptr, 0.0f);
        loading->Show();
    }
    return cell;
}

// ---------------------------------------------------------------------------------------------
// Unit rows

int32_t _QNBulletinBoard::RowHeight(const _QNBaseCommunicationUnit& unit) const
{
    const int kind = unit.GetKind();
    // Measure casts by kind, so other kinds get no height and are turned away before it.
    if (kind != _QNBaseCommunicationUnit::kText && kind != _QNBaseCommunicationUnit::kSurvey &&
        kind != _QNBaseCommunicationUnit::kNews && kind != _QNBaseCommunicationUnit::kPresentation)
        return 0;
    // The height has been rounded up to a whole number already, so the cast loses nothing.
    return static_cast<int32_t>(Measure(unit).height);
}

// Runs a cursor y down the row and notes where each part starts. RowHeight and UnitCell both use
// it, which keeps the height given to the table and the parts placed in the cell in step. A
// survey's layout also depends on the clock, so the table is reloaded when one ends.
_QNBulletinBoard::RowLayout _QNBulletinBoard::Measure(const _QNBaseCommunicationUnit& unit) const
{
    RowLayout layout;
    const float pad = Pick(20.0f, 10.0f);
    const float gap = Pick(8.0f, 4.0f);
    const float iconSize = Pick(48.0f, 24.0f);
    const auto& message = static_cast<const _QNCommunicationMessage&>(unit);
    const bool titled = unit.GetKind() != _QNBaseCommunicationUnit::kText;
    // Each kind other than kText is treated as a news message here, surveys included, on the word
    // of GetKind alone.
    const auto* news = titled ? static_cast<const _QNNewsMessage*>(&unit) : nullptr;

    // Centres the content: a usable width of 1276 and content of 1076 leave 100 on the left.
    layout.left = std::floor((_table->GetUsableWidth() - _contentWidth) / 2.0f);
    layout.headerTop = pad;
    const char* header = titled ? news->GetTitle() : LookupText("AppName");
    layout.headerHeight = std::max(iconSize * 0.6f, TextHeight(header, "2", PickSize(24, 18), _contentWidth - iconSize));
    layout.delimiterTop = layout.headerTop + layout.headerHeight + gap / 2.0f;
    layout.dateTop = layout.delimiterTop + gap / 2.0f + 2.0f;
    // One digit stands in for the date, as just the height of a single line is needed.
    layout.dateHeight = TextHeight("0", "2", PickSize(16, 12), _contentWidth);
    // The body starts below whichever reaches lower, the icon or the date. On a tablet the icon
    // ends at 68; with a header 28.8 high the date starts at 58.8, and if it is 20 high it ends at
    // 78.8, so y becomes 86.8.
    float y = std::max(layout.headerTop + iconSize, layout.dateTop + layout.dateHeight) + gap;

    const size_t images = news != nullptr ? news->GetImages().size() : 0;
    const float pictureWidth = Pick(320.0f, 160.0f), pictureHeight = Pick(180.0f, 90.0f);
    // The first picture takes a column on the left and the text the rest: content of 1076 on a
    // tablet leaves 746 beside a column of 330. Without pictures the text has the full width.
    const float column = images != 0 ? pictureWidth + Pick(10.0f, 7.0f) : 0.0f;
    layout.bodyTop = y;
    layout.bodyLeft = column;
    layout.bodyWidth = _contentWidth - column;
    const char* text = message.GetText();
    if (text != nullptr && message.GetSender() == 0) {
        // Text without a sender goes through the hyper text box's plain form, so that markup that
        // is not displayed does not add to the measured lines.
        const QNOwnedText plain = _QNGUIHyperTextBox::GetPlainText(text, FindFont("1"));
        layout.body = plain ? plain.get() : "";
    } else
        layout.body = text != nullptr ? text : "";
    layout.bodyHeight = layout.body.empty() ? 0.0f : TextHeight(layout.body.c_str(), "1", PickSize(22, 16), layout.bodyWidth);
    // The text and the first picture stand side by side, so the taller one decides.
    y += std::max(layout.bodyHeight, images != 0 ? pictureHeight : 0.0f) + gap;

    if (images > 1) {
        const float thumbWidth = Pick(160.0f, 80.0f), thumbHeight = Pick(90.0f, 45.0f), spacing = Pick(10.0f, 7.0f);
        layout.thumbsTop = y;
        // One spacing is added to the width because the last thumbnail needs none after it. On a
        // tablet with content of 1076 that is 1086 / 170, so 6 in a line.
        layout.thumbsPerLine = std::max(1, static_cast<int>((_contentWidth + spacing) / (thumbWidth + spacing)));
        // Division rounded up, leaving out the first picture. Eight images make 7 thumbnails, and
        // (7 + 6 - 1) / 6 gives 2 lines.
        const auto lines = static_cast<int>((images - 1 + static_cast<size_t>(layout.thumbsPerLine) - 1) /
                                            static_cast<size_t>(layout.thumbsPerLine));
        y += static_cast<float>(lines) * (thumbHeight + spacing);
    }

    if (unit.GetKind() == _QNBaseCommunicationUnit::kSurvey) {
        const auto& survey = static_cast<const _QNSurveyMessage&>(unit);
        layout.answersTop = y;
        layout.answerHeight = Pick(40.0f, 24.0f);
        // The same condition picks the status text in AddSurvey, so a closed survey loses its
        // answers and gains the status in one step.
        if (!Over(survey) && !survey.IsVoted())
            layout.answers = static_cast<int>(survey.GetAnswers().size());
        y += static_cast<float>(layout.answers) * layout.answerHeight;
        layout.statusTop = y;
        layout.statusHeight = TextHeight("0", "2", PickSize(16, 12), _contentWidth);
        y += layout.statusHeight + gap;
        layout.buttonTop = y;
        // Space for the button; the row keeps it in every state, as the button is there for voting
        // and for results.
        y += Pick(32.0f, 23.0f) + gap;
    }
    layout.closingTop = y;
    layout.height = std::ceil(y + Pick(8.0f, 4.0f) + gap);
    return layout;
}

_QNGUITableCell* _QNBulletinBoard::UnitCell(_QNGUITable* table, _QNBaseCommunicationUnit& unit)
{
    const int kind = unit.GetKind();
    auto* news = kind != _QNBaseCommunicationUnit::kText ? static_cast<_QNNewsMessage*>(&unit) : nullptr;
    const auto images = static_cast<int32_t>(news != nullptr ? news->GetImages().size() : 0);
    int32_t reuseId = 0;
    if (kind == _QNBaseCommunicationUnit::kNews)
        reuseId = 10 + images;
    else if (kind == _QNBaseCommunicationUnit::kPresentation)
        reuseId = 100 + images;
    else if (kind == _QNBaseCommunicationUnit::kSurvey) {
        const auto& survey = static_cast<const _QNSurveyMessage&>(unit);
        // The id encodes kind, picture count and, for surveys, whether voting is closed: news with
        // 3 images is 13, and survey 7 with 2 images is 702 while open and 752 after. Ids of
        // different kinds can coincide, such as an open survey 1 and a presentation, both without
        // images, at 100; Reuse empties the cell, so the old contents do not matter.
        reuseId = static_cast<int32_t>(unit.GetId()) * 100 + (Over(survey) || survey.IsVoted() ? 50 : 0) + images;
    }
    const RowLayout layout = Measure(unit);
    _QNGUITableCell* cell = Reuse(table, reuseId);
    cell->SetSize(table->GetUsableWidth(), layout.height);
    auto* content = new _QNGUIComponent();
    content->_enabled = true;
    content->_touchable = true;
    content->_swallowTouches = false;
    content->SetSize(_contentWidth, layout.height);
    content->SetPosition(layout.left, 0.0f);
    cell->AddSubview(content);

    const float iconSize = Pick(48.0f, 24.0f);
    // The kind is checked against the table's size because it comes from the unit, and against
    // null for the kind without an icon.
    if (kind >= 0 && kind < static_cast<int>(std::size(kKindIcons)) && kKindIcons[kind] != nullptr) {
        _QNGUIImage* icon = MakeImage(kKindIcons[kind]);
        icon->SetSize(iconSize, iconSize);
        icon->SetPosition(0.0f, layout.headerTop);
        content->AddSubview(icon);
    }
    const float textLeft = iconSize + Pick(8.0f, 4.0f);
    _QNGUITextBox* header = MakeText("2", PickSize(24, 18), 255, 255, 255, 240);
    header->SetMultiline(true);
    header->SetText(news != nullptr ? news->GetTitle() : LookupText("AppName"));
    header->SetSize(_contentWidth - textLeft, layout.headerHeight);
    header->SetPosition(textLeft, layout.headerTop);
    content->AddSubview(header);
    auto* delimiter = new _QNGUIImage();
    delimiter->SetImage("news_delimiter.png");
    delimiter->SetSize(_contentWidth - textLeft, Pick(2.0f, 1.0f));
    delimiter->SetPosition(textLeft, layout.delimiterTop);
    content->AddSubview(delimiter);
    _QNGUITextBox* date = MakeText("2", PickSize(16, 12), 252, 230, 163, 255);
    const QNOwnedText when = FormatDateTime(unit.GetTime(), true);
    date->SetText(when ? when.get() : "");
    date->SetSize(_contentWidth - textLeft, layout.dateHeight);
    date->SetPosition(textLeft, layout.dateTop);
    content->AddSubview(date);

    auto& message = static_cast<_QNCommunicationMessage&>(unit);
    if (message.GetText() != nullptr) {
        auto* body = new _QNGUIHyperTextBox();
        body->SetFont("1", PickSize(22, 16));
        body->SetColor(255, 255, 255, 200);
        body->SetLinkColor(87, 193, 79, 255);
        body->SetMultiline(true);
        // At least 1 high, since an empty but non-null text is measured as 0.
        body->SetSize(layout.bodyWidth, std::max(1.0f, layout.bodyHeight));
        body->SetText(message.GetText());
        body->SetPosition(layout.bodyLeft, layout.bodyTop);
        content->AddSubview(body);
    }
    for (int32_t i = 0; i < images; ++i) {
        auto* picture = new _QNHttpImage();
        const bool first = i == 0;
        const float spacing = Pick(10.0f, 7.0f);
        const float width = first ? Pick(320.0f, 160.0f) : Pick(160.0f, 80.0f);
        const float height = first ? Pick(180.0f, 90.0f) : Pick(90.0f, 45.0f);
        picture->SetSize(width, height);
        if (first)
            picture->SetPosition(0.0f, layout.bodyTop);
        else {
            const int slot = i - 1;
            picture->SetPosition(static_cast<float>(slot % layout.thumbsPerLine) * (width + spacing),
                                 layout.thumbsTop + static_cast<float>(slot / layout.thumbsPerLine) * (height + spacing));
        }
        content->AddSubview(picture);
        // Names from the service reach addresses only when they cannot leave the asset folder.
        if (_QNPhoto::IsSafeServerName(news->GetImages()[static_cast<size_t>(i)].c_str()))
            picture->SetUrl(news->GetImageUrl(i, true).c_str(), news->GetImageUrl(i, false).c_str());
    }
    if (kind == _QNBaseCommunicationUnit::kSurvey)
        AddSurvey(content, static_cast<_QNSurveyMessage&>(unit), layout);

    auto* closing = new _QNGUIImage();
    closing->SetImage("deco_delimeter.png");
    closing->SetSize(_contentWidth, Pick(8.0f, 4.0f));
    closing->SetPosition(0.0f, layout.closingTop);
    content->AddSubview(closing);
    return cell;
}

// Builds the lower part of a survey row in one of three forms: answers, countdown and a vote
// button while open; the same with a results button when signed out; or a status line and the
// results button once voted or over.
void _QNBulletinBoard::AddSurvey(_QNGUIComponent* content, _QNSurveyMessage& survey, const RowLayout& layout)
{
    const bool over = Over(survey);
    const bool result = ShowsResult(survey);
    bool ticked = false;
    if (layout.answers > 0) {
        auto* answers = new _QNGUIComponent();
        answers->_enabled = true;
        answers->_touchable = true;
        answers->_swallowTouches = false;
        answers->_tag = kAnswersTag;
        answers->SetSize(_contentWidth, layout.answerHeight * static_cast<float>(layout.answers));
        answers->SetPosition(0.0f, layout.answersTop);
        content->AddSubview(answers);
        for (int i = 0; i < layout.answers; ++i) {
            auto* box = new _QNCheckBox();
            // The tag is the answer's index, which OnVote sends as the vote.
            box->_tag = i;
            _QNGUITextBox* label = MakeText("1", PickSize(22, 16), 255, 255, 255, 200);
            label->SetText(survey.GetAnswers()[static_cast<size_t>(i)].c_str());
            label->FitToWidth(_contentWidth - layout.answerHeight * 2.0f);
            box->SetLabel(label, false);
            box->FitToLabel();
            const bool earlier = survey.GetAnswer() == i;
            // Set before the callbacks are attached, so restoring an earlier answer does not run
            // OnAnswerChanged.
            box->SetChecked(earlier);
            ticked = ticked || earlier;
            box->SetCallbacks(new _QNDefaultCallback<_QNBulletinBoard>(this, &_QNBulletinBoard::OnAnswerChanged),
                              new _QNDefaultCheckCallback<_QNBulletinBoard>(this, &_QNBulletinBoard::OnAnswerVeto));
            box->SetPosition(0.0f, layout.answerHeight * static_cast<float>(i) +
                                       std::floor((layout.answerHeight - box->GetHeight()) / 2.0f));
            answers->AddSubview(box);
        }
    }

    if (survey.IsVoted() || over) {
        _QNGUITextBox* status = MakeText("2", PickSize(16, 12), 252, 230, 163, 255);
        // The end wins over the vote: a voted survey says so just while it is still running, and
        // afterwards reads as over.
        status->SetText(LookupText(survey.IsVoted() && !over ? "YourVoteAccepted" : "SurveyIsOver"));
        status->SetSize(_contentWidth, layout.statusHeight);
        status->SetPosition(0.0f, layout.statusTop);
        content->AddSubview(status);
    } else {
        auto* countdown = new _QNTimerBox();
        countdown->SetFont("2", PickSize(16, 12));
        countdown->SetColor(252, 230, 163, 255);
        countdown->SetSize(_contentWidth, layout.statusHeight);
        countdown->SetPosition(0.0f, layout.statusTop);
        countdown->SetFinishCallback(new _QNDefaultCallback<_QNBulletinBoard>(this, &_QNBulletinBoard::OnSurveyOver));
        // A service's time far ahead must not overflow the countdown's whole seconds.
        const int64_t left = std::min<int64_t>(SecondsUntil(survey.GetTime() + survey.GetDuration()), kMaxCountdown);
        countdown->StartCountdown(static_cast<float>(left), 2, LookupText("EstimatedSurveyTime"));
        content->AddSubview(countdown);
    }

    auto* button = new _QNGreenButton(kGreenStandard);
    // Both button handlers get nothing but the button, so the survey's id travels in its tag.
    button->_tag = static_cast<int>(survey.GetId());
    button->SetText(LookupText(result ? "ShowResult" : "Vote"), 1, 1);
    // White on the lighter green reads only with a dark rim.
    button->GetCaptionLayer()->SetOutline(true);
    button->GetCaptionLayer()->SetOutlineColor(0, 0, 0, 150);
    if (result)
        button->SetTouchUpInsideCallback(
            new _QNDefaultTouchCallback<_QNBulletinBoard>(this, &_QNBulletinBoard::RequestSurveyResults));
    else {
        button->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNBulletinBoard>(this, &_QNBulletinBoard::OnVote));
        // Voting needs a ticked answer. OnAnswerChanged enables the button when the first one is
        // ticked.
        button->SetEnabled(ticked);
    }
    button->SetPosition(0.0f, layout.buttonTop);
    content->AddSubview(button);
}

namespace
{
// The survey row's vote button and answers, from one of its answers.
_QNGreenButton* VoteButtonOf(_QNGUIComponent* answers)
{
    // Goes up to the row's content and takes the first green button there; a survey row has a
    // single one, so no tag is needed.
    _QNGUIComponent* content = answers != nullptr ? answers->GetParent() : nullptr;
    for (int i = 0; content != nullptr && i < content->GetSubviewCount(); ++i)
        if (auto* button = dynamic_cast<_QNGreenButton*>(content->GetSubview(i)))
            return button;
    return nullptr;
}
_QNGUIComponent* AnswersOf(_QNGUIComponent* button)
{
    _QNGUIComponent* content = button != nullptr ? button->GetParent() : nullptr;
    for (int i = 0; content != nullptr && i < content->GetSubviewCount(); ++i)
        if (content->GetSubview(i)->_tag == kAnswersTag && dynamic_cast<_QNCheckBox*>(content->GetSubview(i)) == nullptr)
            return content->GetSubview(i);
    return nullptr;
}
} // namespace

bool _QNBulletinBoard::OnAnswerVeto(_QNCheckBox* box)
{
    // A ticked answer stays ticked.
    return !box->IsChecked();
}

void _QNBulletinBoard::OnAnswerChanged(void* argument)
{
    auto* box = static_cast<_QNCheckBox*>(argument);
    _QNGUIComponent* answers = box->GetParent();
    // Clearing the other boxes below may report back here. Those calls stop at this test, as their
    // box is no longer ticked.
    if (answers == nullptr || !box->IsChecked())
        return;
    for (int i = 0; i < answers->GetSubviewCount(); ++i)
        if (auto* other = dynamic_cast<_QNCheckBox*>(answers->GetSubview(i)); other != nullptr && other != box)
            other->SetChecked(false);
    if (_QNGreenButton* vote = VoteButtonOf(answers))
        vote->SetEnabled(true);
}

bool _QNBulletinBoard::OnVote(_QNGUIComponent* button)
{
    const int32_t id = button->_tag;
    // Stays -1 when no box is ticked, and the tap then ends without a vote.
    int32_t answer = -1;
    if (_QNGUIComponent* answers = AnswersOf(button))
        for (int i = 0; i < answers->GetSubviewCount(); ++i)
            if (auto* box = dynamic_cast<_QNCheckBox*>(answers->GetSubview(i)); box != nullptr && box->IsChecked())
                answer = box->_tag;
    if (answer < 0)
        return true;
    if (g_QNCommunicationManager != nullptr)
        g_QNCommunicationManager->VoteSurvey(id, answer);
    // Marks the vote at once, without waiting for an answer from the service. The units belong to
    // the channel, so the mark outlasts the rebuild and the new row shows the status and the
    // results button.
    for (_QNBaseCommunicationUnit* unit : _shownUnits)
        if (unit->GetId() == id && unit->GetKind() == _QNBaseCommunicationUnit::kSurvey) {
            static_cast<_QNSurveyMessage*>(unit)->SetVoted(true);
            static_cast<_QNSurveyMessage*>(unit)->SetAnswer(answer);
        }
    // The row that holds this button is rebuilt: after the tap has been handled.
    Later(id);
    return true;
}

// Puts a rebuild off until the present callback has returned, because rebuilding removes the
// control that made the call. One rebuild waits at a time: a later call replaces the earlier one
// together with its survey. Zero means no scrolling afterwards.
void _QNBulletinBoard::Later(int32_t surveyId)
{
    _pendingSurvey = surveyId;
    _pendingTimer.Cancel();
    if (g_QNTimerManager != nullptr)
        _pendingTimer = g_QNTimerManager->Schedule(
            new _QNDefaultCallback<_QNBulletinBoard>(this, &_QNBulletinBoard::OnPendingTimer), nullptr, false, 0.001f);
}

void _QNBulletinBoard::OnPendingTimer(void*)
{
    // This timer has just fired, so its handle is dropped and a later Cancel has nothing old to
    // act on.
    _pendingTimer.Reset();
    RebuildList();
    if (_pendingSurvey != 0)
        ScrollToSurvey(_pendingSurvey);
}

// Adds up the heights of the rows above the survey; section headers are 0 high and add nothing.
// With 550 above it, content of 1200 and a table of 700, the offset is held at 500, the end of the
// list. A survey that is no longer listed also leads to the end or close to it.
void _QNBulletinBoard::ScrollToSurvey(int32_t surveyId)
{
    float offset = 0.0f;
    for (const _QNBaseCommunicationUnit* unit : _shownUnits) {
        if (unit->GetId() == surveyId && unit->GetKind() == _QNBaseCommunicationUnit::kSurvey)
            break;
        offset += static_cast<float>(RowHeight(*unit));
    }
    const float most = std::max(0.0f, _table->GetContentHeight() - _table->GetHeight());
    _table->SetContentOffset(0.0f, std::clamp(offset, 0.0f, most));
}

void _QNBulletinBoard::OnSurveyOver(void*)
{
    // The countdown that ended is in the table: reloaded after its tick.
    Later(0);
}

// ---------------------------------------------------------------------------------------------
// Results

bool _QNBulletinBoard::RequestSurveyResults(_QNGUIComponent* button)
{
    const std::optional<std::string> url = _QNCommunicationManager::SurveyResultsUrl(button->_tag);
    // Without an address or an HTTP manager the tap does nothing, and the overlay is not raised.
    if (!url || g_QNHTTPManager == nullptr)
        return true;
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->ShowBusyOverlay(nullptr, nullptr, kBusySeconds);
    // Each request replaces the one before, so a late answer to an earlier tap cannot open its
    // popover over the newer one.
    if (_resultsQuery != 0)
        g_QNHTTPManager->Cancel(_resultsQuery, false);
    _resultsQuery = g_QNHTTPManager->Get(
        url->c_str(), new _QNDefaultHTTPQueryCallback<_QNBulletinBoard>(this, &_QNBulletinBoard::OnResults), true, 0);
    return true;
}

// Any status but progress ends the query, so its id and the busy overlay are cleared before the
// outcome is examined. Failure and timeout show a toast, while other endings short of kDone return
// quietly.
void _QNBulletinBoard::OnResults(_QNHTTPQuery* query, int status)
{
    if (status == _QNHTTPQuery::kProgress)
        return;
    _resultsQuery = 0;
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->HideBusyOverlay();
    if (status == _QNHTTPQuery::kFailed || status == _QNHTTPQuery::kTimedOut) {
        ShowErrorToast();
        return;
    }
    if (status != _QNHTTPQuery::kDone)
        return;
    const std::optional<_QNCommunicationManager::SurveyResults> results = _QNCommunicationManager::ReadSurveyResults(query);
    _QNCommunicationChannel* news = ChannelOf(kTabNews);
    if (!results || news == nullptr)
        return;
    // Looked up again by id, because the news may have been cleared or reloaded while the query
    // ran. The kind is checked before the cast, as the id comes from the reply.
    _QNBaseCommunicationUnit* unit = news->FindUnit(results->surveyId);
    if (unit == nullptr || unit->GetKind() != _QNBaseCommunicationUnit::kSurvey)
        return;
    auto* survey = static_cast<_QNSurveyMessage*>(unit);
    // A negative vote means the reply names no answer, and the survey's own state is left alone.
    if (results->vote >= 0) {
        survey->SetVoted(true);
        survey->SetAnswer(results->vote);
    }
    // Counts are matched to answers by position, so a different number of them cannot be shown
    // sensibly and no popover opens.
    if (results->counts.size() != survey->GetAnswers().size())
        return;
    ShowResults(*survey, results->counts);
}

void _QNBulletinBoard::ShowResults(const _QNSurveyMessage& survey, const std::vector<int64_t>& counts)
{
    if (g_QNGUIManager == nullptr)
        return;
    _QNPopoverDescription description;
    description.kind = _QNPopoverDescription::kRect;
    description.anchor = this;
    g_QNGUIManager->ShowPopover(MakeResults(survey, counts), description);
}

_QNGUIComponent* _QNBulletinBoard::MakeResults(const _QNSurveyMessage& survey, const std::vector<int64_t>& counts)
{
    const float width = Pick(498.0f, 332.0f);
    const float pad = Pick(16.0f, 10.0f);
    const float rowHeight = Pick(64.0f, 40.0f);
    const float trackHeight = Pick(14.0f, 8.0f);
    const float tickWidth = Pick(30.0f, 20.0f);
    const float numbers = Pick(150.0f, 100.0f);
    // Two scales are used: the sum for the percentages and the largest count for the bar lengths.
    // Both stay at 0 when there are no votes, and the divisions below test for that.
    int64_t total = 0, top = 0;
    for (int64_t count : counts) {
        total += count;
        top = std::max(top, count);
    }

    auto* list = new _QNGUIComponent();
    // Two pads, one row per count and the footer: three answers on a tablet give 32 + 192 + 36 =
    // 260.
    list->SetSize(width, pad * 2.0f + rowHeight * static_cast<float>(counts.size()) + Pick(36.0f, 24.0f));
    float y = pad;
    // What remains between the tick column and the numbers: 498 - 32 - 30 - 150 = 286 on a tablet,
    // 192 on a phone.
    const float trackWidth = width - pad * 2.0f - tickWidth - numbers;
    for (size_t i = 0; i < counts.size() && i < survey.GetAnswers().size(); ++i) {
        auto* row = new _QNGUIComponent();
        row->SetSize(width - pad * 2.0f, rowHeight);
        row->SetPosition(pad, y);
        list->AddSubview(row);
        if (survey.IsVoted() && survey.GetAnswer() == static_cast<int32_t>(i)) {
            _QNGUIImage* tick = MakeImage("button_checkbox_marker.png");
            tick->SetSize(tickWidth * 0.8f, tickWidth * 0.8f);
            tick->SetPosition(0.0f, std::floor((rowHeight - tickWidth * 0.8f) / 2.0f));
            row->AddSubview(tick);
        }
        _QNGUITextBox* answer = MakeText("1", PickSize(18, 12), 7, 47, 7, 255);
        answer->SetText(survey.GetAnswers()[i].c_str());
        answer->SetSize(trackWidth, rowHeight - trackHeight - 4.0f);
        answer->SetVerticalAlignment(1);
        answer->_autoShrink = true;
        answer->SetPosition(tickWidth, 0.0f);
        row->AddSubview(answer);
        auto* track = new _QNGUIComponent();
        track->SetBackgroundColor(17, 110, 17, 30);
        track->SetSize(trackWidth, trackHeight);
        track->SetPosition(tickWidth, rowHeight - trackHeight - 4.0f);
        row->AddSubview(track);
        auto* bar = new _QNGUIComponent();
        bar->SetBackgroundColor(17, 110, 17, 90);
        // The leading answer fills its track and the others are drawn relative to it. Counts of
        // 30, 15 and 5 give bars of 286, 143 and 48 on a tablet, while the percentages read 60.0,
        // 30.0 and 10.0.
        const float share = top > 0 ? static_cast<float>(counts[i]) / static_cast<float>(top) : 0.0f;
        bar->SetSize(std::round(trackWidth * share), trackHeight);
        track->AddSubview(bar);
        _QNGUITextBox* count = MakeText("1", PickSize(18, 12), 7, 47, 7, 255);
        count->SetText(std::to_string(counts[i]).c_str());
        count->SetHorizontalAlignment(2);
        count->SetVerticalAlignment(1);
        count->SetSize(numbers * 0.4f, rowHeight);
        count->SetPosition(tickWidth + trackWidth, 0.0f);
        row->AddSubview(count);
        char percent[32];
        const double part = total > 0 ? static_cast<double>(counts[i]) / static_cast<double>(total) * 100.0 : 0.0;
        std::snprintf(percent, sizeof percent, "%.1f%%", part);
        _QNGUITextBox* shareText = MakeText("1", PickSize(18, 12), 7, 47, 7, 255);
        shareText->SetText(percent);
        shareText->SetHorizontalAlignment(2);
        shareText->SetVerticalAlignment(1);
        shareText->SetSize(numbers * 0.6f, rowHeight);
        shareText->SetPosition(tickWidth + trackWidth + numbers * 0.4f, 0.0f);
        row->AddSubview(shareText);
        y += rowHeight;
    }
    _QNGUITextBox* footer = MakeText("2", PickSize(18, 12), 7, 47, 7, 255);
    // The sum is kept in 64 bits but the format takes an int, so it is capped at INT32_MAX. If the
    // text cannot be filled, it is shown as it stands.
    const std::optional<std::string> filled =
        _QNCheckedFormat::Fill(LookupText("SurveyVotedCount"), {static_cast<int>(std::min<int64_t>(total, INT32_MAX))});
    footer->SetText(filled ? filled->c_str() : LookupText("SurveyVotedCount"));
    footer->SetHorizontalAlignment(1);
    footer->SetVerticalAlignment(1);
    footer->SetSize(width, Pick(36.0f, 24.0f));
    footer->SetPosition(0.0f, y);
    list->AddSubview(footer);
    return list;
}
