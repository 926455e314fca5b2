#pragma once
// The signed-in menu of the account tests with a content catalog and the gallery as the game
// registers it: the collection arrives as the fake server's packet 181, which the application's
// global handler turns into the gallery's intent and screen switch.

#include "AccountFixture.h"

#include "QNBackButton.h"
#include "QNBaseUnit.h"
#include "QNBoardChip.h"
#include "QNBoardDice.h"
#include "QNCloud.h"
#include "QNCommunicationManager.h"
#include "QNContentCatalog.h"
#include "QNEventBus.h"
#include "QNGUISkeletalAnimation.h"
#include "QNGUISpriteAnimation.h"
#include "QNGUITable.h"
#include "QNGUITableCell.h"
#include "QNGalleryScreen.h"
#include "QNPlayerBadge.h"
#include "QNScreensCommon.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The fields of packet 181.
struct Collection
{
    std::vector<std::pair<int32_t, int32_t>> entries;  // id, rarity
    std::vector<int32_t> owned;
    int32_t dice = 0, board = 0, checkers = 0;
    std::vector<int32_t> emotes;

    RecordBody Body() const
    {
        RecordBody body;
        body.Int(int32_t(entries.size()));
        for (const auto& [id, rarity] : entries)
            body.Int(id).Int(rarity);
        body.Int(int32_t(owned.size()));
        for (int32_t id : owned)
            body.Int(id);
        body.Int(dice).Int(board).Int(checkers).Byte(int(emotes.size()));
        for (int32_t id : emotes)
            body.Int(id);
        return body;
    }
};

class GalleryTest : public AccountTest
{
public:
    // packaged: the catalog of the built "items.xml" (the pictures' names), else the test's own.
    explicit GalleryTest(bool tablet = false, bool packaged = false) : AccountTest(tablet), _packaged(packaged) {}

    void SetUp() override
    {
        AccountTest::SetUp();
        catalog = std::make_unique<_QNContentCatalog>();
        if (_packaged)
            catalog->LoadItems();
        else
            LoadFixtureItems();
        ASSERT_GT(catalog->CountItems(), 0u);
        g_QNContentCatalog = catalog.get();
        SignIn();
        ASSERT_NE(StartMenu(), nullptr);
    }
    void TearDown() override
    {
        ui.manager->SwitchScreen(kScreenMenu);
        Run(1.0);
        g_QNContentCatalog = nullptr;
        catalog.reset();
        AccountTest::TearDown();
    }

    // The catalogue of the fixture read through a file layer of its own over the fixture folder.
    void LoadFixtureItems()
    {
        const char* assets = std::getenv("VELMORA_ASSET_DIR");
        const std::string packaged = assets != nullptr ? assets : "";
        setenv("VELMORA_ASSET_DIR", VELMORA_GALLERY_FIXTURE, 1);
        _QNFileManager fixture;
        _QNFileManager* before = g_QNFileManager;
        _QNResourceManager* packs = g_QNResourceManager;
        g_QNFileManager = &fixture;
        g_QNResourceManager = nullptr;
        catalog->LoadItems();
        g_QNFileManager = before;
        g_QNResourceManager = packs;
        if (assets != nullptr)
            setenv("VELMORA_ASSET_DIR", packaged.c_str(), 1);
        else
            unsetenv("VELMORA_ASSET_DIR");
    }

    // Every item of the fixture at rarity 0 unless named.
    static std::vector<std::pair<int32_t, int32_t>> AllEntries(const std::map<int32_t, int32_t>& rarities = {})
    {
        std::vector<std::pair<int32_t, int32_t>> entries;
        for (int32_t id : {1001, 1002, 1003, 2001, 2002, 3001, 3002, 3003, 3004, 3005, 4001, 4002, 4003, 4004, 4005,
                           4006, 4007, 4008})
        {
            const auto it = rarities.find(id);
            entries.emplace_back(id, it != rarities.end() ? it->second : 0);
        }
        return entries;
    }

    _QNGalleryScreen* Gallery() const { return dynamic_cast<_QNGalleryScreen*>(ui.manager->GetScreen()); }

    // The server's collection, and the gallery it opens.
    _QNGalleryScreen* Open(const RecordBody& body)
    {
        SendSequenced(181, body);
        Run(1.5);
        return Gallery();
    }
    _QNGalleryScreen* Open(const Collection& collection) { return Open(collection.Body()); }

    // Whole frames of a type the client wrote meanwhile.
    std::vector<Bytes> Frames(int32_t type)
    {
        Settle();
        std::vector<Bytes> frames;
        while (_server->PendingFrames() > 0)
        {
            Bytes frame = Next();
            if (FrameReader(frame, false).Type() == type)
                frames.push_back(std::move(frame));
        }
        return frames;
    }

