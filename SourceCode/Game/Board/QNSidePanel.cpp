/*
 * Helpers that assemble a side panel and switch its content. The backdrop goes in first and the
 * container after it; the caller keeps the returned container and its own `shown` flag and passes
 * both to ShowPanelContent.
 */
#include "QNSidePanel.h"

#include "QNDevicePair.h"
#include "QNGUIColorAnimation.h"
#include "QNGUIComponent.h"
#include "QNGUIImage.h"

namespace {

constexpr float kFade = 0.35f;

}  // namespace

_QNGUIComponent* AddPanelBackdrop(_QNGUIComponent& panel)
{
    auto* background = new _QNGUIImage;
    background->SetImage("substrate_board.png");
    background->FillParent();
    panel.AddSubview(background);

    auto* container = new _QNGUIComponent;
    container->_enabled = true;
    container->SetSize(panel.GetWidth(), panel.GetHeight());
    container->FillParent();
    panel.AddSubview(container);
    return container;
}

void AddPanelShadow(_QNGUIComponent& panel, int edge)
{
    const bool left = edge == kLayoutLeft;
    auto* shadow = new _QNGUIComponent;
    shadow->SetSize(TabletOrPhone(12.0f, 6.0f), panel.GetHeight());
    shadow->SetAlignment((left ? kLayoutLeft : kLayoutRight) | kLayoutTop | kLayoutBottom, 0, 0);
    // Corners: top-left, bottom-left, top-right, bottom-right.
    const float dark = 120.0f;
    // Despite their names, `near` is the alpha of the two left corners and `far` that of the two
    // right ones. For the left edge they are 120 and 0, for the right edge 0 and 120.
    const float near = left ? dark : 0.0f;
    const float far = left ? 0.0f : dark;
    const float colours[16] = {0, 0, 0, near, 0, 0, 0, near, 0, 0, 0, far, 0, 0, 0, far};
    shadow->SetCornerColors(colours);
    panel.AddSubview(shadow);
}

void ShowPanelContent(_QNGUIComponent& container, bool& shown, bool show, bool fade)
{
    if (show == shown)
        return;
    // Records the target at once; during a fade out the container is still visible although
    // `shown` is already false.
    shown = show;
    if (show)
    {
        container._visible = true;
        if (fade)
            container.FadeIn(nullptr, true, kFade);
    }
    else if (fade)
        container.FadeOut(nullptr, true, kFade)->_hideTargetAtEnd = true;
    else
        container._visible = false;
}
