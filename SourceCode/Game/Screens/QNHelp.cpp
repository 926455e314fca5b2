/*
 * Builds a help view with two tables: an index on a scroll window and a topic table on a dimmed
 * panel that is hidden until a topic is chosen. Both tables draw on the same data source methods,
 * which tell them apart by comparing the table with _indexTable and read _topic for the topic
 * table. A tapped index cell carries its topic number in its tag; SelectTopic stores that number,
 * reloads the topic table and fades from the window to the panel, and OnBack reverses this or
 * leaves for the menu. Texts are looked up by keys built from topic, section and row, so the row
 * counts here must match the localisation tables.
 */
#include "QNHelp.h"

#include "DeviceIdentity.h"
#include "LinkOpener.h"
#include "QNBackButton.h"
#include "QNBaseScrollWindow.h"
#include "QNCallback.h"
#include "QNFont.h"
#include "QNGUI.h"
#include "QNGUIButton.h"
#include "QNGUIColorAnimation.h"
#include "QNGUIImage.h"
#include "QNGUILinkTextBox.h"
#include "QNGUIManager.h"
#include "QNGUITable.h"
#include "QNGUITableCell.h"
#include "QNGUITextBox.h"
#include "QNKeyCode.h"
#include "QNLog.h"
#include "QNScreensCommon.h"
#include "QNSettings.h"
#include "QNTableCallback.h"
#include "QNTitle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using screens::ByDevice;
using screens::Text;

namespace {

constexpr float kFade = 0.15f;
// Passed as a width or height limit where the text should not be limited.
constexpr float kUnbounded = 9999.0f;
constexpr int kIndexSections = 3;
// Section and row together form the topic number, section * 10 + row, so the index yields 0 to 4,
// 10 to 14 and 20 to 22. No section may have more than ten rows, or two entries would share a
// number.
constexpr int kIndexRows[kIndexSections] = {5, 5, 3};
// Reuse ids keep cells of different setup apart: a link cell, which is made touchable, is never
// handed out again as a plain text cell of the topic table.
constexpr int kTitleHeader = -2;
constexpr int kTextHeader = -1;
constexpr int kPlainCell = 0;
constexpr int kImageCell = 1;
constexpr int kLinkCell = 2;

// Formats with fewer than three placeholders are fine, because printf ignores surplus arguments. A
// key longer than 63 characters would be cut off.
std::string Key(const char* format, int a, int b = 0, int c = 0)
{
    char key[64];
    std::snprintf(key, sizeof key, format, a, b, c);
    return key;
}

// The height is rounded up so that a cell sized from it never cuts a fraction off the last line.
float TextHeight(const std::string& text, const char* font, int size, float width)
{
    _QNTextMetrics metrics;
    _QNGUITextBox::MeasureText(metrics, text.c_str(), FindFont(font), size, kLineBreakWord, true, width, kUnbounded,
                               0.0f, 0.0f);
    return std::ceil(metrics.height);
}

// The maker's page on a social service: a setting of ours.
const char* SourcePath(const char* name)
{
    return g_QNSettings ? g_QNSettings->GetValue(_QNSettings::kSources, name, "path") : nullptr;
}

}  // namespace

// ---- the topic texts ----

_QNHelp::Row _QNHelp::ParseRow(const char* text)
{
    // "Open#board" gives the text "Open" and the image "board"; "Rules^page" gives a link to
    // "page". A null text becomes an empty plain row.
    Row row;
    row.text = text ? text : "";
    const std::size_t hash = row.text.find('#');
    // A '#' at the very end names no image: the row stays plain and keeps the character in its
    // text.
    if (hash != std::string::npos && hash + 1 < row.text.size())
    {
        row.kind = Row::kImage;
        row.target = row.text.substr(hash + 1);
        row.text.resize(hash);
        return row;
    }
    // The link form is tried only when the text holds no '#' at all, so "a^b#c" is an image row
    // with the text "a^b".
    const std::size_t caret = row.text.find('^');
    if (hash == std::string::npos && caret != std::string::npos)
    {
        row.kind = Row::kLink;
        row.target = row.text.substr(caret + 1);
        row.text.resize(caret);
    }
    return row;
}

