/*
 * Keeps two maps by id: the board styles, built from a constant table in the constructor, and the
 * items, read from "items.xml" by LoadItems. MakeItem picks the class of an item from its id
 * range, and the item then reads its own attributes. The lookups return plain pointers into the
 * maps, so an item pointer is good until the next LoadItems and a style pointer until its id is
 * stored again. InstallInOptions hands over the two functions that create and delete the catalog
 * and keep the global pointer in step.
 */
#include "QNContentCatalog.h"

#include "QNBaseContentInfo.h"
#include "QNBoardContentInfo.h"
#include "QNCheckerContentInfo.h"
#include "QNConfig.h"
#include "QNDiceContentInfo.h"
#include "QNEmoteContentInfo.h"
#include "QNFileManager.h"
#include "QNLog.h"
#include "QNResourceManager.h"
#include "TiXmlElement.h"

_QNContentCatalog* g_QNContentCatalog = nullptr;

namespace {

constexpr int kStyleCount = 6;

// Per style 1 to 6; a row with one value everywhere is written out six times.
struct StyleValues {
    float phone[21][kStyleCount];
    float tablet[21][kStyleCount];
    float white[4][kStyleCount];
    float black[4][kStyleCount];
};

#define SAME(v) {v, v, v, v, v, v}
constexpr StyleValues kStyles = {
    {SAME(8), {32, 38, 32, 32, 32, 32}, SAME(8), {183, 183, 183, 183, 183, 184}, SAME(446),
     {32, 38, 32, 32, 32, 32}, SAME(446), {183, 183, 183, 183, 183, 182}, SAME(16), SAME(-12),
     {7, 6.5f, 7, 7, 7, 7}, SAME(227), SAME(90), SAME(227), SAME(198), {20, 20, 22, 20, 20, 21},
     {163, 163, 163, 163, 162, 162}, SAME(21), SAME(161), {6, 5, 6, 8, 8, 6}, {0, 0, 0, 0, 0, 2}},
    {SAME(21), SAME(84), SAME(21), SAME(456), SAME(940), SAME(84), SAME(940), SAME(456), SAME(10), SAME(0),
     SAME(15), SAME(481), SAME(212), SAME(481), SAME(492), SAME(50), SAME(388), SAME(53), SAME(385),
     {35, 17, 35, 33, 35, 35}, {0, 0, 0, 0, 0, 5}},
    {{1, 1, 0, 1, 1, 1}, {100, 100, 65, 100, 100, 100}, {0.2f, 0.2f, 1.5f, 1.5f, 1.5f, 1.5f},
     {0.3f, -0.5f, 0, -1, -1, -1}},
    {SAME(0), {100, 100, 65, 50, 65, 65}, {0.2f, 0.2f, 1.5f, 1.5f, 1.2f, 1.5f}, {0.75f, 0.75f, 0, 0, 0, -0.5f}},
};
#undef SAME

// Turns a column of the table into a style. Columns count from 0 and ids from 1, so column 5
// becomes style 6.
std::unique_ptr<_QNBoardStyle> MakeStyle(int index)
{
    auto style = std::make_unique<_QNBoardStyle>();
    style->_id = index + 1;
    // The 21 values are written by position from the first field on, so the order of the table
    // rows must match the order of the fields in the layout.
    float* phone = &style->_phone.side1TrayNardeX;
    float* tablet = &style->_tablet.side1TrayNardeX;
    for (int i = 0; i < 21; ++i) {
        phone[i] = kStyles.phone[i][index];
        tablet[i] = kStyles.tablet[i][index];
    }
    style->_whiteShine = {kStyles.white[0][index], kStyles.white[1][index], kStyles.white[2][index],
                          kStyles.white[3][index]};
    style->_blackShine = {kStyles.black[0][index], kStyles.black[1][index], kStyles.black[2][index],
                          kStyles.black[3][index]};
    return style;
}

// The ranges are tested upwards, so each test needs only its upper bound: 1999 is a checker, 2000
// a board, 3000 a dice set, 4999 an emote, and 5000 gives null. Zero and negative ids count as
// checkers too.
std::unique_ptr<_QNBaseContentInfo> MakeItem(int32_t id)
{
    if (id <= _QNContentCatalog::kLastCheckerId)
        return std::make_unique<_QNCheckerContentInfo>(id);
    if (id < _QNContentCatalog::kFirstDiceId)
        return std::make_unique<_QNBoardContentInfo>(id);
    if (id < _QNContentCatalog::kFirstEmoteId)
        return std::make_unique<_QNDiceContentInfo>(id);
    if (id < _QNContentCatalog::kFirstUnknownId)
        return std::make_unique<_QNEmoteContentInfo>(id);
    return nullptr;
}

void* CreateForOptions()
{
    g_QNContentCatalog = new _QNContentCatalog();
    return g_QNContentCatalog;
}

void DeleteForOptions(void* catalog)
{
    // Cleared before the delete, and only if it still points to this catalog; a newer one stays
    // reachable.
    if (g_QNContentCatalog == catalog)
        g_QNContentCatalog = nullptr;
    delete static_cast<_QNContentCatalog*>(catalog);
}

} // namespace

