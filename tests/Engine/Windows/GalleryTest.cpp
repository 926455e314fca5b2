/*
 * Renders GUI windows and popovers to pixels and compares them with reference images. Each test
 * hands Matches a list of closures; Matches runs one, lets Frame settle and draw it, copies the
 * pixels into a strip and clears the scene before the next. The menu screen put up in SetUp stays
 * beneath them, so boxes added to it can anchor popovers in several scenes.
 */
#include "QNBaseAlertWindow.h"
#include "QNBaseScrollWindow.h"
#include "QNCloud.h"
#include "QNPopover.h"
#include "ScreenScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace {

// Every window style and popover kind drawn on a 1x phone (569 x 320 units, 736 x 414 pixels)
// over a felt screen, each settled after its show animation; the frames are laid side by side.
struct Gallery : ScreenScene
{
    Gallery() : ScreenScene(569, 320, false, 1) {}

    void SetUp() override
    {
        ScreenScene::SetUp();
        manager->SwitchScreen(kScreenMenu);
    }
    std::vector<std::uint8_t> Frame()
    {
        // Sixty steps of 0.01 s give the animations 0.6 s to finish; the zero step after them adds
        // no time.
        Frames(60);
        gui->Update(0);
        host.Render().Clear(0, 0, 0, 1);
        gui->Draw();
        return host.Pixels();
    }
    ::testing::AssertionResult Matches(const std::vector<std::function<void()>>& scenes, const char* name)
    {
        const int width = host.Render().PixelWidth(), height = host.Render().PixelHeight();
        const int count = static_cast<int>(scenes.size());
        // Four bytes a pixel, row by row across the whole strip: seven frames of 736 x 414 make
        // 5152 x 414 pixels, or 8531712 bytes.
        std::vector<std::uint8_t> strip(static_cast<std::size_t>(width) * count * height * 4);
        for (int i = 0; i < count; ++i)
        {
            scenes[i]();
            std::vector<std::uint8_t> frame = Frame();
            // The rows of one frame are not adjacent in the strip, so each is copied on its own.
            // With seven frames 736 wide, row 1 of frame 2 starts at pixel 736 * 7 + 2 * 736 =
            // 6624, which is byte 26496.
            for (int y = 0; y < height; ++y)
                std::copy_n(&frame[static_cast<std::size_t>(y) * width * 4], width * 4,
                            &strip[(static_cast<std::size_t>(y) * width * count + i * width) * 4]);
            // The manager holds the popover it shows, and that popover sits on the dialog layer,
            // so it goes through the manager before the layer is emptied.
            manager->DestroyPopover();
            Layer(kLayerDialog)->RemoveAllSubviews(true);
        }
        return MatchesReference(strip, width * count, height, "Engine/Windows", name);
    }
    _QNGUIComponent* Box(_QNGUIComponent* parent, float x, float y, float w, float h)
    {
        auto* box = new _QNGUIComponent();
        box->SetPosition(x, y);
        box->SetSize(w, h);
        box->SetBackgroundColor(242, 193, 78, 255);
        parent->AddSubview(box);
        return box;
    }
};

template <class Window>
std::function<void()> ShowWindow(Gallery& gallery, int style)
{
    // Nothing is built until Matches calls the closure. The style is set before BuildUI so that
    // the build can use it, and the box follows because it needs the content panel.
    return [&gallery, style] {
        auto* window = new Window();
        window->_style = style;
        window->BuildUI();
        gallery.Box(window->GetContent(), 0, 0, 40, 20);  // the content panel's corner
        window->Show();
    };
}

TEST_F(Gallery, WindowStyles)
{
    EXPECT_TRUE(Matches({ShowWindow<_QNBaseScrollWindow>(*this, _QNBaseScrollWindow::kRegistration),
                         ShowWindow<_QNBaseScrollWindow>(*this, _QNBaseScrollWindow::kLogin),
                         ShowWindow<_QNBaseScrollWindow>(*this, _QNBaseScrollWindow::kInfoBoard),
                         ShowWindow<_QNBaseAlertWindow>(*this, kAlertLarge),
                         ShowWindow<_QNBaseAlertWindow>(*this, kAlertSmall),
                         ShowWindow<_QNBaseAlertWindow>(*this, kAlertNotification),
                         ShowWindow<_QNBaseAlertWindow>(*this, kAlertFrameless)},
                        "window_styles"));
}

TEST_F(Gallery, PopoverKinds)
{
    _QNGUIComponent* screen = manager->GetScreen();
    _QNGUIComponent* left = Box(screen, 60, 150, 24, 24);
    _QNGUIComponent* middle = Box(screen, 270, 40, 24, 24);
    _QNGUIComponent* right = Box(screen, 480, 250, 24, 24);
    auto show = [&](int kind, int bubble, _QNGUIComponent* anchor, float w, float h) {
        _QNPopoverDescription description;
        description.kind = kind;
        description.bubbleKind = bubble;
        description.anchor = anchor;
        auto* content = new _QNGUIComponent();
        content->SetSize(w, h);
        content->SetBackgroundColor(74, 144, 217, 255);
        return manager->ShowPopover(content, description);
    };
    // The closures capture show and the anchors by reference, which holds because Matches runs
    // them before it returns.
    EXPECT_TRUE(Matches({[&] { show(_QNPopoverDescription::kCloud, _QNCloud::kPlane, left, 60, 30); },
                         [&] { show(_QNPopoverDescription::kCloud, _QNCloud::kGrit, middle, 60, 30); },
                         [&] { show(_QNPopoverDescription::kSmile, _QNCloud::kAnim, right, 60, 30); },
                         [&] { show(_QNPopoverDescription::kCombo, 0, middle, 80, 60); },
                         [&] { show(_QNPopoverDescription::kRect, 0, screen, 200, 100); },
                         [&] { show(_QNPopoverDescription::kSimple, 0, nullptr, 200, 100); }},
                        "popover_kinds"));
}

}  // namespace
