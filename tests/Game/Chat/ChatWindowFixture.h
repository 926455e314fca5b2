#pragma once
// The chat panel as the GUI manager makes it, over the chat fixture's signed-in player 42 with
// friend 77 (channel 57): sounds recorded, the frames the client writes read by type.

#include "ChatFixture.h"

#include "QNChat.h"
#include "QNGameServices.h"
#include "QNGUIEditBox.h"
#include "QNGUIButton.h"
#include "QNGUITable.h"
#include "QNGUITableCell.h"
#include "QNGUITextBox.h"
#include "QNIntent.h"
#include "QNMyPlayer.h"
#include "QNNetworkClient.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

struct SoundLog : _QNGameServices
{
    void PlaySound(const char* name) override { played.emplace_back(name != nullptr ? name : ""); }
    int Count(const std::string& name) const { return int(std::count(played.begin(), played.end(), name)); }
    std::vector<std::string> played;
};

class ChatWindowTest : public ChatTest
{
protected:
    void SetUp() override
    {
        ChatTest::SetUp();
        InstallGameServices(&sounds);
        _QNChat::Register();
    }

    void TearDown() override
    {
        if (guiManager)
            guiManager->DestroyChat();
        InstallGameServices(nullptr);
        ChatTest::TearDown();
    }

    _QNChat& Window() { return *static_cast<_QNChat*>(guiManager->GetChat()); }
    _QNMyPlayer& Me() { return *_client->_session; }

    // Signs in, joins the room and opens the chat.
    void OpenSignedIn(std::vector<int32_t> members = {7})
    {
        SignInAndJoin(members);
        guiManager->ShowChat(nullptr);
        Frames(0.3);
    }

    // Frames the client wrote of these types since the last call.
    std::vector<Bytes> Written(std::set<int32_t> types)
    {
        std::vector<Bytes> frames;
        for (Bytes frame = _server->NextFrame(Pump(), 100); !frame.empty(); frame = _server->NextFrame(Pump(), 100))
            if (types.count(FrameReader(frame, false).Type()) != 0)
                frames.push_back(frame);
        return frames;
    }
    // Whether the frame's body is these bytes, behind a header of 8 bytes or, sequenced, 12.
    static bool HasBody(const Bytes& frame, const Bytes& body)
    {
        if (frame.size() != body.size() + 8 && frame.size() != body.size() + 12)
            return false;
        return std::equal(body.begin(), body.end(), frame.end() - std::ptrdiff_t(body.size()));
    }

    std::string Input() { return Window().GetInputBox()->GetText() != nullptr ? Window().GetInputBox()->GetText() : ""; }
    std::vector<int32_t> TabModes()
    {
        std::vector<int32_t> modes;
        for (const _QNGUIButton* tab : Window().GetTabs())
            modes.push_back(tab->_tag);
        return modes;
    }

    // The table's shown cell of the entry; null when it is not laid out.
    static const _QNGUITableCell* ShownCell(const _QNGUITable& table, int32_t section, int32_t row)
    {
        for (const _QNGUITableCell* cell : table.GetPool())
            if (cell->GetParent() != nullptr && cell->_visible && !cell->IsHeader() && cell->GetSection() == section &&
                cell->GetRow() == row)
                return cell;
        return nullptr;
    }

    // A finger down and up at the component's centre, through the input manager and the layers.
    void Tap(const _QNGUIComponent* component)
    {
        const _QNPoint* quad = component->GetQuad();
        const float x = (quad[0].x + quad[1].x + quad[2].x + quad[3].x) / 4.0f;
        const float y = (quad[0].y + quad[1].y + quad[2].y + quad[3].y) / 4.0f;
        static int finger;
        for (int phase : {kTouchBegan, kTouchEnded})
            if (input.OnTouch(phase, &finger, x, y))
                input.DispatchTouches(phase);
        Frames(0.05);
    }

    SoundLog sounds;
};
