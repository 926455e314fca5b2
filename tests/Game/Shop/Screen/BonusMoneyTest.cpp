// The lobby's bonus money button over the reward-video signal (signal 0) from the fake game server:
// its states, its taps and its countdown; and the roulette button's loop of animations.

#include "ShopFixture.h"

#include "QNBlinkEffect.h"
#include "QNBonusMoney.h"
#include "QNGUIButton.h"
#include "QNGUIDynamicImage.h"
#include "QNIntent.h"
#include "QNLobby.h"
#include "QNRouletteButton.h"

namespace {

class BonusMoney : public ShopTest
{
protected:
    // Signal 0 ending in `endIn` seconds: `money` coins ready, the next bonus in `bonusIn` seconds.
    void Signal(int32_t money, int64_t bonusIn, int64_t endIn = 600)
    {
        const int64_t now = CurrentTime();
        SendSequenced(132, RecordBody().Int(1).Nested(
                               0, RecordBody().Int(0).Long(now + endIn).Int(25).Int(money).Long(now + bonusIn)));
        Run(0.2);
    }
    _QNBonusMoney* OpenLobby()
    {
        GetMenuScreen()->SetState(_QNMenuScreen::kLobby);
        Run(1.0);
        _QNLobby* lobby = GetMenuScreen()->GetLobby();
        return lobby ? lobby->GetBonusMoney() : nullptr;
    }
};

TEST_F(BonusMoney, ItsStatesFollowTheSignal)
{
    _QNBonusMoney* bonus = OpenLobby();
    ASSERT_NE(bonus, nullptr);
    EXPECT_EQ(bonus->GetParent(), GetMenuScreen()->GetLobby()->GetTopPanel());
    // No signal: no button.
    EXPECT_FALSE(bonus->_visible);

    const struct
    {
        int32_t money;
        int64_t bonusIn;
        int state;
        std::string caption;
        bool counting;
    } kCases[] = {
        {0, -10, _QNBonusMoney::kBonusReady, Text("GetBonus"), false},
        {0, 0, _QNBonusMoney::kBonusReady, Text("GetBonus"), false},
        {5, -10, _QNBonusMoney::kMoneyReady, g_QNLocalization->Format("TakeMoney", {5}), false},
        {5, 3725, _QNBonusMoney::kMoneyReady, g_QNLocalization->Format("TakeMoney", {5}), false},
        {0, 3725, _QNBonusMoney::kCountingDown, "", true},
    };
    for (const auto& c : kCases)
    {
        Signal(c.money, c.bonusIn);
        EXPECT_TRUE(bonus->_visible);
        EXPECT_EQ(bonus->_tag, c.state) << c.money << " " << c.bonusIn;
        EXPECT_EQ(Caption(bonus), c.caption) << c.money << " " << c.bonusIn;
        EXPECT_EQ(bonus->GetCountdown()->_visible, c.counting);
        EXPECT_EQ(bonus->_enabled, !c.counting);
    }
    EXPECT_EQ(TextOf(bonus->GetCountdown()), "01:02:05");

    // A signal already past: hidden.
    Signal(5, 0, -1);
    EXPECT_FALSE(bonus->_visible);
}

TEST_F(BonusMoney, TheCountdownEndsInTheBonus)
{
    _QNBonusMoney* bonus = OpenLobby();
    ASSERT_NE(bonus, nullptr);
    Signal(0, 3);
    EXPECT_EQ(bonus->_tag, _QNBonusMoney::kCountingDown);
    EXPECT_EQ(TextOf(bonus->GetCountdown()), "00:00:03");
    Run(3.5);
    EXPECT_EQ(bonus->_tag, _QNBonusMoney::kBonusReady);
    EXPECT_EQ(Caption(bonus), Text("GetBonus"));
    EXPECT_TRUE(bonus->_enabled);
}

TEST_F(BonusMoney, TapsTakeTheMoneyOpenTheFreeCoinsOrOnlyAnswer)
{
    _QNBonusMoney* bonus = OpenLobby();
    ASSERT_NE(bonus, nullptr);
    Signal(0, 3725);
    bonus->OnTap(bonus);
    EXPECT_GT(Played("request"), 0u);
    EXPECT_TRUE(Written(212).empty());

    Signal(7, 0);
    Run(0.6);  // past the button's tap guard
    ui.TapOn(bonus);
    EXPECT_EQ(Written(212), (std::vector<Bytes>{{}}));

    // The bonus is ready: the shop's free coins with a video.
    Signal(0, -5);
    Run(0.6);
    ui.TapOn(bonus);
    Run(1.0);
    EXPECT_EQ(ui.manager->_currentKind, kScreenShop);
    EXPECT_EQ(Written(97).size(), 1u);
}

TEST_F(BonusMoney, WithoutAdsItOffersNothingAndItsTapExplains)
{
    _QNBonusMoney* bonus = OpenLobby();
    ASSERT_NE(bonus, nullptr);
    Signal(0, 3725);
    SetAds(false);
    bonus->Refresh();
    EXPECT_TRUE(bonus->_visible);
    EXPECT_EQ(Caption(bonus), Text("GetBonus"));
    EXPECT_EQ(bonus->GetLayers().front().component->GetSaturation(), -1.0f);
    EXPECT_FALSE(bonus->GetCountdown()->_visible);
    // The state stays what it was.
    EXPECT_EQ(bonus->_tag, _QNBonusMoney::kCountingDown);
    ui.TapOn(bonus);
    EXPECT_GT(Played("chip_denied"), 0u);
    Run(0.1);
    EXPECT_TRUE(Toasted("Updateios10"));
    EXPECT_TRUE(Written(212).empty());
}

TEST_F(BonusMoney, TheLobbyRefreshesItWhenItSlidesIn)
{
    _QNBonusMoney* bonus = OpenLobby();
    ASSERT_NE(bonus, nullptr);
    GetMenuScreen()->SetState(_QNMenuScreen::kMenu);
    Run(1.0);
    Signal(3, 0);
    // Told by the signal even while the lobby is away; hidden once the signal is gone.
    EXPECT_EQ(bonus->_tag, _QNBonusMoney::kMoneyReady);
    g_QNServerManager->ClearSignals();
    ASSERT_EQ(OpenLobby(), bonus);
    EXPECT_FALSE(bonus->_visible);
}

TEST_F(BonusMoney, ThePointerStandsUnderTheCurrentSectionOnly)
{
    ASSERT_NE(OpenLobby(), nullptr);
    _QNLobby* lobby = GetMenuScreen()->GetLobby();
    // Each section button's first child is its shine, holding the pointer that hangs below it.
    for (_QNGUIButton* section : {lobby->GetOnlineSection(), lobby->GetTrainingSection()})
    {
        _QNGUIComponent* shine = section->GetSubview(0);
        _QNGUIComponent* pointer = shine->GetSubview(0);
        const bool current = section == lobby->GetOnlineSection();
        EXPECT_EQ(shine->_visible, current);
        EXPECT_FALSE(pointer->IsCulled());
        // Below the panel's lower edge, centred under the section.
        EXPECT_GT(pointer->GetBounds()[3], lobby->GetTopPanel()->GetBounds()[3]);
        EXPECT_NEAR((pointer->GetBounds()[0] + pointer->GetBounds()[2]) / 2,
                    (section->GetBounds()[0] + section->GetBounds()[2]) / 2, 1.0f);
    }
}

class Roulette : public ShopTest
{
};

TEST_F(Roulette, ActiveTwiceKeepsOneSparkleAndOneLoop)
{
    auto* roulette = new _QNRouletteButton();
    GetMenuScreen()->AddSubview(roulette);
    _QNGUIDynamicImage* wheel = roulette->GetInnerImage();
    ASSERT_NE(wheel->GetModel(), nullptr);
    EXPECT_EQ(wheel->GetSaturation(), -1.0f);
    auto sparkles = [roulette] {
        int count = 0;
        for (int i = 0; i < roulette->GetSubviewCount(); ++i)
            count += roulette->GetSubview(i)->_tag == _QNBlinkEffect::kTag;
        return count;
    };
    roulette->SetActive(true);
    roulette->SetActive(true);
    EXPECT_EQ(sparkles(), 1);
    EXPECT_EQ(wheel->GetSaturation(), 0.0f);
    EXPECT_EQ(wheel->_animationIndex, _QNRouletteButton::kWindUp);
    EXPECT_TRUE(wheel->IsPlaying());
    // Wind-up, then the spin at twice the speed with the sparkle shown, then the wind-up again.
    const float windUp = wheel->GetLength();
    ASSERT_GT(windUp, 0.0f);
    Run(windUp + 0.1);
    EXPECT_EQ(wheel->_animationIndex, _QNRouletteButton::kSpin);
    EXPECT_EQ(wheel->_speed, _QNRouletteButton::kSpinSpeed);
    EXPECT_TRUE(roulette->FindSubviewByTag(_QNBlinkEffect::kTag)->_visible);
    Run(wheel->GetLength() / _QNRouletteButton::kSpinSpeed + 0.1);
    EXPECT_EQ(wheel->_animationIndex, _QNRouletteButton::kWindUp);
    EXPECT_FALSE(roulette->FindSubviewByTag(_QNBlinkEffect::kTag)->_visible);
    EXPECT_EQ(sparkles(), 1);

    roulette->SetActive(false);
    EXPECT_EQ(sparkles(), 0);
    EXPECT_EQ(wheel->GetSaturation(), -1.0f);
    EXPECT_EQ(wheel->_animationIndex, _QNRouletteButton::kIdle);
    Run(2.0);
    EXPECT_EQ(wheel->_animationIndex, _QNRouletteButton::kIdle);
}

}  // namespace
