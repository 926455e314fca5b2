/*
 * Builds a button from one int that carries both style and look bits, then changes its appearance
 * by look alone. The constructor picks size and picture by style, adds sparkles, shine, caption
 * and frame, and ends by passing the same int to SetLook. SetLook recolours the front layer and
 * the shine and shows or hides the decorations. SetEnabled goes through SetLook, and ShowBusy and
 * HideBusy go through SetEnabled while they fade the caption out and in.
 */
#include "QNGreenButton.h"

#include "QNDevicePair.h"
#include "QNFlakesEffect.h"
#include "QNGUIColorAnimation.h"
#include "QNGUIImage.h"
#include "QNGUIPulseAnimation.h"
#include "QNGUITextBox.h"
#include "QNLoading.h"

namespace {

constexpr float kCaptionFade = 0.15f;

// Where a style puts its sparkles: x, y and height; the width is the button's less 2x.
struct SparklePlace
{
    float x, y, h;
};

}  // namespace

_QNGreenButton::_QNGreenButton(int style)
{
    SetTapThrottle(true);
    // Forces the frame bit, so 0x40 becomes 0x2040 and the frame block near the end runs even when
    // the caller gave only the new-game bit.
    if (style & kGreenNewGame)
        style |= kGreenFrame;
    // A button built disabled or plain gets no sparkles and no shine at all. SetLook only toggles
    // their visibility, so a later enabled look does not bring them into being.
    const bool plain = (style & (kGreenLookDisabled | kGreenLookPlain)) != 0;

    _QNButtonStateDescription caption;
    caption.SetName("2", kNormal);
    caption.fontSizes[kNormal] = TabletOrPhone(23, 16);
    caption.SetColor(kNormal, 240, 240, 240, 255);
    caption.SetColor(kPressed, 255, 255, 255, 255);
    caption.SetMargins(5, -1, 5, 0);

    _QNFlakesEffect* sparkles = nullptr;
    if (!plain)
    {
        sparkles = new _QNFlakesEffect;
        sparkles->_spread = 90.0f;
        sparkles->_direction[0] = 0.0f;
        sparkles->_direction[1] = -1.0f;
        sparkles->_wobble[0] = 20.0f;
        sparkles->_wobble[1] = -5.0f;
        sparkles->_holdTime = 0.2f;
    }
    auto picture = [this](const char* name) {
        _QNButtonStateDescription image;
        image.SetName(name, kNormal);
        image.colorMode = _QNButtonStateDescription::kStateBrightness;
        return AddImageState(image);
    };
    // Reads the button's width, so a style must call SetSize first. The tablet standard button is
    // 184 wide with x 20, which leaves sparkles 184 - 40 = 144 wide.
    auto place = [this, sparkles](const SparklePlace& at) {
        if (!sparkles)
            return;
        sparkles->SetPosition(at.x, at.y);
        sparkles->SetSize(GetWidth() - 2 * at.x, at.h);
    };

    // Tested apart from the chain below: with a second style bit from that chain set, both
    // branches run and the later SetSize wins.
    if (style & kGreenStandard)
    {
        SetSize(TabletOrPhone(184.0f, 153.0f), TabletOrPhone(32.0f, 23.0f));
        picture("green_button.png");
        place({TabletOrPhone(20.0f, 10.0f), TabletOrPhone(24.0f, 15.0f), 4});
    }
    float shineOffset[2] = {0, 0};
    if (style & kGreenMenu)
    {
        SetSize(TabletOrPhone(182.0f, 130.0f), TabletOrPhone(42.0f, 30.0f));
        picture("button_menu_green.png");
        place({TabletOrPhone(14.0f, 10.0f), TabletOrPhone(22.0f, 15.0f), 14});
    }
    else if (style & kGreenAlert)
    {
        SetSize(TabletOrPhone(125.0f, 90.0f), TabletOrPhone(32.0f, 23.0f));
        picture("alert_button_yes.png");
        place({TabletOrPhone(20.0f, 10.0f), TabletOrPhone(24.0f, 15.0f), 4});
    }
    else if (style & kGreenTall)
    {
        // This style adds no picture. Its sparkles replace the defaults set above with a faster,
        // narrower stream.
        SetSize(TabletOrPhone(32.0f, 22.0f), TabletOrPhone(180.0f, 120.0f));
        if (sparkles)
        {
            sparkles->_speedFactor = 10.0f;
            sparkles->_spread = 25.0f;
            sparkles->_direction[0] = 0.15f;
            sparkles->_direction[1] = -1.0f;
            sparkles->_wobble[0] = TabletOrPhone(60.0f, 40.0f);
            sparkles->_wobble[1] = 0.0f;
            sparkles->_holdTime = 0.6f;
        }
        place({10, TabletOrPhone(100.0f, 60.0f), TabletOrPhone(60.0f, 40.0f)});
    }
    else if (style & kGreenNewGame)
    {
        SetSize(TabletOrPhone(301.0f, 155.0f), TabletOrPhone(93.0f, 48.0f));
        picture("button_new_game_green.png");
        place({TabletOrPhone(28.0f, 16.0f), TabletOrPhone(64.0f, 30.0f), 7});
        caption.fontSizes[kNormal] = TabletOrPhone(30, 20);
        caption.SetMargins(8, -1, 8, 0);
    }
    else if (style & kGreenBuy)
    {
        SetSize(91, 32);
        picture("button_buy.png");
        // Sparkles span the whole width and hang from the bottom edge, so they are aligned here
        // rather than placed by coordinates.
        if (sparkles)
        {
            sparkles->SetSize(GetWidth(), 7);
            sparkles->SetAlignment(kLayoutBottom | kLayoutCenterX, 0, 5);
        }
        caption.fontSizes[kNormal] = TabletOrPhone(23, 18);
    }
    else if (style & kGreenBonus)
    {
        SetSize(TabletOrPhone(209.0f, 136.0f), TabletOrPhone(57.0f, 39.0f));
        _QNButtonStateDescription image;
        image.SetName("button_bonus_active.png", kNormal);
        image.colorMode = _QNButtonStateDescription::kStateBrightness;
        image.layoutFlags = kLayoutCenterX | kLayoutCenterY;
        image.width = TabletOrPhone(166.0f, 111.0f);
        image.height = TabletOrPhone(34.0f, 23.0f);
        image.SetMargins(TabletOrPhone(13.0f, 12.0f), TabletOrPhone(-7.0f, -5.0f), 0, 0);
        AddImageState(image);
        caption.fontSizes[kNormal] = TabletOrPhone(21, 14);
        if (TabletOrPhone(true, false))
            caption.SetMargins(42, -16, 18, 0);
        else
            caption.SetMargins(28, -10, 10, 0);
        // The picture is shifted by its own margins, while the shine is aligned to the button's
        // centre and so needs its own offset.
        shineOffset[0] = TabletOrPhone(13.0f, 9.0f);
        shineOffset[1] = TabletOrPhone(-15.0f, -10.0f);
    }

    if (sparkles)
    {
        // The glow colour is settled here from the construction bits; SetLook later shows or hides
        // the sparkles without recolouring them.
        if (style & kGreenLookDimmed)
        {
            sparkles->_holdTime = 0.5f;
            sparkles->AddFrameGlow(255, 180, 180, 200);
        }
        else if (style & kGreenLookHighlighted)
            sparkles->AddFrameGlow(185, 183, 88, 150);
        else
            sparkles->AddFrameGlow(123, 178, 7, (style & kGreenTall) ? 200.0f : 150.0f);
        // No member keeps the sparkles, so SetLook finds them again by this tag.
        sparkles->_tag = kSparkleTag;
        AddSubview(sparkles);
    }

    // Buy and tall buttons get no shine, so _shine stays null for them and must be tested before
    // use.
    if ((style & (kGreenStandard | kGreenAlert | kGreenMenu | kGreenNewGame | kGreenBonus)) && !plain)
    {
        _shine = new _QNGUIImage;
        _shine->SetImage((style & kGreenNewGame) ? "button_new_game_shine.png" : "shine.png");
        _shine->SetSize(GetWidth(), GetHeight());
        _shine->SetAlignment(kLayoutCenterX | kLayoutCenterY, shineOffset[0], shineOffset[1]);
        AddSubview(_shine);
    }

    _QNGUITextBox* text = AddCaptionState(caption);
    text->SetOutline(true);
    text->SetOutlineColor(0, 0, 0, 70);
    text->_autoShrink = true;

    if (style & kGreenFrame)
    {
        _QNButtonStateDescription frame;
        frame.colorMode = _QNButtonStateDescription::kNoColor;
        frame.layoutFlags = kLayoutCenterX | kLayoutCenterY;
        // Fills the one shared description, which is handed to AddImageState only after a branch
        // has completed it.
        auto sized = [&frame](const char* name, float w, float h, float x, float y) {
            frame.SetName(name, kNormal);
            frame.width = w;
            frame.height = h;
            frame.SetMargins(x, y, 0, 0);
        };
        // The new-game frame fills the button; the others have fixed sizes a little larger than
        // their button, such as 193 by 42 around 184 by 32 for the standard one on a tablet.
        if (style & kGreenNewGame)
        {
            frame.SetName("button_new_game_frame.png", kNormal);
            frame.layoutFlags = kLayoutFill;
        }
        else if (style & kGreenBuy)
            sized("alert_button_frame.png", 96, 38, 0, 0);
        else if (style & kGreenStandard)
            sized("green_button_frame.png", TabletOrPhone(193.0f, 158.0f), TabletOrPhone(42.0f, 29.0f), -1, 0);
        else if (style & kGreenMenu)
            sized("button_menu_green_frame.png", TabletOrPhone(192.0f, 136.0f), TabletOrPhone(50.0f, 34.0f), 0, 0);
        else if (style & kGreenAlert)
            sized("alert_button_frame.png", TabletOrPhone(134.0f, 94.0f), TabletOrPhone(42.0f, 28.0f),
                  TabletOrPhone(-1.0f, 0.0f), TabletOrPhone(1.0f, 0.0f));
        AddImageState(frame);
    }
    // Comes last because it works on the layers, shine and sparkles added above. Style and look
    // bits do not overlap, so the whole int can be passed.
    SetLook(style);
}

