// The shop reached from the menu's shop button on the fake game server: its wait for store data,
// its tabs and cells on a phone and a tablet, the sale countdown, the taps on its cells and the
// intents it takes.

#include "ShopFixture.h"

#include "QNGUIImage.h"
#include "QNChest.h"
#include "QNIntent.h"
#include "QNKeyCode.h"
#include "QNLog.h"
#include "QNMessageAlert.h"
#include "QNSettings.h"

#include <fstream>
#include <map>

namespace {

// Leaves the fixture's tablet argument at its default of false, so these tests lay the shop out
// for a phone. HelloShop derives from it and inherits that choice.
class PhoneShop : public ShopTest
{
};

class TabletShop : public ShopTest
{
public:
    // The flag has to go through the constructor, since AccountTest takes it there, before SetUp
    // signs in and builds the menu.
    TabletShop() : ShopTest(true) {}
};

// Gives "" for a null parent, a missing tag, a child that is no text box or a null text, so a lost
// label shows up as a failed comparison instead of a crash. Callers comparing with a text that may
// itself be empty must check that separately.
std::string ChildText(_QNGUIComponent* parent, int tag)
{
    auto* box = parent ? dynamic_cast<_QNGUITextBox*>(parent->FindSubviewByTag(tag)) : nullptr;
    return box && box->GetText() ? box->GetText() : "";
}

TEST_F(PhoneShop, WithoutStoreDataTheShopGivesUpAfterFiveSecondsAndIgnoresLaterTabs)
{
    ui.TapOn(GetMenuScreen()->GetButtonSet()->GetShopButton());
    double built = -1.0, elapsed = 0.0;
    _QNShopScreen* shop = nullptr;
    // The 98 never comes: the shop stays behind the loading view until its time-out.
    for (; elapsed < 8.0; elapsed += 0.05)
    {
        // Both times are read before the loop adds its step, so the offset cancels out in elapsed
        // - built. The 0.06 allowed below is just over one 0.05 step, the finest this loop can
        // tell.
        Run(0.05);
        // Assigns only until the shop first appears. The pointer is then kept, so the time-out is
        // read from that same screen.
        if (!shop && (shop = Shop()) != nullptr)
            built = elapsed;
        if (shop && shop->IsTimedOut())
            break;
    }
    ASSERT_NE(shop, nullptr);
    ASSERT_TRUE(shop->IsTimedOut());
    EXPECT_NEAR(elapsed - built, _QNShopScreen::kLoadSeconds, 0.06);
    EXPECT_EQ(Written(97).size(), 1u);
    _QNIntent gold(kIntentGold);
    // A timed-out shop still consumes a tab intent, so it is not left pending, but builds no list
    // for it.
    shop->HandleIntent(&gold);
    EXPECT_TRUE(gold.IsConsumed());
    EXPECT_EQ(shop->GetList(), nullptr);

    Run(2.0);
    EXPECT_EQ(ui.manager->_currentKind, kScreenMenu);
    EXPECT_NE(GetMenuScreen(), nullptr);
    EXPECT_EQ(AlertText(), Text("ErrorWebText"));
}

// A free function, so a failed ASSERT leaves only this function and the calling test goes on. It
// expects an open shop whose data has all five sale twins, in the order Offer sends them.
void ExpectTheSaleLayout(ShopTest& test, float width, float height, float gap, int perRow)
{
    _QNShopScreen* shop = test.Shop();
    ASSERT_NE(shop, nullptr);
    _QNGUIComponent* gold = shop->FindSection(_QNShopScreen::kTabGold);
    _QNGUIComponent* free = shop->FindSection(_QNShopScreen::kTabFreeCoins);
    ASSERT_NE(gold, nullptr);
    ASSERT_NE(free, nullptr);
    EXPECT_EQ(shop->FindSection(_QNShopScreen::kTabMiscellaneous), nullptr);
    EXPECT_LT(gold->GetMarginY(), free->GetMarginY());
    // The twins stand in for the regular packs, in table order.
    EXPECT_EQ(test.Cells(_QNShopScreen::kTabGold), (std::vector<int32_t>{10, 9, 8, 7, 6}));
    EXPECT_EQ(test.Cells(_QNShopScreen::kTabFreeCoins), (std::vector<int32_t>{12, 13, 14}));
    _QNGUIComponent* first = shop->FindCell(10);
    _QNGUIComponent* second = shop->FindCell(9);
    _QNGUIComponent* nextRow = shop->FindCell(8);
    EXPECT_EQ(first->GetWidth(), width);
    EXPECT_EQ(first->GetHeight(), height);
    // The step from one cell to the next is 220 + 0 = 220 on a phone and 260 + 10 = 270 on a
    // tablet.
    EXPECT_EQ(second->GetMarginX() - first->GetMarginX(), width + gap);
    EXPECT_EQ(second->GetMarginY(), first->GetMarginY());
    // Cell 8 (item 36) is the third of five: the first of the second row on a phone, the last of
    // the first row on a tablet. Each row is centred across the section, a short one too.
    const float full = perRow * width + (perRow - 1) * gap;
    EXPECT_NEAR(first->GetMarginX(), (gold->GetWidth() - full) / 2.0f, 1.0f);
    if (perRow == 2)
    {
        EXPECT_EQ(nextRow->GetMarginY() - first->GetMarginY(), height + gap);
        EXPECT_EQ(nextRow->GetMarginX(), first->GetMarginX());
    }
    else
    {
        EXPECT_EQ(nextRow->GetMarginY(), first->GetMarginY());
        // Five cells at three a row leave cells 7 and 6 for the second row. That row is 2 * 260 +
        // 10 = 530 wide and centred by its own width, so cell 7 does not line up with cell 10
        // above it.
        _QNGUIComponent* shortRow = shop->FindCell(7);
        EXPECT_EQ(shortRow->GetMarginY() - first->GetMarginY(), height + gap);
        EXPECT_NEAR(shortRow->GetMarginX(), (gold->GetWidth() - (2 * width + gap)) / 2.0f, 1.0f);
    }

    // Ribbons on items 34 and 36 only.
    for (int32_t id : {10, 9, 8, 7, 6})
        EXPECT_EQ(shop->FindCell(id)->FindSubviewByTag(_QNShopScreen::kRibbonTag) != nullptr, id == 6 || id == 8) << id;
    auto ribbonText = [&](int32_t id) {
        _QNGUIComponent* ribbon = shop->FindCell(id)->FindSubviewByTag(_QNShopScreen::kRibbonTag);
        return ribbon && ribbon->GetSubviewCount() > 0 ? AccountTest::TextOf(dynamic_cast<_QNGUITextBox*>(ribbon->GetSubview(0)))
                                                       : std::string();
    };
    EXPECT_EQ(ribbonText(6), AccountTest::Text("StoreRibbonTextPopular"));
    EXPECT_EQ(ribbonText(8), AccountTest::Text("StoreRibbonTextBestDeal"));

    // Each twin shows its regular pack's price under a red bar turned by -5 degrees.
    for (int32_t id : {10, 9, 8, 7, 6})
    {
        _QNGUIComponent* cloud = shop->FindCell(id)->FindSubviewByTag(_QNShopScreen::kSaleCloudTag);
        ASSERT_NE(cloud, nullptr) << id;
        // The cell is looked up by server id, its regular pack by item: the twin names the item it
        // stands in for. Offer sends the regular records along with the twins, which is where the
        // struck-out price comes from.
        const _QNStoreProduct* twin = g_QNStoreProcessor->FindProductById(id);
        const _QNStoreProduct* regular = g_QNStoreProcessor->FindProductByItem(twin->GetSaleTwinItem());
        EXPECT_EQ(ChildText(cloud, _QNShopScreen::kSalePriceTag), regular->_priceText) << id;
        // Without this check the comparison above would also pass when the price label is missing
        // and the regular price is empty, as ChildText gives "" for a missing label.
        EXPECT_FALSE(regular->_priceText.empty());
        _QNGUIComponent* bar = cloud->FindSubviewByTag(_QNShopScreen::kSaleBarTag);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->GetRotation(), -5.0f);
        EXPECT_EQ(bar->GetHeight(), 2.0f);
        const float* colour = bar->GetCornerColors();
        EXPECT_EQ(std::vector<float>(colour, colour + 4), std::vector<float>({210, 5, 5, 255}));
        EXPECT_EQ(ShopTest::Caption(test.Button(id)), twin->_priceText);
    }
    // The sale countdown counts in the localised format.
    _QNGUITextBox* countdown = shop->GetSaleCountdown(_QNShopScreen::kTabGold);
    ASSERT_NE(countdown, nullptr);
    EXPECT_TRUE(countdown->_visible);
    const std::string format = AccountTest::Text("StockLeftTime");
    const std::string prefix = format.substr(0, format.find("%s"));
    // Searching backwards from position 0 can only match at the very start, so this tests that the
    // text begins with the words before %s. The next check then requires something after them, the
    // time itself.
    EXPECT_EQ(AccountTest::TextOf(countdown).rfind(prefix, 0), 0u) << AccountTest::TextOf(countdown);
    EXPECT_NE(AccountTest::TextOf(countdown), prefix);
    // The free offers are sent with a sale duration of 0. Their countdown box exists all the same
    // and is only hidden, so it can be asked for without a null check.
    EXPECT_FALSE(shop->GetSaleCountdown(_QNShopScreen::kTabFreeCoins)->_visible);
}

