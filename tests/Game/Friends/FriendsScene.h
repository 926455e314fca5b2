#pragma once
// The signed-in menu on the fake game server: the lobby's friends page reached by its tab, the
// account's friends, and the server's list of their state (packet 111).

#include "OnlineScene.h"

#include "Legibility.h"

#include "QNFriendsLobbyPage.h"
#include "QNGUITable.h"
#include "QNGUITableCell.h"
#include "QNOnlinePlayer.h"
#include "QNProfile.h"

#include <memory>
#include <string>
#include <vector>

// One record of packet 111.
struct FriendState
{
    int32_t id = 0;
    std::string name;
    std::string photo;
    int colour = 0;
    bool online = false;
    int32_t match = 0;
};

// Packet 22 as the server writes it.
struct ProfileState
{
    int32_t id = 900;
    std::string name = "Vera";
    int colour = 2;
    int64_t joined = 0;  // Unix seconds
    float rating = 1512.25f;
    int32_t winShare = 57;
    std::string photo;
    int32_t minutes = 125;
    int relation = 0;
    int32_t points[4] = {0, 0, 0, 0};  // sit and go, classic, weekly, custom

    RecordBody Body() const
    {
        RecordBody body;
        body.Int(id).String(name).Byte(colour).Long(joined).Byte(0).Int(0).Int(0).Float(rating).Int(winShare);
        body.String(photo).Int(minutes).Byte(relation);
        for (int32_t count : points)
            body.Int(count);
        return body;
    }
};

class FriendsScene : public OnlineScene
{
protected:
    explicit FriendsScene(bool tablet = false) : OnlineScene(tablet) {}

    void SetUp() override
    {
        OnlineScene::SetUp();
        _QNProfile::Register();
    }
    void TearDown() override
    {
        _QNBaseWindow::SetWindowFactory(_QNProfile::kWindowProfile, nullptr);
        OnlineScene::TearDown();
    }

    // Frames as the scene runs them; the windows the global handlers asked for open in the GUI
    // manager as the root opens them.
    void Run(double seconds)
    {
        for (double done = 0; done < seconds - 1e-9; done += 0.05)
        {
            OnlineScene::Run(0.05);
            for (auto& [type, packet] : _online.windows)
                _online.root.OpenWindow(type, std::move(packet));
            _online.windows.clear();
        }
    }

    // The profile window the server's packet 22 opens.
    _QNProfile* OpenProfile(const ProfileState& state)
    {
        SendSequenced(22, state.Body());
        Run(1.0);
        return dynamic_cast<_QNProfile*>(Manager().FindWindow(_QNProfile::kWindowProfile));
    }

    // A friend of the account, as the login or packet 114 adds one.
    _QNOnlinePlayer* AddFriend(int32_t id, const std::string& name)
    {
        auto mate = std::make_unique<_QNOnlinePlayer>();
        mate->SetId(id);
        mate->SetName(name.c_str());
        mate->SetFlag(_QNOnlinePlayer::kFlagFriend, true);
        _QNOnlinePlayer* kept = mate.get();
        Me().AddFriend(std::move(mate));
        return kept;
    }

    // The lobby's friends tab, tapped after the online section.
    _QNFriendsLobbyPage* OpenFriendsPage()
    {
        if (!OpenQuickPage())
            return nullptr;
        _QNLobby* lobby = GetMenuScreen()->GetLobby();
        ui.TapOn(lobby->GetTab(_QNLobby::kFriends));
        Run(0.8);
        return dynamic_cast<_QNFriendsLobbyPage*>(lobby->GetPage(_QNLobby::kFriends));
    }

    static RecordBody FriendsList(const std::vector<FriendState>& friends)
    {
        RecordBody body;
        body.Int(static_cast<int32_t>(friends.size()));
        for (const FriendState& mate : friends)
            body.Int(mate.id).String(mate.name).String(mate.photo).Byte(mate.colour).Bool(mate.online).Int(mate.match);
        return body;
    }

    void SendFriends(const std::vector<FriendState>& friends)
    {
        SendSequenced(111, FriendsList(friends));
        Run(0.5);
    }

    // The names of the friend rows in display order.
    static std::vector<std::string> RowNames(const _QNFriendsLobbyPage& page)
    {
        std::vector<std::string> names;
        for (int32_t id : page.GetFriendIds())
        {
            const _QNOnlinePlayer* mate = g_QNNetworkClient->_session->FindFriend(id);
            names.emplace_back(mate && mate->GetName() ? mate->GetName() : "?");
        }
        return names;
    }

    // The visible friend row of that id (the button inside its cell), or null.
    static _QNGUIComponent* RowOf(const _QNFriendsLobbyPage& page, int32_t id)
    {
        for (_QNGUITableCell* cell : page.GetTable()->GetPool())
            if (cell->GetParent() && cell->_visible && cell->GetSubviewCount() > 0 && cell->GetSubview(0)->_tag == id)
                return cell->GetSubview(0);
        return nullptr;
    }
    // The row's eye button (its last child).
    static _QNGUIComponent* EyeOf(_QNGUIComponent* row)
    {
        return row ? row->GetSubview(row->GetSubviewCount() - 1) : nullptr;
    }

    // The picture against its reference (name_phone / name_tablet); every text reads on what is
    // behind it.
    ::testing::AssertionResult Shows(const std::string& name)
    {
        ui.Draw();
        const std::string device = ui.width == 569 ? "phone" : "tablet";
        ::testing::AssertionResult picture = ui.host.Matches("Game/Friends", name + "_" + device, 8, 400);
        if (!picture)
            return picture;
        return AllLegible(MeasureTextContrast(ui.Layers(), ui.host.Render(), [this] { ui.Redraw(); }));
    }

    bool OverlayShown(const _QNFriendsLobbyPage& page) const
    {
        const _QNGUIComponent* overlay = page.FindSubviewByTag(_QNBaseLobbyPage::kLoadingTag);
        return overlay && overlay->_visible;
    }
};