// Applies one look by precedence: disabled, then dimmed, then highlighted, and the enabled look
// when none of these bits is set. Style bits in the argument are ignored.
void _QNGreenButton::SetLook(int look)
{
    if (_layers.empty())
        return;
    StateLayer& main = _layers.front();
    // Null when the front layer is not an image; the hue helper then skips it, while saturation
    // and brightness still apply.
    auto* image = dynamic_cast<_QNGUIImage*>(main.component);
    // Raises the pending flag only when the value differs, so applying the same look twice does
    // not request the change again.
    auto hue = [](_QNGUIImage* target, float value) {
        if (target && target->_hue != value)
        {
            target->_hue = value;
            target->_shaderPending = true;
        }
    };
    // Keeps the normal and pressed levels in the layer's description, next to the brightness set
    // directly on the component.
    auto stored = [&main](float normal, float pressed) {
        main.description.brightness[kNormal] = normal;
        main.description.brightness[kPressed] = pressed;
    };
    auto shine = [this, &hue](float h, float saturation, float brightness, float period) {
        if (!_shine)
            return;
        hue(_shine, h);
        _shine->SetSaturation(saturation);
        _shine->SetBrightness(brightness);
        // A period of 0 leaves any pulse as it is.
        if (period > 0)
        {
            // The shine's alpha goes from 1 down to 0 and back every period, without end.
            _QNGUIPulseAnimation* pulse = _shine->Pulse();
            pulse->_period = period;
            pulse->_colorAmplitude = -1.0f;
            pulse->_pulseAlpha = true;
        }
    };
    if (look & kGreenLookDisabled)
    {
        main.component->SetSaturation(-1);
        hue(image, 0);
        main.component->SetBrightness(0);
        stored(0, 0.3f);
    }
    else if (look & kGreenLookDimmed)
    {
        hue(image, -0.265f);
        main.component->SetSaturation(0.25f);
        main.component->SetBrightness(0);
        // Hands the shine its own brightness back, so that stays unchanged. The null test is
        // needed here because the argument is evaluated before the helper checks _shine.
        shine(-0.265f, 0.25f, _shine ? _shine->GetBrightness() : 0, 0);
    }
    else if (look & kGreenLookHighlighted)
    {
        hue(image, -0.06f);
        main.component->SetSaturation(0);
        main.component->SetBrightness(0.5f);
        stored(0.5f, 1.0f);
        // Pulses every 0.8 seconds, against 3 seconds for the enabled look.
        shine(0, 0, 0.8f, 0.8f);
    }
    else
    {
        hue(image, 0);
        main.component->SetSaturation(0);
        main.component->SetBrightness(0);
        stored(0, 0.3f);
        shine(0, 0, 0, 3.0f);
    }
    // Dimmed and highlighted buttons keep their decorations; only the disabled and plain bits hide
    // them.
    const bool decorated = (look & (kGreenLookDisabled | kGreenLookPlain)) == 0;
    if (_shine)
        _shine->_visible = decorated;
    if (_QNGUIComponent* sparkles = FindSubviewByTag(kSparkleTag))
        sparkles->_visible = decorated;
}

