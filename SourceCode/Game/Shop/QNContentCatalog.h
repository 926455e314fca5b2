#pragma once

#include "QNBoardStyle.h"

#include <cstdint>
#include <map>
#include <memory>

class _QNBaseContentInfo;

// The collectible content of "items.xml" (pack "cards") and the six built-in board styles. The
// options create it and delete it; everyone else reaches it through g_QNContentCatalog.
class _QNContentCatalog
{
public:
    // Content ids: up to 1999 checkers, then boards, dice and emotes a thousand each; 5000 and
    // above are no item.
    static constexpr int32_t kLastCheckerId = 1999;
    static constexpr int32_t kFirstBoardId = 2000;
    static constexpr int32_t kFirstDiceId = 3000;
    static constexpr int32_t kFirstEmoteId = 4000;
    static constexpr int32_t kFirstUnknownId = 5000;

    // Empty content and the six board styles.
    _QNContentCatalog();
    ~_QNContentCatalog();
    _QNContentCatalog(const _QNContentCatalog&) = delete;
    _QNContentCatalog& operator=(const _QNContentCatalog&) = delete;

    // Stores the style under its id (owned) and raises the highest style id.
    void AddBoardStyle(std::unique_ptr<_QNBoardStyle> style);
    // Null for an id without a style.
    const _QNBoardStyle* GetBoardStyle(int32_t id) const;
    int32_t GetMaxBoardStyleId() const { return _maxBoardStyleId; }

    // Null for an id without an item.
    const _QNBaseContentInfo* FindContent(int32_t id) const;
    // Replaces every item by those of "items.xml"; without the document the catalog stays empty.
    void LoadItems();
    size_t CountItems() const { return _contents.size(); }

    // Makes the options create the catalog in their constructor and delete it in their
    // destructor; call once before the options are made.
    static void InstallInOptions();

private:
    std::map<int32_t, std::unique_ptr<_QNBoardStyle>> _boardStyles;
    int32_t _maxBoardStyleId = 0;
    std::map<int32_t, std::unique_ptr<_QNBaseContentInfo>> _contents;
};

// The catalog of the current options; null outside their life.
extern _QNContentCatalog* g_QNContentCatalog;
