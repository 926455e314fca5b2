/*
 * Tests the eight functions that place a component beside an anchor. A table drives the first
 * test: each row builds a parent, an anchor and a filler sibling, calls one function, then checks
 * the margins and the resulting position. The second test checks that missing arguments or a
 * missing parent change nothing.
 */
#include "QNGUIComponent.h"
#include "QNPlacement.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using PlaceFn = void (*)(_QNGUIComponent*, _QNGUIComponent*, float, float);

struct PlacementCase
{
    const char* name;
    PlaceFn place;
    // Set on the anchor and expected on the placed component afterwards, so both measure from the
    // same edges.
    int flags;
    float ax, ay, aw, ah;  // the anchor's position (as its flags measure it) and size
    // The placed component's size, then its offsets. Along the placing direction an offset widens
    // the gap: left of 100 with width 30 and dx 5 gives 65.
    float w, h, dx, dy;
    float x, y;            // the component's position as the same flags measure it
    float left, top;       // and where that puts it in a 320 x 200 parent
};

// Margins grow away from the edge they are measured from. In the second row the component goes
// right of a right-aligned anchor, so its margin is 10 - 20 - 4 = -14 and its left edge is 320 -
// 20 + 14 = 314.
const PlacementCase kCases[] = {
    {"below, centred, left-top anchor", PlaceBelowCentered, 0x3, 10, 20, 100, 40, 30, 10, 0, 5, 45, 65, 45, 65},
    {"right of a right-aligned anchor sits right of it", PlaceRightOf, 0x6, 10, 20, 50, 30, 20, 10, 4, 0, -14, 20, 314,
     20},
    {"left of a left-aligned anchor", PlaceLeftOf, 0x3, 100, 50, 40, 20, 30, 10, 5, 2, 65, 52, 65, 52},
    {"left of, centred down", PlaceLeftOfCentered, 0x3, 100, 50, 40, 20, 30, 10, 5, 2, 65, 57, 65, 57},
    {"right of, centred across the parent", PlaceRightOf, 0x12, 0, 0, 100, 20, 20, 10, 3, 0, 63, 0, 213, 0},
    {"left of a centred anchor, its top kept", PlaceLeftOf, 0x21, 8, 10, 40, 30, 20, 10, 2, 0, 8 - 20 - 2, 0, -14, 95},
    {"above a bottom-aligned anchor", PlaceAbove, 0x9, 10, 30, 60, 20, 30, 10, 0, 5, 10, 55, 10, 135},
    {"above, centred on a bottom-aligned anchor", PlaceAboveCentered, 0x9, 10, 30, 60, 20, 30, 10, 0, 5, 25, 55, 25,
     135},
    {"below a centred anchor", PlaceBelow, 0x30, 0, 0, 100, 40, 30, 10, 2, 4, -33, 29, 112, 124},
    {"below an anchor without a vertical rule", PlaceBelow, 0x1, 10, 20, 100, 40, 30, 10, 0, 5, 10, 0, 10, 0},
    {"left of an anchor without a horizontal rule", PlaceLeftOf, 0x2, 10, 20, 100, 40, 30, 10, 5, 0, 0, 20, 0, 20},
};

TEST(Placement, NextToTheAnchorAsItsFlagsMeasure)
{
    for (const PlacementCase& c : kCases)
    {
        SCOPED_TRACE(c.name);
        _QNGUIComponent parent;
        parent.SetSize(320, 200);
        auto* anchor = new _QNGUIComponent();
        anchor->SetSize(c.aw, c.ah);
        anchor->SetAlignment(c.flags, c.ax, c.ay);
        parent.AddSubview(anchor);
        // This filler sits above the anchor, so index 2 proves the component went to the end of
        // the list and not just behind its anchor.
        parent.AddSubview(new _QNGUIComponent());
        auto* component = new _QNGUIComponent();
        component->SetSize(c.w, c.h);
        // The component has no parent yet; the function itself must add it to the anchor's parent.
        c.place(component, anchor, c.dx, c.dy);
        EXPECT_EQ(component->GetParent(), &parent);
        EXPECT_EQ(parent.GetSubview(2), component);  // on top
        EXPECT_EQ(component->GetLayoutFlags(), c.flags);
        EXPECT_FLOAT_EQ(component->GetMarginX(), c.x);
        EXPECT_FLOAT_EQ(component->GetMarginY(), c.y);
        EXPECT_FLOAT_EQ(component->GetX(), c.left);
        EXPECT_FLOAT_EQ(component->GetY(), c.top);
    }
}

TEST(Placement, NothingWithoutComponentAnchorOrParent)
{
    _QNGUIComponent loose;
    auto component = std::make_unique<_QNGUIComponent>();
    component->SetPosition(7, 8);
    for (PlaceFn place : {PlaceLeftOf, PlaceLeftOfCentered, PlaceRightOf, PlaceRightOfCentered, PlaceBelow,
                          PlaceBelowCentered, PlaceAbove, PlaceAboveCentered})
    {
        // loose has no parent, so there is nothing to add the component to. An offset of 1 would
        // show up in the position checked below if it were applied.
        place(component.get(), &loose, 1, 1);
        place(component.get(), nullptr, 1, 1);
        place(nullptr, &loose, 1, 1);
    }
    EXPECT_EQ(component->GetParent(), nullptr);
    EXPECT_EQ(component->GetX(), 7);
    EXPECT_EQ(component->GetY(), 8);
}

}  // namespace
