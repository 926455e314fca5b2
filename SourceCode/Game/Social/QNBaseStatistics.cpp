/*
 * Runs the shared part of a statistics window: a paper with one table, two tab buttons, an info
 * text and a Preview button. BuildUI creates the views and leaves the table hidden until ShowTab
 * sets the tab, the title and the content. The table pulls its data through the Table callbacks,
 * which forward to virtual methods such as NumberOfRows and RowAt, so a subclass supplies the
 * entries while TakeCell, FillHeader and FillCell turn them into views. Cells are recycled, so
 * they are emptied and filled again for each entry, and a row's view is found by a tag computed
 * from its section and row.
 */
#include "QNBaseStatistics.h"

#include "QNBackButton.h"
#include "QNCallback.h"
#include "QNDevicePair.h"
#include "QNGUI.h"
#include "QNGUIButton.h"
#include "QNGUIImage.h"
#include "QNGUIManager.h"
#include "QNGUIScroll.h"
#include "QNGUIStretchedImage.h"
#include "QNGUITable.h"
#include "QNGUITableCell.h"
#include "QNGUITextBox.h"
#include "QNGame.h"
#include "QNGameServices.h"
#include "QNIntent.h"
#include "QNKeyCode.h"
#include "QNLastMatchSheet.h"
#include "QNMatch.h"
#include "QNMatchStatistics.h"
#include "QNQuestionMark.h"
#include "QNStatisticsStore.h"
#include "QNStatisticsText.h"
#include "QNTableCallback.h"
#include "QNTouchCallback.h"

#include <algorithm>
#include <cmath>

namespace {

using Text = _QNStatisticsText;

constexpr float kFade = 0.15f;
// Header tags are 1000 + section and the first row tag is 10001, so a lookup by row tag does not
// meet a header while section numbers stay small.
constexpr int kHeaderTag = 1000;
// Rows are tagged by position: section * kSectionStride + row + 1.
constexpr int kSectionStride = 1000;
// Reuse ids of the table's cells.
constexpr std::int32_t kHeaderCell = 0;
constexpr std::int32_t kRowCell = 1;
constexpr std::uint64_t kIntentReplayForMenu = kIntentReplay | kIntentForMenu;
// Lies inside the range 0 to 3 that OnPreviewTap checks, so it needs a test of its own there.
constexpr int kArchiveNearby = 2;

}  // namespace

// Section 2, row 3 gives 10000 + 2000 + 3 + 1 = 12004. Tags are unique only while a section has at
// most 1000 rows: row 1000 of section 0 would give 11001, which is also row 0 of section 1.
int _QNBaseStatistics::RowTag(int section, int row)
{
    return 10000 + section * kSectionStride + row + 1;
}

// Returns a new box that no parent holds yet: the caller adds it to a view or deletes it, as the
// two measuring uses in this class do. The fraction of the size is dropped.
_QNGUITextBox* _QNBaseStatistics::MakeText(const char* font, float size, int alignment)
{
    auto* text = new _QNGUITextBox();
    text->SetFont(font, static_cast<int>(size));
    text->SetHorizontalAlignment(alignment);
    text->SetVerticalAlignment(1);
    text->SetColor(kStatisticsBrown[0], kStatisticsBrown[1], kStatisticsBrown[2], kStatisticsBrown[3]);
    return text;
}

// Creates no views. Until BuildUI has run the view pointers are null, and methods such as ShowTab
// use them without a check.
_QNBaseStatistics::_QNBaseStatistics(int tab) : _tab(tab)
{
    _style = kInfoBoard;
    _openingSound = "mech_movement";
}

_QNBaseStatistics::~_QNBaseStatistics() = default;