TEST_F(PhoneShop, TwoCellsARowAndTheSaleEndRebuildsWithTheRegularPacks)
{
    // Offer(3) makes a sale that began 100 seconds ago and lasts 103, so it ends 3 seconds after
    // this call. The 1.0 and 2.5 seconds run below outlast it however long the opening took.
    ASSERT_NE(OpenShop(Offer(3)), nullptr);
    ExpectTheSaleLayout(*this, 220, 164, 0, 2);
    // These three pointers are only compared after the rebuild, never followed, so the test stays
    // sound even if a rebuild were to replace the objects.
    _QNGUIComponent* video = Shop()->FindCell(12);
    _QNGreenButton* videoButton = Button(12);
    _QNGUIComponent* gold = Shop()->FindSection(_QNShopScreen::kTabGold);
    const std::string before = TextOf(Shop()->GetSaleCountdown(_QNShopScreen::kTabGold));
    Run(1.0);
    EXPECT_NE(TextOf(Shop()->GetSaleCountdown(_QNShopScreen::kTabGold)), before);
    Run(2.5);
    EXPECT_EQ(Cells(_QNShopScreen::kTabGold), (std::vector<int32_t>{4, 3, 2, 1, 0}));
    // Rebuilt in place: the section, the cells still listed and their buttons are the same.
    EXPECT_EQ(Shop()->FindSection(_QNShopScreen::kTabGold), gold);
    EXPECT_EQ(Shop()->FindCell(12), video);
    EXPECT_EQ(Button(12), videoButton);
    EXPECT_EQ(Shop()->FindCell(10), nullptr);
    EXPECT_FALSE(Shop()->GetSaleCountdown(_QNShopScreen::kTabGold)->_visible);
    EXPECT_EQ(Caption(Button(4)), g_QNStoreProcessor->FindProductById(4)->_priceText);
    EXPECT_EQ(Shop()->FindCell(4)->FindSubviewByTag(_QNShopScreen::kSaleCloudTag), nullptr);
}