bool _QNHelp::IsPlainImageName(const std::string& name)
{
    if (name.empty() || name.size() > 64)
        return false;
    // The ranges are spelled out instead of using isalnum, so the locale has no say. Dots and
    // slashes fail, which keeps the name a single file stem to which the callers add ".png".
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

// The counts include the title section, so topic 10 has fourteen text sections after its title.
// The default of one section also covers kNoTopic, for which the topic table shows a title alone.
int _QNHelp::GetTopicSections(int topic)
{
    switch (topic)
    {
    case 0: return 5;
    case 1: return 8;
    case 2:
    case 3: return 2;
    case 4: return 6;
    case 10: return 15;
    case 11: return 8;
    case 12: return 16;
    case 13: return 9;
    case 14: return 6;
    case 20: return 2;
    default: return 1;
    }
}

int _QNHelp::GetTopicRows(int topic, int section)
{
    // The title section has no rows. This check also bounds the arrays below: topic 1 has 8
    // sections, so sections 1 to 7 use the 7 entries of kTopic1. Raising a count in
    // GetTopicSections for topic 1, 11 or 13 needs a new array entry too, or the read runs past
    // the end.
    if (section < 1 || section >= GetTopicSections(topic))
        return 0;
    static const int kTopic1[] = {2, 1, 3, 2, 2, 1, 1};
    static const int kTopic11[] = {2, 1, 1, 2, 1, 3, 2};
    static const int kTopic13[] = {2, 1, 1, 1, 2, 3, 2, 1};
    switch (topic)
    {
    case 0: return section == 1 ? 2 : 1;
    case 1: return kTopic1[section - 1];
    case 4: return section == 4 ? 2 : 1;
    case 10: return section == 10 ? 5 : section == 14 ? 2 : 1;
    case 11: return kTopic11[section - 1];
    case 12: return section == 2 ? 4 : section == 6 || section == 15 ? 2 : 1;
    case 13: return kTopic13[section - 1];
    case 14: return section == 3 ? 2 : section == 5 ? 3 : 1;
    default: return 1;  // 2, 3 and 20: one row
    }
}

// ---- building ----

_QNHelp::_QNHelp()
{
    _enabled = true;
    _touchable = true;
    // Without the GUI object the sizes are zero, but all the children are still built.
    const float width = g_QNGUI ? g_QNGUI->GetScreenWidth() : 0.0f;
    const float height = g_QNGUI ? g_QNGUI->GetScreenHeight() : 0.0f;
    SetSize(width, height);

    _window = new _QNBaseScrollWindow();
    _window->BuildUI();
    AddSubview(_window);
    _window->SetTitle(Text("HelpIndex"));
    _window->SetBackButtonVisible(false);
    _window->SetCloseButtonTouchable(false);
    _window->_embedded = true;
    _window->Show();

    _topicPanel = new _QNGUIComponent();
    _topicPanel->SetBackgroundColor(0, 0, 0, 166);
    _topicPanel->_enabled = true;
    _topicPanel->_touchable = true;
    _topicPanel->SetSize(width, height);
    // Hidden until SelectTopic shows it; OnBack hides it again when its fade ends.
    _topicPanel->_visible = false;
    AddSubview(_topicPanel);

    const float square = ByDevice(40.0f, 80.0f);
    _twitterButton = AddPictureButton("twitter.png", &_QNHelp::OpenTwitterPage);
    _twitterButton->SetTapThrottle(true);
    _twitterButton->SetSize(square, square);
    _twitterButton->SetAlignment(kLayoutRight | kLayoutBottom, 10.0f, 10.0f);
    _facebookButton = AddPictureButton("facebook.png", &_QNHelp::OpenFacebookPage);
    _facebookButton->SetSize(square, square);
    // The bottom offset stacks this button above the previous one: 10 below, the other button's
    // square and a gap of 10, so 60 for a square of 40 and 100 for one of 80.
    _facebookButton->SetAlignment(kLayoutRight | kLayoutBottom, 10.0f, 10.0f + square + 10.0f);
    _logoButton = AddPictureButton("logo.png", &_QNHelp::OpenSite);
    _logoButton->SetSize(ByDevice(45.0f, 90.0f), ByDevice(50.0f, 100.0f));
    _logoButton->SetPosition(ByDevice(10.0f, 20.0f), ByDevice(10.0f, 20.0f));

    auto* version = new _QNGUITextBox();
    version->SetFont("1", 15);
    version->SetText(screens::Format("VersionApp", {GetBundleShortVersion()}).c_str());
    version->FitToWidth(kUnbounded);
    _window->AddContent(version);
    version->SetAlignment(kLayoutCenterX | kLayoutBottom, 0.0f, 5.0f);

    _indexTable = new _QNGUITable();
    _indexTable->SetSize(ByDevice(295.0f, 590.0f), ByDevice(212.0f, 424.0f));
    _indexTable->SetPosition(ByDevice(46.0f, 92.0f), ByDevice(28.0f, 56.0f));
    _indexTable->ShowScrollbar(true);
    _indexTable->SetScrollbarStyle(0);
    _indexTable->SetDataSource(MakeDataSource());
    _window->AddContent(_indexTable);

    _topicTable = new _QNGUITable();
    _topicTable->SetSize(width - ByDevice(2.0f, 4.0f), height);
    _topicTable->SetPosition(ByDevice(1.0f, 2.0f), 0.0f);
    _topicTable->ShowScrollbar(true);
    _topicTable->SetScrollbarStyle(1);
    _topicTable->SetDataSource(MakeDataSource());
    _topicPanel->AddSubview(_topicTable);

    // Both the topic and _indexTable must be set before the reload, because the data source
    // methods read them. Only the index is loaded here; the topic table gets its content in
    // ReloadTopic.
    _topic = kNoTopic;
    _indexTable->ReloadData();

    _backButton = new _QNBackButton();
    _backButton->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNHelp>(this, &_QNHelp::OnBack));
    AddSubview(_backButton);
}