// Either value replaces the look in force: a highlighted button that is disabled and enabled again
// ends with the ordinary enabled look.
void _QNGreenButton::SetEnabled(bool on)
{
    SetLook(on ? kGreenLookEnabled : kGreenLookDisabled);
    _enabled = on;
}

void _QNGreenButton::ShowBusy(_QNCallback* timeout, float seconds)
{
    // The indicator is created on the first call and found by its tag afterwards. The static cast
    // relies on no other child of a different type using that tag.
    auto* busy = static_cast<_QNLoading*>(FindSubviewByTag(kBusyTag));
    if (!busy)
    {
        busy = new _QNLoading;
        // Overrides the enabled state that the indicator's constructor sets.
        busy->_enabled = false;
        busy->SetColor(255, 255, 255, 240);
        busy->_tag = kBusyTag;
        busy->SetSize(GetWidth(), GetHeight());
        busy->SetAlignment(kLayoutCenterX | kLayoutCenterY, 0, 0);
        busy->SetScale(TabletOrPhone(1.0f, 0.75f));
        AddSubview(busy);
    }
    // The null text leaves the indicator's caption alone, and a non-null time-out replaces an
    // earlier one.
    busy->Start(nullptr, timeout, seconds);
    busy->Show();
    SetEnabled(false);
    if (_QNGUITextBox* caption = GetCaptionLayer())
        caption->FadeOut(nullptr, false, kCaptionFade)->_hideTargetAtEnd = true;
}

void _QNGreenButton::HideBusy()
{
    auto* busy = static_cast<_QNLoading*>(FindSubviewByTag(kBusyTag));
    // A button that was never busy has no indicator and is left as it is, so this call does not
    // enable a button disabled for another reason.
    if (!busy)
        return;
    // Also cancels the time-out, so its callback does not fire after the work has ended.
    busy->Hide(nullptr);
    if (_QNGUITextBox* caption = GetCaptionLayer())
    {
        // The fade in ShowBusy hides the caption at its end, so it must be made visible before
        // fading in.
        caption->_visible = true;
        caption->FadeIn(nullptr, false, kCaptionFade);
    }
    SetEnabled(true);
}