TEST_F(TabletShop, ThreeCellsARowTenApart)
{
    // An hour of sale, so that it cannot end while the layout is being checked.
    ASSERT_NE(OpenShop(Offer(3600)), nullptr);
    ExpectTheSaleLayout(*this, 260, 204, 10, 3);
}

TEST_F(PhoneShop, ACellsTitleNamesTheCoinsOfItsOffer)
{
    ASSERT_NE(OpenShop(Offer(0)), nullptr);
    // The number in the title is the offer's own field, 25 for the video and 40 for the
    // invitation. The money waiting is a separate field, 0 here, which is why the buttons keep
    // their plain captions.
    EXPECT_EQ(ChildText(Shop()->FindCell(12), _QNShopScreen::kTitleTag), g_QNLocalization->Format("GETCOINS", {25}));
    EXPECT_EQ(ChildText(Shop()->FindCell(14), _QNShopScreen::kTitleTag), g_QNLocalization->Format("GETCOINS", {40}));
    EXPECT_EQ(Caption(Button(14)), Text("FriendInviteButton"));
    EXPECT_EQ(Caption(Button(13)), Text("Open"));
    EXPECT_EQ(Caption(Button(12)), Text("Watch"));
}

TEST_F(PhoneShop, AGoldCellAnnouncesThePurchaseBehindTheBusyOverlay)
{
    ASSERT_NE(OpenShop(Offer(3600)), nullptr);
    // Written hands over the frames of a type and forgets them, so this call drops earlier ones
    // and the check below sees what the tap alone sent. The sound is stopped for the same reason:
    // the click that opened the shop may still be playing.
    Written(90);
    g_QNSoundManager->StopSound("button_sound");
    TapCell(6);
    EXPECT_GT(Playing("button_sound"), 0u);
    Run(0.1);
    // Compares the whole list, so a second announcement from the same tap would fail as well.
    EXPECT_EQ(Written(90), (std::vector<Bytes>{{1, 6, 0, 0, 0, 0}}));
    EXPECT_EQ(BusyCaption(), Text("PurchasingGold"));
}

