/*
 * Places one component beside another by turning the anchor's margins, size and layout flags into
 * margins for the component. The public forms differ only in the side and the centring they pass
 * to Place, which reparents the component, works out one axis from the side and the other from the
 * centring, and sets both with the anchor's flags. Sizes are read at the call, so the component
 * needs its final size before it.
 */
#include "QNPlacement.h"

#include "QNGUIComponent.h"
#include "QNGUIScaleAnimation.h"

#include <cmath>

namespace {

// Rounds towards zero, so 7 gives 3 and -7 gives -3.
float Half(float v)
{
    return std::trunc(v * 0.5f);
}

enum class Side
{
    Left,
    Right,
    Below,
    Above,
};

void Place(_QNGUIComponent* component, _QNGUIComponent* anchor, float dx, float dy, Side side, bool centred)
{
    if (!component || !anchor || !anchor->GetParent())
        return;
    anchor->GetParent()->AddSubview(component, -1);
    const int flags = anchor->GetLayoutFlags();
    const float ax = anchor->GetMarginX(), ay = anchor->GetMarginY();
    const float aw = anchor->GetWidth(), ah = anchor->GetHeight();
    const float w = component->GetWidth(), h = component->GetHeight();
    float x = 0.0f, y = 0.0f;
    if (side == Side::Left || side == Side::Right)
    {
        // "Right of" a right-aligned anchor is towards the edge its position is measured from.
        const float sign = side == Side::Right ? 1.0f : -1.0f;
        // With margin 10, anchor width 40, component width 20 and dx 5, a left-aligned anchor
        // gives 55 on the right and -15 on the left; a right-aligned one swaps the two. A centred
        // anchor gives 10 plus or minus 35. With none of the three flags x stays 0.
        if (flags & kLayoutLeft)
            x = side == Side::Right ? ax + aw + dx : ax - w - dx;
        else if (flags & kLayoutRight)
            x = side == Side::Right ? ax - w - dx : ax + aw + dx;
        else if (flags & kLayoutCenterX)
            x = ax + sign * (Half(aw) + Half(w) + dx);
        y = ay + dy;
        // Equal margins line up edges under top or bottom flags but centres under the centre flag,
        // so each case corrects only the other. For heights 40 and 20 the shift is 10: added to
        // centre the component, or subtracted to bring its top level with the anchor's.
        if (centred && (flags & (kLayoutTop | kLayoutBottom)))
            y += Half(ah - h);
        else if (!centred && (flags & kLayoutCenterY))
            y -= Half(ah - h);
    }
    else
    {
        const float sign = side == Side::Below ? 1.0f : -1.0f;
        if (flags & kLayoutTop)
            y = side == Side::Below ? ay + ah + dy : ay - h - dy;
        else if (flags & kLayoutBottom)
            y = side == Side::Below ? ay - h - dy : ay + ah + dy;
        else if (flags & kLayoutCenterY)
            y = ay + sign * (Half(ah) + Half(h) + dy);
        x = ax + dx;
        if (centred && (flags & (kLayoutLeft | kLayoutRight)))
            x += Half(aw - w);
        else if (!centred && (flags & kLayoutCenterX))
            x -= Half(aw - w);
    }
    component->SetAlignment(flags, x, y);
}

}  // namespace

void PlaceLeftOf(_QNGUIComponent* component, _QNGUIComponent* anchor, float dx, float dy)
{
    Place(component, anchor, dx, dy, Side::Left, false);
}

void PlaceLeftOfCentered(_QNGUIComponent* component, _QNGUIComponent* anchor, float dx, float dy)
{
    Place(component, anchor, dx, dy, Side::Left, true);
}

void PlaceRightOf(_QNGUIComponent* component, _QNGUIComponent* anchor, float dx, float dy)
{
    Place(component, anchor, dx, dy, Side::Right, false);
}

void PlaceRightOfCentered(_QNGUIComponent* component, _QNGUIComponent* anchor, float dx, float dy)
{
    Place(component, anchor, dx, dy, Side::Right, true);
}

void PlaceBelow(_QNGUIComponent* component, _QNGUIComponent* anchor, float dx, float dy)
{
    Place(component, anchor, dx, dy, Side::Below, false);
}

void PlaceBelowCentered(_QNGUIComponent* component, _QNGUIComponent* anchor, float dx, float dy)
{
    Place(component, anchor, dx, dy, Side::Below, true);
}

void PlaceAbove(_QNGUIComponent* component, _QNGUIComponent* anchor, float dx, float dy)
{
    Place(component, anchor, dx, dy, Side::Above, false);
}

// For a top-left anchor at 100, 50 sized 60 by 20, a component of 40 by 30 with dx 0 and dy 5
// lands at x 110, y 15.
void PlaceAboveCentered(_QNGUIComponent* component, _QNGUIComponent* anchor, float dx, float dy)
{
    Place(component, anchor, dx, dy, Side::Above, true);
}

void PlayBounce(_QNGUIComponent* component)
{
    if (!component)
        return;
    component->SetScale(1.05f);
    // The easing is set on the animation ScaleTo returns, which is used without a null test.
    _QNGUIScaleAnimation* bounce = component->ScaleTo(nullptr, 1.0f, 0.5f);
    bounce->_easing = kEasingSpring;
    bounce->_p1 = 0.5f;
    bounce->_p2 = 30.0f;
}