    // The visible entries of the table: header texts and, per item row, the ids of its shown cards.
    _QNGUITableCell* Cell(int32_t section, int32_t row) const
    {
        _QNGUITable* table = Gallery()->GetTable();
        for (_QNGUITableCell* cell : table->GetPool())
            if (cell->GetParent() == table && cell->GetSection() == section && cell->GetRow() == row &&
                cell->IsHeader() == (row < 0))
                return cell;
        return nullptr;
    }
    std::string Header(int32_t section) const
    {
        _QNGUITableCell* header = Cell(section, -1);
        auto* text = header ? dynamic_cast<_QNGUITextBox*>(header->FindSubviewByTag(1)) : nullptr;
        return text ? TextOf(text) : "";
    }
    // The item buttons of a row: slot j's button is child 4 j + 1.
    std::vector<_QNGUIButton*> Buttons(int32_t section, int32_t row) const
    {
        std::vector<_QNGUIButton*> buttons;
        _QNGUITableCell* cell = Cell(section, row);
        if (cell == nullptr || cell->GetReuseId() == _QNGalleryScreen::kEmoteRowReuseId)
            return buttons;
        for (int j = 0; j < 6; ++j)
            if (auto* button = static_cast<_QNGUIButton*>(cell->GetSubview(4 * j + 1)); button->_visible)
                buttons.push_back(button);
        return buttons;
    }
    std::vector<int32_t> Ids(int32_t section, int32_t row) const
    {
        std::vector<int32_t> ids;
        for (const _QNGUIButton* button : Buttons(section, row))
            ids.push_back(button->_tag);
        return ids;
    }
    _QNGUIButton* Card(int32_t section, int32_t id) const
    {
        for (int32_t row = 0; row < 4; ++row)
            for (_QNGUIButton* button : Buttons(section, row))
                if (button->_tag == id)
                    return button;
        return nullptr;
    }
    // Scrolls the card into the table's sight and taps it, as a player would.
    void TapCard(int32_t section, int32_t id)
    {
        _QNGUITable* table = Gallery()->GetTable();
        _QNGUITableCell* row = nullptr;
        for (_QNGUITableCell* cell : table->GetPool())
            if (!cell->IsHeader() && cell->GetSection() == section)
                for (int32_t r = 0; r < 4 && row == nullptr; ++r)
                    if (cell->GetRow() == r && Card(section, id) != nullptr && Card(section, id)->GetParent() == cell)
                        row = cell;
        ASSERT_NE(row, nullptr) << id;
        const float top = table->GetEntryTop(section, row->GetRow());
        const float most = std::max(0.0f, table->GetContentHeight() - table->GetHeight());
        table->SetContentOffset(0.0f, std::min(top, most));
        Run(0.1);
        _QNGUIButton* card = Card(section, id);
        ASSERT_NE(card, nullptr) << id;
        ui.TapOn(card);
    }
    // A slot part beside a card: 1 the new badge, 2 the count, -1 the shine frame.
    static _QNGUIComponent* Beside(const _QNGUIButton* button, int offset)
    {
        _QNGUIComponent* cell = button->GetParent();
        for (int i = 0; i < cell->GetSubviewCount(); ++i)
            if (cell->GetSubview(i) == button)
                return cell->GetSubview(i + offset);
        return nullptr;
    }
    _QNGUIComponent* EmoteSlot(int i) const
    {
        _QNGUITableCell* cell = Cell(0, 0);
        return cell && cell->GetReuseId() == _QNGalleryScreen::kEmoteRowReuseId ? cell->FindSubviewByTag(i) : nullptr;
    }
    std::string BubbleText() const
    {
        _QNCloud* bubble = Gallery()->GetBadge()->GetBubble();
        if (bubble == nullptr || !bubble->_visible)
            return "";
        auto* text = dynamic_cast<_QNGUITextBox*>(bubble->GetContent());
        return text ? TextOf(text) : "";
    }
    std::string BubbleEmote() const
    {
        _QNCloud* bubble = Gallery()->GetBadge()->GetBubble();
        if (bubble == nullptr || !bubble->_visible || bubble->GetContent() == nullptr)
            return "";
        std::vector<_QNGUIComponent*> todo{bubble->GetContent()};
        while (!todo.empty())
        {
            _QNGUIComponent* c = todo.back();
            todo.pop_back();
            if (auto* figure = dynamic_cast<_QNGUISkeletalAnimation*>(c))
                return figure->GetSkeletonName();
            for (int i = 0; i < c->GetSubviewCount(); ++i)
                todo.push_back(c->GetSubview(i));
        }
        return "";
    }

    std::unique_ptr<_QNContentCatalog> catalog;

private:
    bool _packaged;
};