TEST_F(PhoneShop, ADeferredPackWaitsAndItsTapOnlyReminds)
{
    // Added before the shop opens, so that the cell of product 6 is built with the purchase
    // already pending.
    g_QNServerManager->AddTransaction(6, 77, "", "", _QNTransaction::kDeferred);
    ASSERT_NE(OpenShop(Offer(3600)), nullptr);
    EXPECT_EQ(Caption(Button(6)), Text("Deferred"));
    EXPECT_EQ(Button(6)->GetLayers().front().component->GetSaturation(), -1.0f);
    // A button without a shine counts the same as one whose shine is hidden.
    EXPECT_EQ(Button(6)->GetShine() ? Button(6)->GetShine()->_visible : false, false);
    TapCell(6);
    EXPECT_GT(Played("chip_denied"), 0u);
    Run(1.0);
    EXPECT_TRUE(Written(90).empty());
    EXPECT_EQ(AlertText(), Text("DeferredPurchase"));
}

TEST_F(PhoneShop, AVideoCellWithMoneyWaitingTakesIt)
{
    ASSERT_NE(OpenShop(Offer(0, 30)), nullptr);
    EXPECT_EQ(Caption(Button(12)), g_QNLocalization->Format("TakeMoney", {30}));
    TapCell(12);
    // The expected value is one frame with an empty body, which is not the same as no frame. The
    // flag check after it makes sure that taking the money does not start a video too.
    EXPECT_EQ(Written(212), (std::vector<Bytes>{{}}));
    EXPECT_EQ(advertisement->GetFlags() & _QNAdvertisement::kStateShowing, 0u);
}

TEST_F(PhoneShop, AVideoCellCountsDownToTheNextVideoThenOffersIt)
{
    ASSERT_NE(OpenShop(Offer(0, 0, 0, 5)), nullptr);
    auto* countdown = static_cast<_QNTimerBox*>(Button(12)->FindSubviewByTag(_QNShopScreen::kCountdownTag));
    ASSERT_NE(countdown, nullptr);
    EXPECT_TRUE(countdown->_visible);
    // With the next video 5 seconds away at most the last digit can differ from zero, so the
    // prefix is fixed and the digit is left open. The check after it rules out a countdown that
    // already stands at zero.
    EXPECT_EQ(TextOf(countdown).substr(0, 7), "00:00:0");
    EXPECT_NE(TextOf(countdown), "00:00:00");
    EXPECT_EQ(Caption(Button(12)), "");
    // Tapped while counting: denied, nothing sent.
    TapCell(12);
    EXPECT_GT(Played("chip_denied"), 0u);
    EXPECT_TRUE(Written(212).empty());
    Run(5.0);
    EXPECT_FALSE(countdown->_visible);
    EXPECT_EQ(Caption(Button(12)), Text("Watch"));
}