_QNHelp::~_QNHelp() = default;

// Each table gets a callback object of its own, but both lead to the same methods, which receive
// the asking table as their first argument.
_QNTableCallback* _QNHelp::MakeDataSource()
{
    return new _QNDefaultTableCallback<_QNHelp>(this, &_QNHelp::GetSectionCount, &_QNHelp::GetHeaderHeight,
                                                &_QNHelp::GetHeaderView, &_QNHelp::GetRowCount,
                                                &_QNHelp::GetRowHeight, &_QNHelp::GetCell);
}

// The button goes into the window and not into this view, so it fades out and in together with the
// index. The caller sets its size and place.
_QNGUIButton* _QNHelp::AddPictureButton(const char* picture, bool (_QNHelp::*tap)(_QNGUIComponent*))
{
    auto* button = new _QNGUIButton();
    _QNButtonStateDescription look;
    look.SetName(picture, _QNGUIButton::kNormal);
    look.colorMode = _QNButtonStateDescription::kStateBrightness;
    button->AddImageState(look);
    button->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNHelp>(this, tap));
    _window->AddContent(button);
    return button;
}

float _QNHelp::Margin() const
{
    return ByDevice(5.0f, 10.0f);
}

// Section 0 is the title and has no texts, so keys count from the section after it: topic 10,
// section 3, row 0 reads "help_10_cell_2_0".
std::string _QNHelp::TopicRowText(int section, int row) const
{
    return Text(Key("help_%d_cell_%d_%d", _topic, section - 1, row).c_str());
}

// ---- the data source ----

std::int32_t _QNHelp::GetSectionCount(_QNGUITable* table)
{
    return table == _indexTable ? kIndexSections : GetTopicSections(_topic);
}

// Three cases come before the measuring: the index reads its own keys, the title section has a
// fixed height, and topic 20 shows no section headers and gets height 0.
std::int32_t _QNHelp::GetHeaderHeight(_QNGUITable* table, std::int32_t section)
{
    std::string text;
    if (table == _indexTable)
        text = Text(Key("help_rubricator_section_%d", section).c_str());
    else if (section == 0)
        return static_cast<std::int32_t>(ByDevice(26, 52));
    else if (_topic == 20)
        return 0;
    else
        text = Text(Key("help_%d_section_%d", _topic, section - 1).c_str());
    const float width = table->GetUsableWidth() - 2.0f * Margin();
    // Only two heights exist. A text taller than 22 gets 44 whatever its real height, so a header
    // text must fit into that.
    return TextHeight(text, "2", ByDevice(16, 18), width) > 22.0f ? 44 : 22;
}

// A reused cell still has the views, tap callback and background of the entry it showed before,
// and they are cleared here. The touch flags and the tag are not reset, so callers set those they
// depend on.
_QNGUITableCell* _QNHelp::Reuse(_QNGUITable* table, std::int32_t reuseId)
{
    _QNGUITableCell* cell = table->DequeueReusableCell(reuseId);
    if (!cell)
        return table->CreateCell(reuseId);
    // Cells are filled anew for every entry they show.
    cell->RemoveAllSubviews(true);
    cell->SetTouchUpInsideCallback(nullptr);
    cell->SetBackgroundColor(0, 0, 0, 0);
    return cell;
}