void _QNBaseStatistics::BuildUI()
{
    // Goes first, because _backButton and _closeButton are dereferenced right after it without a
    // check.
    _QNBaseScrollWindow::BuildUI();
    // The paper's own exit stays hidden: the quit button and the close key click it.
    _backButton->_visible = false;
    _closeButton->_touchable = false;
    _embedded = true;

    _quitButton = new _QNBackButton();
    _quitButton->SetTouchUpInsideCallback(
        new _QNDefaultTouchCallback<_QNBaseStatistics>(this, &_QNBaseStatistics::OnQuitTap));
    AddSubview(_quitButton);

    _table = new _QNGUITable();
    _table->SetDataSource(new _QNDefaultTableCallback<_QNBaseStatistics>(
        this, &_QNBaseStatistics::TableSections, &_QNBaseStatistics::TableHeaderHeight, &_QNBaseStatistics::TableHeader,
        &_QNBaseStatistics::TableRows, &_QNBaseStatistics::TableRowHeight, &_QNBaseStatistics::TableCell));
    _table->SetPosition(TabletOrPhone(131.0f, 66.0f), TabletOrPhone(204.0f, 102.0f));
    _table->SetSize(TabletOrPhone(536.0f, 268.0f), TabletOrPhone(379.0f, 190.0f));
    _table->SetScrollbarStyle(0);
    _table->ShowScrollbar(true);
    // ShowTab makes it visible, so the window can be open before a tab is ready to be shown.
    _table->_visible = false;
    AddContent(_table);

    // The tap handlers passed in are virtual methods, so a call through the member pointer reaches
    // a subclass's override.
    auto pictureButton = [this](const char* stem, float w, float h, float x, float y,
                                bool (_QNBaseStatistics::*tap)(_QNGUIComponent*)) {
        _QNGUIButton* button = AddPictureButton(stem, w, h, x, y);
        button->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNBaseStatistics>(this, tap));
        return button;
    };
    _lastMatchButton = pictureButton("last_match_button", TabletOrPhone(110.0f, 55.0f), TabletOrPhone(116.0f, 58.0f),
                                     TabletOrPhone(679.0f, 340.0f), TabletOrPhone(450.0f, 225.0f),
                                     &_QNBaseStatistics::OnLastMatchButton);
    _statisticsButton = pictureButton("statistics_button", TabletOrPhone(116.0f, 58.0f), TabletOrPhone(126.0f, 63.0f),
                                      0.0f, TabletOrPhone(224.0f, 112.0f), &_QNBaseStatistics::OnStatisticsButton);

    _infoText = MakeText("1", TabletOrPhone(18.0f, 16.0f), 1);
    _infoText->SetMultiline(true);
    _infoText->SetSize(_table->GetWidth(), TabletOrPhone(36.0f, 32.0f));
    // Centres the text on the table's height. With the first size of each pair this is 204 +
    // trunc((379 - 36) / 2) = 204 + 171 = 375; trunc keeps the offset a whole number.
    _infoText->SetPosition(_table->GetX(), _table->GetY() + std::trunc((_table->GetHeight() - _infoText->GetHeight()) / 2.0f));
    _infoText->SetText(Text::Text("Loading").c_str());
    _infoText->_visible = false;
    AddContent(_infoText);

    _previewButton = new _QNGUIButton();
    _previewButton->SetTapThrottle(true);
    const float eye = TabletOrPhone(22.0f, 19.0f);
    const float gap = 5.0f;
    const float captionSize = TabletOrPhone(22.0f, 15.0f);
    _QNButtonStateDescription caption;
    caption.kind = _QNButtonStateDescription::kCaption;
    caption.SetName("1", 0);
    caption.fontSizes[0] = static_cast<int>(captionSize);
    caption.SetColor(0, kStatisticsBrown[0], kStatisticsBrown[1], kStatisticsBrown[2], kStatisticsBrown[3]);
    caption.SetColor(1, kStatisticsBrown[0], kStatisticsBrown[1], kStatisticsBrown[2], 160);
    // The left margin keeps the caption clear of the eye picture, which is a separate subview at
    // the button's left edge.
    caption.SetMargins(eye + gap, 0, 0, 0);
    _previewButton->AddCaptionState(caption);
    const std::string previewText = Text::Text("Preview");
    _previewButton->SetText(previewText.c_str(), 0, 1);
    // A throwaway box measures the caption in the same font and size as the button. The limit of
    // 9999 keeps the text on one line, and as the box is not added to a view it is deleted here.
    _QNGUITextBox* measure = MakeText("1", captionSize, 0);
    measure->SetText(previewText.c_str());
    const auto [textWidth, textHeight] = measure->FitToWidth(9999.0f);
    delete measure;
    // With an eye of 22, a gap of 5 and a text 70 wide the button is 97 wide. The taller of eye
    // and text sets the height.
    _previewButton->SetSize(eye + gap + textWidth, std::max(eye, textHeight));
    auto* eyeImage = new _QNGUIImage();
    eyeImage->SetImage("icon_eye.png");
    eyeImage->SetSize(eye, eye);
    eyeImage->SetPosition(0, std::trunc((_previewButton->GetHeight() - eye) / 2.0f));
    _previewButton->AddSubview(eyeImage);
    _previewButton->SetAlignment(kLayoutRight | kLayoutBottom, TabletOrPhone(116.0f, 58.0f), TabletOrPhone(56.0f, 26.0f));
    _previewButton->_visible = false;
    _previewButton->SetTouchUpInsideCallback(
        new _QNDefaultTouchCallback<_QNBaseStatistics>(this, &_QNBaseStatistics::OnPreviewTap));
    AddContent(_previewButton);
}