TEST_F(PhoneShop, WithoutAdsTheVideoCellOnlyExplains)
{
    SetAds(false);
    ASSERT_NE(OpenShop(Offer(0)), nullptr);
    EXPECT_EQ(Caption(Button(12)), Text("Watch"));
    // The shop button's click silenced first.
    g_QNSoundManager->StopSound("button_sound");
    ASSERT_EQ(Playing("button_sound"), 0u);
    TapCell(12);
    EXPECT_GT(Played("chip_denied"), 0u);
    EXPECT_EQ(Playing("button_sound"), 0u);
    Run(0.1);
    EXPECT_TRUE(Toasted("Updateios10"));
    EXPECT_TRUE(Written(212).empty());
}

TEST_F(PhoneShop, TheInvitationCellAsksForALinkAndItsAnswerQueuesOneAlert)
{
    ASSERT_NE(OpenShop(Offer(0)), nullptr);
    TapCell(14);
    EXPECT_EQ(Written(123), (std::vector<Bytes>{{}}));
    const RecordBody link = RecordBody().String("ABCDEFGH").Byte(5).Int(100).Byte(2).Int(0);
    // The same answer is sent twice on purpose: the second one must not add another invitation
    // alert.
    SendSequenced(124, link);
    Run(0.1);
    SendSequenced(124, link);
    Run(0.1);
    EXPECT_GT(Played("request"), 0u);
    // The first alert may be on screen or still queued, so both places are counted and the sum
    // must be one. The two flag values differ only in bit 0x40; the queued and the later check
    // mask out kAlertRightPrimary, this one does not.
    std::size_t invites = ui.manager->GetAlert() && ui.manager->GetAlert()->GetModel()->GetFlags() == 0x400C4 ? 1 : 0;
    for (std::size_t i = 0; i < ui.manager->GetAlertQueueSize(); ++i)
        invites += (ui.manager->GetQueuedAlert(i)->GetFlags() & ~uint64_t(kAlertRightPrimary)) == 0x40084;
    EXPECT_EQ(invites, 1u);
    Run(1.0);
    auto* alert = dynamic_cast<_QNInviteFriendAlert*>(Alert());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->GetModel()->GetFlags() & ~uint64_t(kAlertRightPrimary), 0x40084u);

    // With money waiting the cell takes it instead.
    ui.manager->ClearAlerts();
    // New store data sent to an open shop updates its cells without reopening it. The arguments
    // are no sale, no video money and 80 coins of invitation money.
    SendStoreData(Offer(0, 0, 80));
    EXPECT_EQ(Caption(Button(14)), g_QNLocalization->Format("TakeMoney", {80}));
    TapCell(14);
    EXPECT_EQ(Written(214), (std::vector<Bytes>{{}}));
    // Holds only because the earlier Written(123) already took the first request. Anything found
    // here would come from the second tap.
    EXPECT_TRUE(Written(123).empty());
}

TEST_F(PhoneShop, InvitationAnswersCutShortOrGarbledStillShowTheAlert)
{
    ASSERT_NE(OpenShop(Offer(0)), nullptr);
    // Taken as a little-endian length followed by text, the second body claims 2147483647 bytes
    // and has one, and the third claims 3 and has two. The first has no length at all.
    for (const Bytes& body : {Bytes{}, Bytes{0xFF, 0xFF, 0xFF, 0x7F, 'A'}, Bytes{3, 0, 0, 0, 'a', 'b'}})
    {
        TapCell(14);
        Run(0.6);
        SendSequenced(124, RecordBody().Raw(body));
        Run(1.5);
        EXPECT_NE(dynamic_cast<_QNInviteFriendAlert*>(Alert()), nullptr);
        // Cleared on each pass, so the next alert can only come from that pass's own answer.
        ui.manager->ClearAlerts();
        Run(0.1);
    }
    // A malformed answer must not cost the player the connection or the session.
    EXPECT_TRUE(_client->_connected);
    EXPECT_NE(_client->_session, nullptr);
}

