#pragma once
// The help and ticket pages in a headless GUI (a 1x phone of 569 x 320 or a 1x tablet of
// 1366 x 768) with the game's English or Russian texts, over the help controller of TicketsFixture.

#include "TicketsFixture.h"

#include "HelpViewController.h"
#include "Legibility.h"
#include "LinkOpener.h"
#include "MenuScene.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNFormat.h"
#include "QNGUITable.h"
#include "QNGUIButton.h"
#include "QNGUITableCell.h"
#include "QNGUITextBox.h"
#include "TextFit.h"

#include <cstdlib>
#include <ctime>
#include <map>

// The game's own table of a language, read from the sources.
class TextTable
{
public:
    // "en" is the run's language (TextFit.h).
    static void Load(const char* code)
    {
        Texts() = LocaleTable(code);
        ASSERT_FALSE(Texts().empty()) << code;
    }
    static const char* Lookup(const char* key)
    {
        const auto it = Texts().find(key ? key : "");
        return it == Texts().end() ? nullptr : it->second.c_str();
    }
    static std::string Get(const char* key)
    {
        const char* text = Lookup(key);
        return text ? text : key;
    }

private:
    static std::map<std::string, std::string>& Texts()
    {
        static std::map<std::string, std::string> texts;
        return texts;
    }
};

inline std::string Caption(const _QNGUIButton* button)
{
    return button && button->GetCaptionLayer() && button->GetCaptionLayer()->GetText()
               ? button->GetCaptionLayer()->GetText()
               : "";
}

class PagesTest : public TicketsTest
{
public:
    explicit PagesTest(bool tablet = false) : _ui(tablet), _device(tablet ? "tablet" : "phone") {}

protected:
    void SetUp() override
    {
        TicketsTest::SetUp();
        // The real pages, not the recorder.
        NavigationController::setSharedInstance(nullptr);
        const char* zone = std::getenv("TZ");
        _zone = zone ? std::optional<std::string>(zone) : std::nullopt;
        setenv("TZ", "UTC", 1);
        tzset();
        _ui.Start();
        g_QNConfig->SetLanguage(0);
        TextTable::Load("en");
        SetTextLookup(&TextTable::Lookup);
        SetLinkLauncher([this](const std::vector<std::string>& arguments) {
            _opened.push_back(arguments.back());
            return true;
        });
    }

    void TearDown() override
    {
        SetLinkLauncher({});
        NavigationController::dispose();
        _ui.Stop();
        SetTextLookup(nullptr);
        if (_zone)
            setenv("TZ", _zone->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        TicketsTest::TearDown();
    }

    static NavigationController& Navigation() { return *NavigationController::sharedInstance(); }
    template <class T>
    static T* Top()
    {
        return dynamic_cast<T*>(Navigation().topViewController());
    }

    // Frames of 0.05 s: the clocks, the sockets, the timers, the animations and the layers.
    void Run(double seconds)
    {
        for (double done = 0; done < seconds - 1e-9; done += 0.05)
        {
            Advance(0.05);
            _ui.Step(0.05f);
        }
    }
    // The replies in, then the pages settle.
    void Settle()
    {
        ASSERT_TRUE(Idle());
        Run(0.5);
    }

    // Bus 48, the English document answered.
    HelpViewController* OpenHelp(const std::string& document)
    {
        _web.Serve("/backgammon/help_en.json", document);
        g_QNEventBus->Post(kEventHelpRequest, nullptr);
        Settle();
        return Top<HelpViewController>();
    }
    static std::string HelpDocument(const char* code)
    {
        return ReadWholeFile(std::string(VELMORA_SOURCE_DIR) + "/Resources/help/help_" + code + ".json");
    }

    // The shown cell of a row.
    static _QNGUITableCell* Row(_QNGUITable* table, int row)
    {
        for (_QNGUITableCell* cell : table->GetPool())
            if (cell->GetParent() == table && !cell->IsHeader() && cell->GetRow() == row)
                return cell;
        return nullptr;
    }
    void Tap(const _QNGUIComponent* component)
    {
        ASSERT_NE(component, nullptr);
        _ui.TapOn(component);
        Run(0.4);
    }
    void Key(int code)
    {
        _ui.Key(code);
        Run(0.4);
    }

    // The picture, and every text of it reading on what it is drawn on.
    ::testing::AssertionResult Shows(const std::string& name)
    {
        _ui.Draw();
        ::testing::AssertionResult picture = _ui.host.Matches("Game/Tickets", name + "_" + _device, 8, 300);
        if (!picture)
            return picture;
        return AllLegible(MeasureTextContrast(_ui.Layers(), _ui.host.Render(), [this] { _ui.Redraw(); }));
    }

    MenuGui _ui;
    std::string _device;
    std::vector<std::string> _opened;
    std::optional<std::string> _zone;
};