// Sets only the look and the place; the caller attaches the tap handler, as pictureButton in
// BuildUI does.
_QNGUIButton* _QNBaseStatistics::AddPictureButton(const char* stem, float width, float height, float x, float y)
{
    auto* button = new _QNGUIButton();
    _QNButtonStateDescription look;
    look.SetName(Text::Picture(stem).c_str(), 0);
    look.width = width;
    look.height = height;
    look.colorMode = _QNButtonStateDescription::kStateBrightness;
    button->AddImageState(look);
    button->SetSize(width, height);
    button->SetPosition(x, y);
    button->SetTapThrottle(true);
    AddContent(button);
    return button;
}

void _QNBaseStatistics::Show()
{
    _QNBaseScrollWindow::Show();
    // The quit button was added to the window itself and not through AddContent, and it gets its
    // own fade here.
    _quitButton->FadeIn(nullptr, true, kFade);
}

bool _QNBaseStatistics::OnQuitTap(_QNGUIComponent*)
{
    OnCloseButton();
    return true;
}

bool _QNBaseStatistics::OnKeyPress(int keyCode)
{
    if (keyCode != kKeyClose)
        return false;
    OnCloseButton();
    return true;
}

void _QNBaseStatistics::OnWillClose()
{
    // Only the manager's part depends on the manager; the pending callback below runs without one
    // too.
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->CloseStatistics();
    // What the screen behind left to run once the window goes.
    RunAwaitingMatchCallback();
}

void _QNBaseStatistics::ShowTab(int tab, bool preview)
{
    // Set before the rest because SetTitle reads it, and so that row methods which look at the tab
    // already see the new one during ReloadTable.
    _tab = tab;
    SetTitle();
    _table->_visible = true;
    // A table that was faded before would otherwise become visible with its old alpha.
    _table->SetAlpha(255);
    ReloadTable();
    HideBusy();
    _previewButton->_visible = preview;
}

void _QNBaseStatistics::ShowMainTab()
{
    ShowTab(kMainTab, false);
}

void _QNBaseStatistics::ShowLastMatchTab()
{
    ShowTab(kLastMatchTab, true);
}

bool _QNBaseStatistics::OnLastMatchButton(_QNGUIComponent*)
{
    GameServices().PlaySound("button_sound");
    // Tapping the tab that is already open plays the sound but does not reload, so the table keeps
    // its scroll position.
    if (_tab != kLastMatchTab)
        ShowLastMatchTab();
    return true;
}

bool _QNBaseStatistics::OnStatisticsButton(_QNGUIComponent*)
{
    GameServices().PlaySound("button_sound");
    if (_tab != kMainTab)
        ShowMainTab();
    return true;
}

void _QNBaseStatistics::SetTitle()
{
    // A tab number other than these two leaves the present title as it is; a subclass with more
    // tabs has to override this.
    if (_tab == kMainTab)
        _QNBaseScrollWindow::SetTitle(Text::Text("InternetStats").c_str());
    else if (_tab == kLastMatchTab)
        _QNBaseScrollWindow::SetTitle(Text::Text("LastMatch").c_str());
}

void _QNBaseStatistics::ShowInfo(const char* key)
{
    // Only fills and shows the text. The table's visibility is not changed here, so the caller
    // hides the table where the text is to stand alone, and ShowTab does not hide the text again.
    _infoText->SetText(Text::Text(key).c_str());
    _infoText->_visible = true;
}