TEST_F(PhoneShop, OnlyTheFirstRouletteTapRebuildsTheOthersOnlyClick)
{
    ASSERT_NE(OpenShop(Offer(0)), nullptr);
    _QNGUIComponent* first = Shop()->FindCell(13);
    g_QNSoundManager->StopSound("button_sound");
    TapCell(13);
    EXPECT_GT(Playing("button_sound"), 0u);
    Run(0.6);
    // The cell object survives the first tap's rebuild, so pointers to it stay good for the second
    // tap.
    EXPECT_EQ(Shop()->FindCell(13), first);
    g_QNSoundManager->StopSound("button_sound");
    ASSERT_EQ(Playing("button_sound"), 0u);
    TapCell(13);
    EXPECT_GT(Playing("button_sound"), 0u);
    EXPECT_EQ(Played("chip_denied"), 0u);
    // None of the purchase, invitation or money requests may go out for a roulette tap.
    for (int32_t type : {90, 123, 212, 214})
        EXPECT_TRUE(Written(type).empty()) << type;
}

TEST_F(PhoneShop, TheFreeCoinsIntentScrollsThereAndStartsTheVideo)
{
    // As the bonus button posts it from the lobby.
    ui.manager->PostIntent(new _QNIntent(0x1A001));
    Run(1.0);
    ASSERT_EQ(Written(97).size(), 1u);
    SendStoreData(Offer(3600));
    Run(1.5);
    ASSERT_NE(Shop(), nullptr);
    // The video is already showing although no cell was tapped: the intent alone starts it once
    // the store data is in.
    EXPECT_NE(advertisement->GetFlags() & _QNAdvertisement::kStateShowing, 0u);
    _QNGUIComponent* free = Shop()->FindSection(_QNShopScreen::kTabFreeCoins);
    ASSERT_NE(free, nullptr);
    // Scrolled as far towards the free coins as the list goes.
    _QNGUIVBox* list = Shop()->GetList();
    // The largest offset the list can have. With 1000 of content in a list 600 high that is 400,
    // so a section at 700 cannot reach the top and the list stops at 400.
    const float bottom = list->GetContentHeight() - list->GetHeight();
    EXPECT_GT(list->GetOffsetY(), 0.0f);
    // A section's margin moves with the scrolling, so adding the offset gives its place in the
    // unscrolled content: 300 + 400 = 700 in the example above.
    EXPECT_NEAR(list->GetOffsetY(), std::min(bottom, free->GetMarginY() + list->GetOffsetY()), 1.0f);
}

TEST_F(PhoneShop, AChestAwardedOnTheShopOpensThereWithItsCards)
{
    ASSERT_NE(OpenShop(Offer(0)), nullptr);
    ui.manager->ClearAlerts();
    // The chest's view has to be registered before the award arrives, or the alert would have no
    // view to be shown with.
    _QNChest::Register();
    SendSequenced(183, RecordBody().Int(2).Int(3001).Byte(1).Int(-250).Byte(6));
    Run(0.1);
    EXPECT_EQ(ui.manager->_currentKind, kScreenShop);
    auto* shown = dynamic_cast<_QNChest*>(ui.manager->GetAlert());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetCardsLeft(), 2u);
    ui.manager->ClearAlerts();
    // The factory is static and outlives this test, so it is removed for the tests that follow,
    // after the alerts that use it are cleared.
    _QNGUIManager::SetAlertViewFactory(kAlertChest, nullptr);
}

TEST_F(PhoneShop, TheBackButtonAndEscapeReturnToTheMenu)
{
    ASSERT_NE(OpenShop(Offer(0)), nullptr);
    ui.Key(kKeyClose);
    Run(1.5);
    EXPECT_EQ(ui.manager->_currentKind, kScreenMenu);
    // OpenShop gives null unless a new 97 was written, so this also shows that a second visit asks
    // for the store data again.
    ASSERT_NE(OpenShop(Offer(0)), nullptr);
    g_QNSoundManager->StopSound("button_sound");
    ui.TapOn(Shop()->GetBackButton());
    EXPECT_GT(Playing("button_sound"), 0u);
    Run(1.5);
    EXPECT_EQ(ui.manager->_currentKind, kScreenMenu);
}