_QNGUITableCell* _QNHelp::GetHeaderView(_QNGUITable* table, std::int32_t section)
{
    const bool index = table == _indexTable;
    const float width = table->GetUsableWidth();
    if (!index && section == 0)
    {
        _QNGUITableCell* cell = Reuse(table, kTitleHeader);
        cell->SetSize(width, ByDevice(26.0f, 52.0f));
        auto* header = new _QNGUIImage();
        header->SetImage("scroll_header.png");
        float w = 0.0f, h = 0.0f;
        header->GetNaturalSize(w, h);
        const float height = ByDevice(24.0f, 48.0f);
        // The picture keeps its proportions at the fixed height: 200 by 100 drawn at height 24
        // becomes 48 wide. A natural height of zero would divide by zero, so the full width is
        // used instead.
        header->SetSize(h > 0.0f ? std::round(w * height / h) : width, height);
        cell->AddSubview(header);
        header->SetAlignment(kLayoutCenterX | kLayoutTop, 0.0f, 0.0f);
        auto* title = new _QNTitle();
        // Taking the topic number apart gives the key of its index entry: topic 12 reads
        // "help_rubricator_1_2", so title and index show the same text.
        title->SetText(Text(Key("help_rubricator_%d_%d", _topic / 10, _topic % 10).c_str()));
        title->FitToWidth(kUnbounded);
        cell->AddSubview(title);
        title->SetAlignment(kLayoutCenterX | kLayoutTop, 0.0f, ByDevice(2.0f, 8.0f));
        return cell;
    }
    _QNGUITableCell* cell = Reuse(table, kTextHeader);
    // The height comes from the same method the table asks, so the view fills exactly the space
    // reserved for it.
    const float height = static_cast<float>(GetHeaderHeight(table, section));
    cell->SetSize(width, height);
    auto* shade = new _QNGUIComponent();
    const float r = index ? 136 : 60, g = index ? 203 : 70, b = index ? 112 : 71, a = index ? 76 : 200;
    // Four corners of red, green, blue and alpha. The first two have the full alpha and the last
    // two none, so the shade fades out across the header.
    const float corners[16] = {r, g, b, a, r, g, b, a, r, g, b, 0, r, g, b, 0};
    shade->SetCornerColors(corners);
    cell->AddSubview(shade);
    shade->FillParent();
    auto* text = new _QNGUITextBox();
    text->SetFont("2", ByDevice(16, 18));
    if (index)
        text->SetColor(120, 59, 29, 255);
    else
        text->SetColor(255, 255, 255, 255);
    text->SetMultiline(true);
    text->SetVerticalAlignment(1);
    const std::string key =
        index ? Key("help_rubricator_section_%d", section) : Key("help_%d_section_%d", _topic, section - 1);
    text->SetText(Text(key.c_str()));
    text->SetSize(width - 2.0f * Margin(), height);
    text->SetPosition(Margin(), 0.0f);
    cell->AddSubview(text);
    return cell;
}

std::int32_t _QNHelp::GetRowCount(_QNGUITable* table, std::int32_t section)
{
    if (table == _indexTable)
        return section >= 0 && section < kIndexSections ? kIndexRows[section] : 0;
    return GetTopicRows(_topic, section);
}

