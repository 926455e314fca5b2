#pragma once
// The statistics windows over a GUI manager, headless: the store in a folder of the test's own,
// localised texts of the test's own, and the game's services recording sounds and offers.

#include "../EnglishTexts.h"
#include "../ShownTexts.h"
#include "QNBaseStatistics.h"
#include "QNFileManager.h"
#include "QNFont.h"
#include "QNFormat.h"
#include "QNGUITable.h"
#include "QNGUITextBox.h"
#include "QNGameServices.h"
#include "QNMatchStatistics.h"
#include "QNStatisticsStore.h"
#include "QNStatisticsWindows.h"
#include "ScreenScene.h"
#include "TiXml.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace stats {

// The English texts, with a few formats of the tests' own.
inline const char* WindowText(const char* key)
{
    static const std::map<std::string, std::string> kTexts = {
        {"StatisticTitle2", "Dice of %s"},
        {"StatisticInfo2", "Score of %s"},
        {"StatisticInfo8", "Moves of %s"},
        {"StatisticInfo10", "Blocked %s"},
        {"StatisticInfo12", "Hits of %s"},
        {"RollsCheckHint", "Seed %u, again %u"},
        {"ResetWord", "RESET"},
        {"ResetWord1", "RESET"},
        {"ResetWord2", "Reset"},
        {"ResetStatistics5", "Costs %d"},
        {"MedalsInList", "Place %d with %d"},
        {"yourPlaceWithScore", "Place %d: %s"},
        {"BackgammonName", "Backgammon"},
        {"Novice", "Novice"},
        {"Apprentice", "Apprentice"},
    };
    const auto it = kTexts.find(key != nullptr ? key : "");
    if (it != kTexts.end())
        return it->second.c_str();
    const auto english = EnglishTexts().find(key != nullptr ? key : "");
    return english != EnglishTexts().end() ? english->second.c_str() : nullptr;
}

// The text of a row's label or value. Only the entries in view have cells: the table scrolls the
// row into view for the read and back.
inline std::string RowText(_QNBaseStatistics* window, int section, int row, bool value)
{
    _QNGUITable* table = window->GetTable();
    const float before = table->GetOffsetY();
    table->SetContentOffset(0.0f, table->GetEntryTop(section, row));
    const _QNGUITextBox* box = value ? window->FindValue(section, row) : window->FindLabel(section, row);
    std::string text = box != nullptr && box->GetText() != nullptr ? box->GetText() : "";
    table->SetContentOffset(0.0f, before);
    return text;
}

struct RecordingServices : _QNGameServices {
    void PlaySound(const char* name) override { sounds.emplace_back(name); }
    void ShowNotEnoughMoneyAlert(const char* text) override { offers.emplace_back(text); }
    std::vector<std::string> sounds;
    std::vector<std::string> offers;
};

// A phone of 569 x 320 units at 1x by default; the tablet of 1024 x 768.
class WindowTest : public ScreenScene
{
public:
    using ScreenScene::host;
    using ScreenScene::manager;
    explicit WindowTest(bool tablet = false)
        : ScreenScene(tablet ? 1024 : 569, tablet ? 768 : 320, tablet, 1)
    {
    }

    void SetUp() override
    {
        ScreenScene::SetUp();
        host.LoadBakedFonts();
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-statwin-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        setenv("VELMORA_DATA_DIR", folder.c_str(), 1);
        g_QNFileManager = new _QNFileManager();
        g_QNStatisticsStore = new _QNStatisticsStore();
        SetTextLookup(&WindowText);
        InstallGameServices(&services);
        RegisterStatisticsWindows();
        manager->SwitchScreen(kScreenMenu);
        Frames(60);
    }
    void TearDown() override
    {
        manager->DestroyStatistics();
        _QNGUIManager::SetStatisticsFactories(nullptr, nullptr);
        _QNBaseWindow::SetWindowFactory(kWindowResetStatistics, nullptr);
        InstallGameServices(nullptr);
        SetTextLookup(nullptr);
        ScreenScene::TearDown();
        delete g_QNStatisticsStore;
        g_QNStatisticsStore = nullptr;
        delete g_QNFileManager;
        g_QNFileManager = nullptr;
        unsetenv("VELMORA_DATA_DIR");
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    _QNBaseStatistics* Window() { return static_cast<_QNBaseStatistics*>(manager->GetStatistics()); }

    static std::string TextOf(const _QNGUITextBox* box)
    {
        return box != nullptr && box->GetText() != nullptr ? box->GetText() : "";
    }
    std::string Label(int section, int row) { return RowText(Window(), section, row, false); }
    std::string Value(int section, int row) { return RowText(Window(), section, row, true); }

    // The frame as drawn, settled.
    std::vector<std::uint8_t> Draw()
    {
        Frames(60);
        gui->Update(0);
        host.Render().Clear(0, 0, 0, 1);
        gui->Draw();
        return host.Pixels();
    }

    // Every text of the component as the frame shows it is the table's and reads on its paper.
    ::testing::AssertionResult Reads(_QNGUIComponent* component)
    {
        return ReadsWell({component}, host.Render(), [this] {
            gui->Update(0);
            host.Render().Clear(0, 0, 0, 1);
            gui->Draw();
        });
    }

    // A finished match record as the store keeps it.
    static std::unique_ptr<_QNNetworkPacket> Record(const char* first, const char* second, int64_t seed,
                                                    const std::vector<int>& throws)
    {
        _QNMatchStatistics m;
        m.Begin(77, 0, 1, 3, seed, 0.0f);
        m.NewRound(1.0f);
        m.SetName(0, first);
        m.SetName(1, second);
        for (size_t i = 0; i + 1 < throws.size(); i += 2)
            m.RecordThrow(throws[i], throws[i + 1], static_cast<int>(i / 2 % 2));
        m.SetScore(0, 3);
        m.SetScore(1, 1);
        m.SetResultName(first);
        m.End(3723.0f);
        return m.Write();
    }

    std::string folder;
    RecordingServices services;
};

}  // namespace stats