bool _QNBaseStatistics::OnPreviewTap(_QNGUIComponent*)
{
    // The button's tag carries the archive number and is not set in this class. After the range
    // check there are three outcomes: without a match the replay opens at once; from a replay, a
    // view-only or a finished match the game goes to the menu and an intent carries the request
    // there; a match still in play is refused.
    const int archive = _previewButton->_tag;
    // Only the computer, one-device and online matches are archived.
    if (archive < 0 || archive > 3 || archive == kArchiveNearby)
        return true;
    _QNMatch* match = g_QNGame != nullptr ? g_QNGame->GetMatch() : nullptr;
    if (match == nullptr) {
        OpenReplay(archive, "", 0.0f);
        return true;
    }
    if (g_QNGame->IsReplay() || match->_viewOnly || match->_finished) {
        if (g_QNGUIManager != nullptr) {
            g_QNGUIManager->SwitchScreen(kScreenMenu);
            auto* intent = new _QNIntent(kIntentReplayForMenu);
            // The check at the top leaves only 0, 1 and 3, so the cast cannot turn a negative
            // number into a huge one.
            intent->_words[0] = static_cast<std::uint64_t>(archive);
            g_QNGUIManager->PostIntent(intent);
        }
        return true;
    }
    RefuseDuringMatch();
    return true;
}

void _QNBaseStatistics::RefuseDuringMatch()
{
    GameServices().PlaySound("chip_denied");
    if (g_QNGUIManager != nullptr && g_QNGUI != nullptr)
        g_QNGUIManager->ShowToast(Text::Text("UnavailableInGame").c_str(), true, g_QNGUI->GetScreenWidth() / 2.0f,
                                  g_QNGUI->GetScreenHeight() / 2.0f, 5.0f, 255, 255, 255, 255);
}

int _QNBaseStatistics::HeaderHeight(int)
{
    return static_cast<int>(TabletOrPhone(30.0f, 21.0f));
}

std::string _QNBaseStatistics::HeaderTitle(int)
{
    return {};
}

int _QNBaseStatistics::NumberOfRows(int)
{
    return 0;
}

int _QNBaseStatistics::RowHeight(int, int)
{
    // FillCell gives its one-line text boxes the same height of 22, so the two have to change
    // together.
    return 22;
}

_QNStatisticsRow _QNBaseStatistics::RowAt(int, int)
{
    return {};
}

_QNMatchStatistics* _QNBaseStatistics::GetLastMatch() const
{
    // While _storeKind is negative the record from SetLastMatch counts. Once SetLastMatchFromStore
    // has set a kind, that record is ignored, even if the store has nothing to offer; kind 2 gives
    // null. Callers have to check for null and should ask again instead of keeping the pointer.
    if (_storeKind < 0)
        return _lastMatch;
    if (g_QNStatisticsStore == nullptr)
        return nullptr;
    if (_storeKind == 0)
        return g_QNStatisticsStore->GetLastAIMatch();
    if (_storeKind == 1)
        return g_QNStatisticsStore->GetLastHotseatMatch();
    return _storeKind == 3 ? g_QNStatisticsStore->GetLastOnlineMatch() : nullptr;
}

int _QNBaseStatistics::LastMatchRows(int section, bool online)
{
    _QNMatchStatistics* match = GetLastMatch();
    // Without a record each section is simply empty.
    return match != nullptr ? _QNLastMatchSheet::Rows(*match, section, online) : 0;
}

int _QNBaseStatistics::LastMatchRowHeight(int section, int row)
{
    _QNMatchStatistics* match = GetLastMatch();
    // Row 1 of section 4 is the only one whose height depends on its content; it falls back to 22
    // when there is no record or no throws text.
    if (match == nullptr || section != 4 || row != 1)
        return 22;
    const char* throws = match->GetThrowsText();
    if (throws == nullptr)
        return 22;
    // The throws row is as high as its text laid out across the table.
    _QNGUITextBox* text = MakeText("1", TabletOrPhone(18.0f, 16.0f), 0);
    text->SetMultiline(true);
    text->SetText(throws);
    // Font, size and width have to match the label FillCell makes for this row, here 536 - 20 =
    // 516 in the larger layout. Otherwise the text would wrap differently and be cut off or leave
    // a gap.
    const float height = text->FitToWidth(_table->GetWidth() - TabletOrPhone(20.0f, 10.0f)).second;
    delete text;
    // Rounded up so that the last line is not clipped: 61.2 becomes 62.
    return static_cast<int>(std::ceil(height));
}