_QNContentCatalog::_QNContentCatalog()
{
    for (int i = 0; i < kStyleCount; ++i)
        AddBoardStyle(MakeStyle(i));
}

_QNContentCatalog::~_QNContentCatalog() = default;

void _QNContentCatalog::AddBoardStyle(std::unique_ptr<_QNBoardStyle> style)
{
    if (style == nullptr)
        return;
    // The id is read before the move, which leaves `style` empty. A style already stored under
    // that id is replaced.
    const int32_t id = style->_id;
    _boardStyles[id] = std::move(style);
    _maxBoardStyleId = std::max(_maxBoardStyleId, id);
}

const _QNBoardStyle* _QNContentCatalog::GetBoardStyle(int32_t id) const
{
    auto found = _boardStyles.find(id);
    return found != _boardStyles.end() ? found->second.get() : nullptr;
}

const _QNBaseContentInfo* _QNContentCatalog::FindContent(int32_t id) const
{
    auto found = _contents.find(id);
    return found != _contents.end() ? found->second.get() : nullptr;
}

void _QNContentCatalog::LoadItems()
{
    // Cleared before anything can fail, so a failed load leaves no items rather than the old ones.
    _contents.clear();
    if (g_QNFileManager == nullptr)
        return;
    const int location = g_QNResourceManager != nullptr ? g_QNResourceManager->GetPackLocation("cards") : 1;
    std::unique_ptr<TiXmlElement> root(g_QNFileManager->LoadXml("items.xml", location));
    if (root == nullptr)
        return;
    for (const TiXmlElement* item = root->FirstChildElement("item"); item != nullptr;
         item = item->NextSiblingElement("item")) {
        int id = 0;
        // An item without an id is skipped silently; one whose id cannot be read as a number is
        // logged as well.
        if (item->QueryIntAttribute("id", &id) != TIXML_SUCCESS) {
            if (item->Attribute("id") != nullptr)
                _QNLog::Instance().WriteFormat(_QNLog::Error, "items.xml: item skipped: id \"%s\" is no number",
                                               item->Attribute("id"));
            continue;
        }
        if (_contents.count(id) != 0)
            continue;  // the first item of an id stays
        std::unique_ptr<_QNBaseContentInfo> info = MakeItem(id);
        if (info == nullptr)
            continue;
        // Read before it is stored, so the map holds only filled items.
        info->ReadXml(*item);
        _contents.emplace(id, std::move(info));
    }
}

void _QNContentCatalog::InstallInOptions()
{
    _QNConfig::SetCatalogHooks(&CreateForOptions, &DeleteForOptions);
}