// GetCell calls this for its own height, so measuring and drawing have to use the same fonts,
// margins and widths. A change to the layout in one must be made in the other.
std::int32_t _QNHelp::GetRowHeight(_QNGUITable* table, std::int32_t section, std::int32_t row)
{
    const float width = table->GetUsableWidth();
    if (table == _indexTable)
    {
        if (screens::IsTablet())
            return 22;
        const float h = TextHeight(Text(Key("help_rubricator_%d_%d", section, row).c_str()), "1", 16, width - 10.0f);
        // An entry that fits 22 gets exactly that; a taller one gets 7 more than its text, so 38
        // becomes 45.
        return h > 22.0f ? static_cast<std::int32_t>(h) + 7 : 22;
    }
    const Row parsed = ParseRow(TopicRowText(section, row).c_str());
    if (parsed.kind == Row::kLink)
        return static_cast<std::int32_t>(ByDevice(26, 38));
    float textWidth = width - 2.0f * Margin();
    float imageHeight = 0.0f;
    // A target that is not a plain name is measured as text alone, which matches GetCell turning
    // such a row into a plain one.
    if (parsed.kind == Row::kImage && IsPlainImageName(parsed.target))
    {
        _QNGUIImage image;
        image.SetImage((parsed.target + ".png").c_str());
        float w = 0.0f;
        image.GetNaturalSize(w, imageHeight);
        // The image takes its own width and one more margin from the text. With 300 usable,
        // margins of 5 and an image 100 wide, 290 shrinks to 185.
        textWidth -= w + Margin();
    }
    const float textHeight = TextHeight(parsed.text, "1", ByDevice(16, 18), textWidth);
    return static_cast<std::int32_t>(std::max(textHeight, imageHeight) + ByDevice(10.0f, 20.0f));
}

_QNGUITableCell* _QNHelp::GetCell(_QNGUITable* table, std::int32_t section, std::int32_t row)
{
    const float width = table->GetUsableWidth();
    const float height = static_cast<float>(GetRowHeight(table, section, row));
    const float m = Margin();
    const int size = ByDevice(16, 18);
    if (table == _indexTable)
    {
        _QNGUITableCell* cell = Reuse(table, kPlainCell);
        cell->SetSize(width, height);
        cell->_enabled = true;
        cell->_touchable = true;
        cell->_swallowTouches = false;
        cell->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNHelp>(this, &_QNHelp::OnIndexCellTapped));
        // Odd rows get a faint tint and even rows none, which stripes the index.
        cell->SetBackgroundColor(255, 244, 180, row % 2 == 1 ? 76 : 0);
        // OnIndexCellTapped passes this tag to SelectTopic as the topic: section 1, row 3 is topic
        // 13. It is set on every fill because a reused cell still has its former number.
        cell->_tag = section * 10 + row;
        auto* text = new _QNGUITextBox();
        text->SetFont("1", size);
        text->SetColor(120, 59, 29, 255);
        text->SetMultiline(true);
        text->SetVerticalAlignment(1);
        text->SetText(Text(Key("help_rubricator_%d_%d", section, row).c_str()));
        text->SetSize(width - 2.0f * m, height);
        text->SetPosition(m, 0.0f);
        cell->AddSubview(text);
        return cell;
    }

    Row parsed = ParseRow(TopicRowText(section, row).c_str());
    if (parsed.kind == Row::kImage && !IsPlainImageName(parsed.target))
    {
        _QNLog::Instance().WriteFormat(_QNLog::Warning, "Help topic %d: a picture name that is not a plain name",
                                       _topic);
        // The row keeps its text and is drawn without the picture, so a bad name never becomes a
        // file name.
        parsed.kind = Row::kPlain;
    }
    if (parsed.kind == Row::kLink)
    {
        _QNGUITableCell* cell = Reuse(table, kLinkCell);
        cell->SetSize(width, height);
        cell->_enabled = true;
        cell->_touchable = true;
        auto* icon = new _QNGUIImage();
        icon->SetImage("web_icon.png");
        const float square = ByDevice(15.0f, 17.0f);
        icon->SetSize(square, square);
        icon->SetPosition(m, 0.0f);
        cell->AddSubview(icon);
        auto* link = new _QNGUILinkTextBox();
        link->SetNormalColor(140, 180, 240, 255);
        link->SetPressedColor(255, 255, 255, 255);
        link->SetFont("1", size);
        link->SetText(parsed.text.c_str());
        link->SetLink(parsed.target.c_str());
        // The text ends one margin before the right edge: with a width of 300, a margin of 5 and
        // an icon of 15, it starts at 25 and may be 270 wide.
        link->FitToWidth(width - 2.0f * m - square - 5.0f);
        link->SetPosition(m + square + 5.0f, 0.0f);
        cell->AddSubview(link);
        return cell;
    }

    _QNGUITableCell* cell = Reuse(table, parsed.kind == Row::kImage ? kImageCell : kPlainCell);
    cell->SetSize(width, height);
    _QNGUIImage* image = nullptr;
    float textWidth = width - 2.0f * m;
    if (parsed.kind == Row::kImage)
    {
        image = new _QNGUIImage();
        image->SetImage((parsed.target + ".png").c_str());
        // The size must be known before the next line, which takes the image's width from the
        // text.
        image->SizeToImage();
        textWidth -= image->GetWidth() + m;
    }
    auto* text = new _QNGUITextBox();
    text->SetFont("1", size);
    text->SetColor(255, 255, 255, 255);
    text->SetMultiline(true);
    text->SetText(parsed.text.c_str());
    text->FitToWidth(textWidth);
    cell->AddSubview(text);
    // Topic 20 is the one topic with centred text; in the others the text starts at the margin and
    // is centred only vertically.
    if (_topic == 20)
    {
        text->SetHorizontalAlignment(1);
        text->SetAlignment(kLayoutTop | kLayoutCenterX, 0.0f, 0.0f);
    }
    else
        text->SetPosition(m, std::trunc((height - text->GetHeight()) * 0.5f));
    if (image)
    {
        // The text starts at one margin, so two margins plus its width place the image one margin
        // to its right. The image is centred in the row, and truncating keeps the position whole.
        image->SetPosition(2.0f * m + text->GetWidth(), std::trunc((height - image->GetHeight()) * 0.5f));
        cell->AddSubview(image);
    }
    return cell;
}