void _QNBaseStatistics::FillHeader(_QNGUIComponent* cell, int section)
{
    auto* frame = new _QNGUIStretchedImage();
    _QNStretchedImageDescription look;
    look.SetImage("frame_white.png");
    look.leftWidth = look.rightWidth = look.topHeight = look.bottomHeight = 8.0f;
    look.middleWidth = look.middleHeight = 8.0f;
    frame->Apply(look);
    frame->SetSize(_table->GetWidth(), cell->GetHeight());
    cell->_tag = kHeaderTag + section;
    cell->AddSubview(frame);
    _QNGUITextBox* title = MakeText("2", TabletOrPhone(18.0f, 16.0f), 0);
    title->SetText(HeaderTitle(section).c_str());
    // In the larger layout the title is 516 wide and starts at 10, which leaves 10 free on both
    // sides of the 536 wide table.
    title->SetSize(_table->GetWidth() - TabletOrPhone(20.0f, 10.0f), cell->GetHeight());
    title->SetPosition(TabletOrPhone(10.0f, 5.0f), 0);
    cell->AddSubview(title);
}

void _QNBaseStatistics::FillCell(_QNGUIComponent* cell, int section, int row, float height)
{
    const _QNStatisticsRow data = RowAt(section, row);
    cell->_tag = RowTag(section, row);
    // Needs no else branch, because TakeCell has already cleared the background of a recycled
    // cell.
    if (data.tinted)
        cell->SetBackgroundColor(255, 244, 180, 76);
    const float inset = TabletOrPhone(10.0f, 5.0f);
    const float width = _table->GetWidth() - TabletOrPhone(20.0f, 10.0f);
    const float fontSize = TabletOrPhone(18.0f, 16.0f);
    _QNGUITextBox* label = MakeText("1", fontSize, 0);
    label->_tag = kLabelTag;
    label->SetPosition(inset, 0);
    // A throws label may take several lines, so it gets the full height from the row and is not
    // centred vertically.
    if (data.kind == _QNStatisticsRow::kThrows) {
        label->SetMultiline(true);
        label->SetVerticalAlignment(0);
        label->SetSize(width, height);
    } else {
        label->SetSize(width, 22.0f);
    }
    label->SetText(data.label.c_str());
    cell->AddSubview(label);
    // Value and label are laid over the same full width, one from the right and one from the left,
    // which is why KeepApart has to run at the end.
    _QNGUITextBox* value = MakeText("2", fontSize, 2);
    value->_tag = kValueTag;
    value->SetSize(width, 22.0f);
    value->SetPosition(inset, 0);
    value->SetText(data.value.c_str());
    cell->AddSubview(value);
    _QNQuestionMark* help = nullptr;
    if (data.kind == _QNStatisticsRow::kSeed) {
        help = new _QNQuestionMark(1);
        help->SetHelpText(data.help.c_str());
        help->_maxTextWidth = 340.0f;
        const float labelWidth = label->FitToWidth(width).first;
        // Gives the label its full width back, whatever FitToWidth did to the box while measuring.
        label->SetSize(width, 22.0f);
        help->SetPosition(inset + labelWidth + TabletOrPhone(6.0f, 3.0f), std::trunc((22.0f - help->GetHeight()) / 2.0f));
        cell->AddSubview(help);
    }
    // The label's end is measured from its own left edge, so the inset is taken off: a question
    // mark at 96, 16 wide, with an inset of 10 ends at 102. A throws row is left out because its
    // label may fill the whole row.
    if (data.kind != _QNStatisticsRow::kThrows)
        KeepApart(label, value, help != nullptr ? help->GetX() + help->GetWidth() - inset : 0.0f, width);
}