// Texts from a downloaded table whose placeholders do not fit their values.
const char* HostileTexts(const char* key)
{
    // Static because callers get pointers into these strings, which must stay valid after the
    // call. Keys not listed fall through to the real table.
    static const std::map<std::string, std::string> kHostile = {
        {"TakeMoney", "Take %s %n"}, {"GETCOINS", "%d and %d"}, {"StockLeftTime", "Ends %n%s"}, {"AnyProblems", "Help %d"}};
    const auto it = kHostile.find(key);
    return it != kHostile.end() ? it->second.c_str() : g_QNLocalization->GetText(key);
}

// The same table for texts before a count, which have their own lookup.
const char* HostileCountTexts(const char* key, int64_t count)
{
    const char* hostile = HostileTexts(key);
    // Compares addresses, not contents: HostileTexts returns the real table's own pointer for a
    // key it does not replace. This relies on GetText giving the same pointer for the same key
    // both times.
    return hostile != g_QNLocalization->GetText(key) ? hostile : g_QNLocalization->GetCountText(key, count);
}

TEST_F(PhoneShop, TextsWhosePlaceholdersDoNotFitAreShownUnfilled)
{
    // Both lookups are replaced before the shop opens, since its captions, titles and help line
    // are filled while it is built.
    SetTextLookup(&HostileTexts);
    SetCountTextLookup(&HostileCountTexts);
    ASSERT_NE(OpenShop(Offer(3600, 30)), nullptr);
    EXPECT_EQ(Caption(Button(12)), "Take %s %n");
    EXPECT_EQ(ChildText(Shop()->FindCell(14), _QNShopScreen::kTitleTag), "%d and %d");
    EXPECT_EQ(TextOf(Shop()->GetSaleCountdown(_QNShopScreen::kTabGold)), "Ends %n%s");
    EXPECT_EQ(TextOf(Shop()->GetHelpLine()), "Help %d");
}

// A hello text with characters a query value must not carry raw.
class HelloShop : public PhoneShop
{
public:
    // Set in the constructor because SetUp signs in with this text; a change in the test body
    // would come too late.
    HelloShop() { hello = "a b&c=d#e/f?"; }

    void SiteLogin(const char* path)
    {
        std::filesystem::create_directories(std::filesystem::path(_folder) / "Downloads");
        std::ofstream out(std::filesystem::path(_folder) / "Downloads" / "sources.xml");
        out << "<sources><source name=\"SiteLoginUrl\" path=\"" << path << "\"/></sources>";
        // Closed before loading so that the whole document is on disk when the settings read it.
        // The path goes into the XML attribute unescaped, so it must not contain quotes, & or <.
        out.close();
        g_QNSettings->LoadDocument(_QNSettings::kSources, 3);
    }
};

TEST_F(HelloShop, TheHelpLinkCarriesTheHelloPercentEncodedAndTheLogNeverHasIt)
{
    SiteLogin("https://velmora.example/login?token=%s");
    // The space becomes + and the reserved characters their codes: & %26, = %3D, # %23, / %2F and
    // ? %3F. Left raw, & or # would cut the token short.
    EXPECT_EQ(_QNShopScreen::SiteLoginLink(), "https://velmora.example/login?token=a+b%26c%3Dd%23e%2Ff%3F");
    ASSERT_NE(OpenShop(Offer(0)), nullptr);
    _QNGUIHyperTextBox* help = Shop()->GetHelpLine();
    ASSERT_NE(help, nullptr);
    ASSERT_EQ(help->GetLinks().size(), 1u);
    EXPECT_EQ(help->GetLinks()[0].target, _QNShopScreen::SiteLoginLink());
    // A template that does not take exactly one text gives no link.
    for (const char* bad : {"https://velmora.example/%s/%s", "https://velmora.example/%n", "https://velmora.example/%d"})
    {
        SiteLogin(bad);
        EXPECT_EQ(_QNShopScreen::SiteLoginLink(), "") << bad;
    }
    // Checked last, so that the sign-in, the opening of the shop and the rejected templates have
    // all had their chance to write to the log.
    EXPECT_FALSE(_QNLog::Instance().Contains("a b&c"));
    EXPECT_FALSE(_QNLog::Instance().Contains("a%20b"));
}

}  // namespace