// ---- choosing ----

bool _QNHelp::OnIndexCellTapped(_QNGUIComponent* cell)
{
    screens::PlaySound("button_sound");
    if (cell)
        SelectTopic(cell->_tag);
    return true;
}

// The two browser entries return before _topic changes, so the index stays in view and OnBack
// still leads to the menu.
void _QNHelp::SelectTopic(int topic)
{
    if (topic == kCodeOfConduct)
    {
        OpenInAppBrowser(Text("CodeOfConductURL"));
        return;
    }
    if (topic == kPrivacyPolicy)
    {
        OpenInAppBrowser(Text("PrivacyPolicyURL"));
        return;
    }
    // Must come before the reloads, because the data source methods read _topic to choose
    // sections, rows and texts.
    _topic = topic;
    _indexTable->ReloadData();
    ReloadTopic();
    // The window is hidden only when the fade ends. OnBack must therefore make it visible again
    // before fading it in.
    _window->FadeOut(nullptr, true, kFade)->_hideTargetAtEnd = true;
    _topicPanel->_visible = true;
    _topicPanel->FadeIn(nullptr, true, kFade);
    // The back button lies over the topic text, so it is made half transparent until OnBack
    // restores it.
    _backButton->SetAlpha(127);
}

void _QNHelp::ReloadTopic()
{
    _topicTable->ReloadData();
    _topicTable->ScrollToTop();
    // The content is made longer by the height of the back button, so the last row can be scrolled
    // clear of it. The height is read after the reload, so the extra is added to that of the new
    // topic.
    _topicTable->SetContentSize(_topicTable->GetContentWidth(),
                                _topicTable->GetContentHeight() + _backButton->GetHeight());
}

// Goes one level up: from a topic to the index, from the index to the menu screen. The sender is
// not used, so OnKeyPress can call it as well.
bool _QNHelp::OnBack(_QNGUIComponent*)
{
    screens::PlaySound("button_sound");
    _backButton->SetAlpha(255);
    if (_topic == kNoTopic)
    {
        if (g_QNGUIManager)
            g_QNGUIManager->SwitchScreen(kScreenMenu);
        return true;
    }
    _topic = kNoTopic;
    _window->_visible = true;
    _window->FadeIn(nullptr, true, kFade);
    _window->Show();
    _topicPanel->FadeOut(nullptr, true, kFade)->_hideTargetAtEnd = true;
    return true;
}

// The close key does the same as the back button; for other keys false tells the caller that they
// were not handled.
bool _QNHelp::OnKeyPress(int keyCode)
{
    if (keyCode != kKeyClose)
        return false;
    OnBack(_backButton);
    return true;
}

bool _QNHelp::OpenTwitterPage(_QNGUIComponent*)
{
    OpenInAppBrowser(SourcePath("TwitterPageUrl"));
    return true;
}

bool _QNHelp::OpenFacebookPage(_QNGUIComponent*)
{
    OpenInAppBrowser(SourcePath("FacebookPageUrl"));
    return true;
}

bool _QNHelp::OpenSite(_QNGUIComponent*)
{
    // The "Site" text must hold the address without its scheme, which is added here.
    const std::string site = std::string("https://") + Text("Site");
    OpenInAppBrowser(site.c_str());
    return true;
}