void _QNBaseStatistics::KeepApart(_QNGUITextBox* label, _QNGUITextBox* value, float labelEnd, float width)
{
    const float gap = TabletOrPhone(10.0f, 6.0f);
    // Measures a text on one line at its full font size, so the result is the width it wants and
    // not the width of its box.
    const auto natural = [](const _QNGUITextBox* box) {
        _QNTextMetrics metrics;
        _QNGUITextBox::MeasureText(metrics, box->GetText(), box->GetFont(), box->GetFontSize(), kLineBreakWord, false,
                                   9999.0f, 9999.0f, 0.0f, 0.0f);
        return metrics.width;
    };
    // labelEnd is 0 when no question mark follows, and then the text alone counts.
    const float labelWidth = std::max(labelEnd, natural(label));
    if (labelWidth + gap + natural(value) <= width)
        return;
    // A long value shrinks into the room right of its label, but keeps at least two fifths of the
    // row; a label longer than the rest shrinks too.
    const float valueRoom = std::trunc(std::max(width - labelWidth - gap, width * 0.4f));
    const float minimum = TabletOrPhone(11.0f, 9.0f);
    value->SetSize(valueRoom, value->GetHeight());
    // Moves right by the width it lost, so the right edge stays put. With a width of 516, a gap of
    // 10, a label of 200 and a value of 350, the room is 306 and the box moves by 210.
    value->SetPosition(value->GetX() + width - valueRoom, value->GetY());
    value->_autoShrink = true;
    value->_minFontSize = static_cast<int>(minimum);
    // True only when the two-fifths minimum won. A label of 350 in 516 would leave 156, so the
    // value gets trunc(206.4) = 206 and the label is cut to 516 - 206 - 10 = 300.
    if (labelWidth + gap + valueRoom > width) {
        label->SetSize(width - valueRoom - gap, label->GetHeight());
        label->_autoShrink = true;
        label->_minFontSize = static_cast<int>(minimum);
    }
}

void _QNBaseStatistics::ReloadTable()
{
    // Reset before the reload so that a shorter list is not laid out at an old offset beyond its
    // end.
    _table->SetContentOffset(0.0f, 0.0f);
    _table->ReloadData();
    _table->ScrollToTop();
}

std::int32_t _QNBaseStatistics::TableSections(_QNGUITable*)
{
    return NumberOfSections();
}

std::int32_t _QNBaseStatistics::TableHeaderHeight(_QNGUITable*, std::int32_t section)
{
    return HeaderHeight(section);
}

std::int32_t _QNBaseStatistics::TableRows(_QNGUITable*, std::int32_t section)
{
    return NumberOfRows(section);
}

std::int32_t _QNBaseStatistics::TableRowHeight(_QNGUITable*, std::int32_t section, std::int32_t row)
{
    return RowHeight(section, row);
}

_QNGUITableCell* _QNBaseStatistics::TakeCell(std::int32_t reuseId, float height)
{
    _QNGUITableCell* cell = _table->DequeueReusableCell(reuseId);
    if (cell == nullptr)
        cell = _table->CreateCell(reuseId);
    // What the cell showed for its last entry goes.
    cell->RemoveAllSubviews(true);
    // A recycled cell still has the tint and tag of its last entry, and FillCell sets a tint but
    // does not remove one.
    cell->SetBackgroundColor(0, 0, 0, 0);
    cell->_touchable = false;
    cell->_tag = 0;
    cell->SetSize(_table->GetWidth(), height);
    return cell;
}

_QNGUITableCell* _QNBaseStatistics::TableHeader(_QNGUITable*, std::int32_t section)
{
    _QNGUITableCell* cell = TakeCell(kHeaderCell, static_cast<float>(HeaderHeight(section)));
    FillHeader(cell, section);
    return cell;
}

_QNGUITableCell* _QNBaseStatistics::TableCell(_QNGUITable*, std::int32_t section, std::int32_t row)
{
    // Asked for once and handed to both calls, so that the cell and a throws label in it get the
    // same height.
    const float height = static_cast<float>(RowHeight(section, row));
    _QNGUITableCell* cell = TakeCell(kRowCell, height);
    FillCell(cell, section, row, height);
    return cell;
}

_QNGUITextBox* _QNBaseStatistics::FindLabel(int section, int row) const
{
    // The search takes two steps because the label and value tags repeat in each row and are
    // unique only inside one cell. The cast below is unchecked, so an override of FillCell has to
    // keep these two tags for text boxes.
    _QNGUIComponent* cell = _table->FindSubviewByTag(RowTag(section, row));
    return cell != nullptr ? static_cast<_QNGUITextBox*>(cell->FindSubviewByTag(kLabelTag)) : nullptr;
}

_QNGUITextBox* _QNBaseStatistics::FindValue(int section, int row) const
{
    _QNGUIComponent* cell = _table->FindSubviewByTag(RowTag(section, row));
    return cell != nullptr ? static_cast<_QNGUITextBox*>(cell->FindSubviewByTag(kValueTag)) : nullptr;
}
