/*
 * Each test loads a language table into s_texts, opens the help through the screen manager and
 * walks between index and topics, handing each stop to Shows. Shows compares the picture with its
 * reference first and then measures how well the texts stand out. The table is shared state read
 * at lookup time, so it has to be filled before the screen is opened. The phone and tablet
 * fixtures differ in the device name that ends each reference name.
 */
#include "Legibility.h"
#include "MenuScene.h"

#include "QNFormat.h"
#include "QNGUITable.h"
#include "QNHelp.h"
#include "QNHelpScreen.h"
#include "TextFit.h"

#include <map>
#include <string>

namespace {

// The game's own English (in a language run, that language's) or Russian table, read from the
// sources.
std::map<std::string, std::string> s_texts;
// The pointer leads into s_texts and dies when the table is replaced or cleared; an unknown key
// gives null.
const char* Texts(const char* key)
{
    const auto it = s_texts.find(key);
    return it == s_texts.end() ? nullptr : it->second.c_str();
}
void LoadTable(const char* code)
{
    s_texts = LocaleTable(code);
    ASSERT_FALSE(s_texts.empty()) << code;
}

// The help index and topics drawn headless with the game's texts, compared with references looked
// at by eye.
class HelpRender : public MenuScene
{
public:
    explicit HelpRender(bool tablet) : MenuScene(tablet), _device(tablet ? "tablet" : "phone") {}

    void SetUp() override
    {
        MenuScene::SetUp();
        SetTextLookup(&Texts);
    }
    void TearDown() override
    {
        SetTextLookup(nullptr);
        s_texts.clear();
        MenuScene::TearDown();
    }

    // The picture, its texts reading on what they are drawn on.
    ::testing::AssertionResult Shows(const std::string& name)
    {
        ui.Draw();
        ::testing::AssertionResult picture = ui.host.Matches("Game/Help", name + "_" + _device, 8, 400);
        // A mismatch returns at once, so its message is not replaced by one about contrast.
        if (!picture)
            return picture;
        return AllLegible(MeasureTextContrast(ui.Layers(), ui.host.Render(), [this] { ui.Redraw(); }));
    }
    _QNHelp* Open()
    {
        manager->SwitchScreen(kScreenHelp);
        Wait(1.5f);
        auto* screen = dynamic_cast<_QNHelpScreen*>(manager->GetScreen());
        return screen ? screen->GetHelp() : nullptr;
    }
    void Topic(_QNHelp* help, int topic)
    {
        help->SelectTopic(topic);
        Wait(0.5f);
    }

protected:
    std::string _device;
};

class PhoneHelp : public HelpRender
{
public:
    PhoneHelp() : HelpRender(false) {}
};

class TabletHelp : public HelpRender
{
public:
    TabletHelp() : HelpRender(true) {}
};

TEST_F(PhoneHelp, IndexTopicsAndTheRussianTexts)
{
    LoadTable("en");
    _QNHelp* help = Open();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(Shows("index"));
    Topic(help, 1);
    EXPECT_TRUE(Shows("topic_1"));
    help->OnBack(nullptr);
    Topic(help, 12);
    _QNGUITable* topic = help->GetTopicTable();
    // Content height minus visible height is the offset at which the last row rests on the lower
    // edge.
    topic->SetContentOffset(0.0f, topic->GetContentHeight() - topic->GetHeight());
    Wait(0.2f);
    EXPECT_TRUE(Shows("topic_12_end"));
    help->OnBack(nullptr);
    Topic(help, 20);
    EXPECT_TRUE(Shows("topic_20"));

    LoadTable("ru");
    // The English screen was built from strings the new table has replaced, so the ui restarts and
    // the help is fetched again.
    ui.Restart();
    help = Open();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(Shows("index_ru"));
    Topic(help, 13);
    EXPECT_TRUE(Shows("topic_13_ru"));
}

TEST_F(TabletHelp, IndexAndATopic)
{
    LoadTable("en");
    _QNHelp* help = Open();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(Shows("index"));
    Topic(help, 10);
    EXPECT_TRUE(Shows("topic_10"));
}

}  // namespace
