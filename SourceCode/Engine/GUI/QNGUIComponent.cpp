/*
 * Lays out, transforms, colours and draws a tree of rectangles, and hands touches, keys and
 * gestures down it. Setters store values, push inherited ones to the children and raise dirty
 * flags; Update turns those into matrices, corners and vertex colours, which Draw then uses as
 * they are. Update and the input methods may run handlers that delete components, so they walk
 * snapshots of the child lists, while layout, colour and drawing walk the live lists. The screen
 * size, the clip stack and the walk stacks are shared by the components without a lock, so they
 * belong to one thread.
 */
#include "QNGUIComponent.h"
#include "QNGUIInViewOnly.h"

#include "QNAssert.h"
#include "QNGUI.h"
#include "QNGUIAnimationManager.h"
#include "QNGUIColorAnimation.h"
#include "QNGUIMoveAnimation.h"
#include "QNGUIPulseAnimation.h"
#include "QNGUIResizeAnimation.h"
#include "QNGUIRotateAnimation.h"
#include "QNGUIScaleAnimation.h"
#include "QNRenderer.h"
#include "QNShaderRegistry.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace {

float s_screenWidth = 0.0f;
float s_screenHeight = 0.0f;
float s_screenScale = 1.0f;

struct ScissorRect
{
    int x, y, w, h;
};
// Clipping components nest: each one clips to its own rectangle within its ancestors'.
std::vector<ScissorRect> s_scissors;

// Half-open interval overlap on both axes; rects are min x, min y, max x, max y.
bool RectsOverlap(const float a[4], const float b[4])
{
    // Two intervals overlap when one starts within the other: 0..10 and 10..20 do not, but an
    // empty one at 5 does overlap 0..10, so a component of zero size still counts as inside.
    auto overlap = [](float aMin, float aMax, float bMin, float bMax) {
        return (aMin <= bMin && bMin < aMax) || (bMin <= aMin && aMin < bMax);
    };
    return overlap(a[0], a[2], b[0], b[2]) && overlap(a[1], a[3], b[1], b[3]);
}

// The lists updated in view only: the size their children were last laid out against, and where
// the next update's catching up of rows out of view starts. Few components are such lists: the
// others pay one test of an empty table.
struct InViewList
{
    // No ordinary size is -1, so the first layout after switching the list on reaches the
    // children.
    std::array<float, 2> laidOut{-1.0f, -1.0f};
    // May run past the number of rows; Update takes it modulo the count when it uses it.
    std::size_t catchUp = 0;
};
std::unordered_map<const _QNGUIComponent*, InViewList> s_inViewOnly;
// Rows out of view a list's update brings up to date all the same: enough that a list settles
// within a few frames, few enough to cost little.
constexpr std::size_t kCatchUpRows = 32;

// Null for an ordinary component. The pointer survives other lists being added, since an
// unordered_map does not move its elements when it grows, but not the erasing of this list.
InViewList* InViewOnly(const _QNGUIComponent* list)
{
    if (s_inViewOnly.empty() || list == nullptr)
        return nullptr;
    const auto found = s_inViewOnly.find(list);
    return found != s_inViewOnly.end() ? &found->second : nullptr;
}

}  // namespace

// Switching on a list that is already on keeps its state, as emplace leaves an existing entry
// alone. The destructor removes the entry of a list that is still on.
void SetUpdateInViewOnly(_QNGUIComponent* list, bool on)
{
    if (on)
        s_inViewOnly.emplace(list, InViewList{});
    else
        s_inViewOnly.erase(list);
}

// ---- walks that survive their handlers ----
// Handlers run inside walks over child lists (a tap callback closing its window, a hold timer
// replacing a popover) and may delete components or change child lists. Each walk visits a
// snapshot of the list; a dying component blanks itself out of every snapshot and ends the walks
// it owns, so no walk touches a dead component. Both stacks keep their storage: walking allocates
// nothing once they have grown.
namespace {

struct WalkFrame
{
    const _QNGUIComponent* owner;
    bool ownerAlive;
};
std::vector<WalkFrame> s_walks;
std::vector<_QNGUIComponent*> s_walked;  // the snapshots of the walks in progress, innermost last

// One walk over one component's children. Walks must end in the reverse order of their start, as
// local variables do, because each cuts the shared stacks back to where it found them.
class Walk
{
public:
    explicit Walk(const _QNGUIComponent* owner) : _frame(s_walks.size()), _begin(s_walked.size()), _end(_begin)
    {
        // The owner is registered before any snapshot is taken, so its death is noticed even in a
        // handler that runs ahead of the child walk.
        s_walks.push_back({owner, true});
    }
    ~Walk()
    {
        s_walks.pop_back();
        s_walked.resize(_begin);
    }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

    // False once the owner died: touch nothing of it any more.
    bool OwnerAlive() const { return s_walks[_frame].ownerAlive; }
    // Takes the list to walk; nested walks have ended by now, so the snapshot lands on top.
    void Snapshot(const std::vector<_QNGUIComponent*>& children)
    {
        s_walked.resize(_begin);
        s_walked.insert(s_walked.end(), children.begin(), children.end());
        _end = s_walked.size();
    }
    // Stays the same when children die: their entries become null and are not removed, so the
    // indices of the others hold.
    std::size_t Count() const { return _end - _begin; }
    // Null when the child died during the walk.
    _QNGUIComponent* Child(std::size_t i) const { return s_walked[_begin + i]; }

private:
    // Positions and not pointers: a nested walk can grow the vectors and move their storage.
    std::size_t _frame, _begin, _end;
};

// Goes through both stacks to the end, since a component can own several nested walks and stand in
// several snapshots at once.
void ForgetInWalks(const _QNGUIComponent* dying)
{
    for (WalkFrame& walk : s_walks)
        if (walk.owner == dying)
            walk.ownerAlive = false;
    for (_QNGUIComponent*& child : s_walked)
        if (child == dying)
            child = nullptr;
}

}  // namespace

// Stores the values and touches no component: the new size reaches the off-screen test when a
// component's transform is next rebuilt.
void _QNGUIComponent::SetScreen(float width, float height, float scale)
{
    s_screenWidth = width;
    s_screenHeight = height;
    s_screenScale = scale;
}

float _QNGUIComponent::ScreenWidth()
{
    return s_screenWidth;
}

float _QNGUIComponent::ScreenHeight()
{
    return s_screenHeight;
}

float _QNGUIComponent::ScreenScale()
{
    return s_screenScale;
}

std::uint64_t& _QNGUIComponent::DrawCalls()
{
    static std::uint64_t calls = 0;
    return calls;
}

_QNGUIComponent::_QNGUIComponent()
{
    // Identity, so a child whose transform is built before this component's own has a usable
    // parent matrix.
    _matrix = MakeIdentityMatrix();
    _customMatrix = MakeIdentityMatrix();
}

// Deletes the whole subtree, but does not take the component out of its parent's list: whoever
// deletes a single child calls RemoveFromParent first, or the parent keeps a dead pointer.
_QNGUIComponent::~_QNGUIComponent()
{
    // No animation may use the component afterwards. First, while the component is whole: putting
    // the start values back goes through the setters (the base ones by now), and a colour
    // animation's corner colours could make a new background array.
    if (_animationCount != 0 && g_QNGUIAnimationManager)
        g_QNGUIAnimationManager->StopAllAnimations(this, true);
    delete[] _vertices;
    _vertices = nullptr;
    // The table is keyed by address: an entry left behind would apply to a later component created
    // at the same place.
    if (!s_inViewOnly.empty())
        s_inViewOnly.erase(this);
    // Children are destroyed in draw order; a child's destructor may not look at the list.
    std::vector<_QNGUIComponent*> children;
    children.swap(_subviews);
    // The children go while this component's fields still exist: stopping a child's animations can
    // call its SetAlpha or SetColor, which read the parent's values.
    for (_QNGUIComponent* child : children)
        delete child;
    // ---- input: no walk, touch record or callback outlives the component ----
    if (!s_walks.empty())
        ForgetInWalks(this);
    if (g_QNInputManager)
        g_QNInputManager->ForgetComponent(this);
    delete _timerCallback;
    delete _touchUpInsideCallback;
    delete _touchUpOutsideCallback;
    delete _touchDownCallback;
    delete _touchMovedInsideCallback;
    delete _touchMovedOutsideCallback;
    delete _keyPressCallback;
}

// ---- animations ----

namespace {

// Replaces the component's running animations of the new one's kind and hands it to the manager.
template <class Animation>
Animation* Run(_QNGUIComponent* component, Animation* animation, bool finishOthers)
{
    QN_ASSERT(g_QNGUIAnimationManager != nullptr);
    // Before Add, because the new animation is of the same kind and would be stopped with the
    // others. Its target must be set by now, since Add files it under that target.
    g_QNGUIAnimationManager->StopAnimation(component, animation->_kind, finishOthers);
    g_QNGUIAnimationManager->Add(animation);
    return animation;
}

// A new animation of the component with its completion and duration.
template <class Animation>
Animation* Make(_QNGUIComponent* component, _QNCallback* completion, float seconds)
{
    auto* animation = new Animation();
    animation->SetTarget(component);
    // The animation owns the completion from here on; with null nothing is called at the end.
    animation->SetCompletion(completion);
    animation->SetDuration(seconds);
    return animation;
}

// A fade of the alpha to `to`, from `from` when asked, else from the alpha the component shows.
_QNGUIColorAnimation* Fade(_QNGUIComponent* component, _QNCallback* completion, bool setStart, float from, float to,
                           float seconds)
{
    // Applied at once and not when the fade starts, so a delayed fade already shows `from` while
    // it waits; the animation then captures that value as its start.
    if (setStart)
        component->SetAlpha(from);
    // ColorTo has already handed the animation to the manager. Filling it in afterwards works
    // because an added animation does not run before the manager's next update.
    _QNGUIColorAnimation* animation = component->ColorTo();
    animation->_animateAlpha = true;
    animation->_endAlpha = to;
    animation->SetCompletion(completion);
    animation->SetDuration(seconds);
    return animation;
}

}  // namespace

// Returns an animation with no channel switched on and no duration; the caller sets both before
// the next update. Without a duration it would hold the start values until stopped. The manager
// owns it and deletes it when it is done, so the pointer is not for keeping.
_QNGUIColorAnimation* _QNGUIComponent::ColorTo()
{
    auto* animation = new _QNGUIColorAnimation();
    animation->SetTarget(this);
    return Run(this, animation, false);
}

// Ends at alpha 0 with the component still visible, so it goes on taking part in updates; a caller
// that wants it hidden sets _hideTargetAtEnd on the result.
_QNGUIColorAnimation* _QNGUIComponent::FadeOut(_QNCallback* completion, bool startOpaque, float seconds)
{
    return Fade(this, completion, startOpaque, 255.0f, 0.0f, seconds);
}

// Does not make the component visible: the manager advances animations of visible targets, so a
// hidden one has to be shown first or the fade never moves.
_QNGUIColorAnimation* _QNGUIComponent::FadeIn(_QNCallback* completion, bool startTransparent, float seconds)
{
    return Fade(this, completion, startTransparent, 0.0f, 255.0f, seconds);
}

_QNGUIPulseAnimation* _QNGUIComponent::Pulse()
{
    auto* animation = new _QNGUIPulseAnimation();
    animation->SetTarget(this);
    // Finished, not cancelled: a pulse puts back the scale and colours it changed.
    return Run(this, animation, true);
}

_QNGUIMoveAnimation* _QNGUIComponent::MoveTo(_QNCallback* completion, float x, float y, float seconds)
{
    auto* animation = Make<_QNGUIMoveAnimation>(this, completion, seconds);
    animation->_end[0] = x;
    animation->_end[1] = y;
    // Fast at first, then slowing: at half the time 0.5^1.8 = 0.29 of the way is left, so 71% is
    // done.
    animation->_easing = kEasingOut;
    return Run(this, animation, false);
}

_QNGUIScaleAnimation* _QNGUIComponent::ScaleTo(_QNCallback* completion, float scale, float seconds)
{
    auto* animation = Make<_QNGUIScaleAnimation>(this, completion, seconds);
    animation->_end[0] = animation->_end[1] = scale;
    animation->_easing = kEasingLinear;
    // An earlier scaling is cancelled where it stands, not put back, so the new one starts from
    // the scale on show without a jump.
    return Run(this, animation, false);
}

_QNGUIResizeAnimation* _QNGUIComponent::ResizeTo(_QNCallback* completion, float width, float height, float seconds)
{
    auto* animation = Make<_QNGUIResizeAnimation>(this, completion, seconds);
    animation->_end[0] = width;
    animation->_end[1] = height;
    return Run(this, animation, false);
}

// Sets no angle: what goes beyond the completion and the duration is set on the returned
// animation.
_QNGUIRotateAnimation* _QNGUIComponent::RotateTo(_QNCallback* completion, float seconds)
{
    return Run(this, Make<_QNGUIRotateAnimation>(this, completion, seconds), false);
}

void _QNGUIComponent::StopPulse()
{
    // Finished silently: the values the pulse captured come back and its completion does not run.
    if (g_QNGUIAnimationManager)
        g_QNGUIAnimationManager->StopAnimation(this, kAnimationPulse, true);
}

void _QNGUIComponent::StopAllAnimations()
{
    if (g_QNGUIAnimationManager)
        g_QNGUIAnimationManager->StopAllAnimations(this, true);
}

// ---- end of animations ----

// ---- child list ----

void _QNGUIComponent::AddSubview(_QNGUIComponent* child, int index)
{
    if (!child)
        return;
    // The child leaves its old place first, even in this same list, so `index` counts the list
    // without it: in A, B, C, adding A at 2 finds B, C and puts A at the end.
    child->RemoveFromParent();
    child->SetParent(this);
    // A negative index or one past the end appends, which draws the child last, in front of its
    // siblings.
    if (index < 0 || index >= static_cast<int>(_subviews.size()))
        _subviews.push_back(child);
    else
        _subviews.insert(_subviews.begin() + index, child);
    OnLayoutChanged();
}

void _QNGUIComponent::AddSubviewAtBottom(_QNGUIComponent* child)
{
    AddSubview(child, 0);
}

void _QNGUIComponent::InsertSubviewBefore(_QNGUIComponent* child, _QNGUIComponent* sibling)
{
    // The sibling's index is taken after the child left its old place, so a child that already
    // stood before the sibling does not land after it.
    if (child && child != sibling && child->GetParent() == this)
        child->RemoveFromParent();
    // A sibling that is not here gives -1, so the child goes to the front. When child and sibling
    // are the same, the index is its own and AddSubview puts it back there.
    auto it = std::find(_subviews.begin(), _subviews.end(), sibling);
    AddSubview(child, it == _subviews.end() ? -1 : static_cast<int>(it - _subviews.begin()));
}

// Sets the pointer and lays out against the new parent's size; it changes no child list, which is
// left to AddSubview and RemoveFromParent.
void _QNGUIComponent::SetParent(_QNGUIComponent* parent)
{
    if (parent == _parent)
        return;
    _parent = parent;
    // The old parent's cull result must not hide the component under the new one; the next
    // UpdateTransform works it out again.
    _outsideParent = false;
    Layout();
}

// Takes the subview out of the list but leaves its parent pointer set. RemoveFromParent is the
// call that does both.
void _QNGUIComponent::RemoveSubview(_QNGUIComponent* subview)
{
    QN_ASSERT(subview->GetParent() == this);
    DetachChild(subview);
    OnLayoutChanged();
}

void _QNGUIComponent::DetachChild(_QNGUIComponent* child)
{
    auto it = std::find(_subviews.begin(), _subviews.end(), child);
    if (it != _subviews.end())
        _subviews.erase(it);
}

void _QNGUIComponent::RemoveFromParent()
{
    if (_parent)
        _parent->RemoveSubview(this);
    // Cleared after RemoveSubview, which asserts that this component is still its child.
    _parent = nullptr;
    // Drops the old parent's share of the alpha: an own alpha of 255 under a parent at 128 showed
    // as 128 and becomes 255 again.
    SetAlpha(_alpha);
    Layout();
    OnLayoutChanged();
}

void _QNGUIComponent::RemoveAllSubviews(bool destroy)
{
    std::vector<_QNGUIComponent*> children;
    // Emptied first, so nothing that runs while the children are destroyed finds a dying one in
    // the list. Without `destroy` the children live on, with their parent pointer unchanged, and
    // are the caller's to delete.
    children.swap(_subviews);
    if (destroy)
        for (_QNGUIComponent* child : children)
            delete child;
    OnLayoutChanged();
}

namespace {

// Takes a child out of the drawing order so it can be put back elsewhere; false when absent.
bool TakeOut(std::vector<_QNGUIComponent*>& subviews, _QNGUIComponent* child)
{
    auto it = std::find(subviews.begin(), subviews.end(), child);
    if (it == subviews.end())
        return false;
    subviews.erase(it);
    return true;
}

} // namespace

void _QNGUIComponent::BringSubviewToFront(_QNGUIComponent* child)
{
    // The end of the list is drawn last and asked first for input. Reordering changes no parent
    // pointer and no layout, so neither is touched.
    if (_subviews.empty() || _subviews.back() == child)
        return;
    if (TakeOut(_subviews, child))
        _subviews.push_back(child);
}

void _QNGUIComponent::SendSubviewToBack(_QNGUIComponent* child)
{
    if (_subviews.empty() || _subviews.front() == child)
        return;
    if (TakeOut(_subviews, child))
        _subviews.insert(_subviews.begin(), child);
}

void _QNGUIComponent::MoveSubviewBelow(_QNGUIComponent* child, _QNGUIComponent* sibling)
{
    // TakeOut comes last in the test because it changes the list: after it succeeds the child has
    // to be put back. A child already at the bottom is below each sibling and stays.
    if (_subviews.empty() || _subviews.front() == child || !child || !sibling ||
        child->GetParent() != sibling->GetParent() || !TakeOut(_subviews, child))
        return;
    // Looked up after the child was taken out, as that shifts positions: in A, B, C, moving C
    // below A gives C, A, B. When sibling and child are the same it is not found, and the child
    // goes to the bottom.
    auto at = std::find(_subviews.begin(), _subviews.end(), sibling);
    _subviews.insert(at == _subviews.end() ? _subviews.begin() : at, child);
}

void _QNGUIComponent::MoveSubviewAbove(_QNGUIComponent* child, _QNGUIComponent* sibling)
{
    if (_subviews.empty() || _subviews.back() == child || !child || !sibling ||
        child->GetParent() != sibling->GetParent() || !TakeOut(_subviews, child))
        return;
    // In A, B, C, moving A above B leaves B, C and inserts after B, giving B, A, C.
    auto at = std::find(_subviews.begin(), _subviews.end(), sibling);
    _subviews.insert(at == _subviews.end() ? _subviews.end() : at + 1, child);
}

_QNGUIComponent* _QNGUIComponent::GetSubview(int index) const
{
    if (index < 0 || index >= static_cast<int>(_subviews.size()))
        return nullptr;
    return _subviews[index];
}

// Looks at direct children, not deeper, and returns the first in drawing order when several share
// the tag.
_QNGUIComponent* _QNGUIComponent::FindSubviewByTag(int tag) const
{
    for (_QNGUIComponent* child : _subviews)
        if (child->_tag == tag)
            return child;
    return nullptr;
}

void _QNGUIComponent::BringToFront()
{
    if (_parent)
        _parent->BringSubviewToFront(this);
}

void _QNGUIComponent::SendToBack()
{
    if (_parent)
        _parent->SendSubviewToBack(this);
}

void _QNGUIComponent::MoveBelow(_QNGUIComponent* sibling)
{
    if (_parent && sibling && sibling->GetParent() == _parent)
        _parent->MoveSubviewBelow(this, sibling);
}

// ---- layout and geometry ----

void _QNGUIComponent::Layout()
{
    _transformDirty = true;
    // The position is derived from the margins each time. Without a parent, or on an axis with no
    // high or centre flag, it is simply the low margin and the size stays.
    _position[0] = _margins[0];
    _position[1] = _margins[1];
    if (_parent)
    {
        const float* p = _parent->_size;
        for (int axis = 0; axis < 2; ++axis)
        {
            int low = axis == 0 ? kLayoutLeft : kLayoutTop;
            int high = axis == 0 ? kLayoutRight : kLayoutBottom;
            int center = axis == 0 ? kLayoutCenterX : kLayoutCenterY;
            float lowMargin = _margins[axis], highMargin = _margins[axis + 2];
            if ((_layoutFlags & low) && (_layoutFlags & high))
            {
                _position[axis] = lowMargin;
                // Pinned to both edges, the size follows the parent: 320 wide with margins 10 and
                // 20 gives 290. Negative margins make the child larger than its parent.
                _size[axis] = p[axis] - highMargin - lowMargin;
            }
            else if (_layoutFlags & high)
            {
                // The low margin now counts inwards from the far edge: in a parent 320 wide, a
                // child 100 wide with margin 10 stands at 210.
                _position[axis] = p[axis] - _size[axis] - lowMargin;
            }
            else if (_layoutFlags & center)
            {
                // The margin shifts it from the centre. Halves are cut off so the component stays
                // on whole units: 101 in 320 leaves 109.5, used as 109.
                _position[axis] = lowMargin + std::trunc((p[axis] - _size[axis]) * 0.5f);
            }
        }
    }
    // Children are laid out against this size alone: a long list that only moved leaves them be.
    if (InViewList* list = InViewOnly(this))
    {
        // The children still follow the move on screen, since UpdateTransform rebuilds the
        // matrices of the whole subtree whether or not they were laid out.
        if (list->laidOut[0] == _size[0] && list->laidOut[1] == _size[1])
            return;
        list->laidOut = {_size[0], _size[1]};
    }
    for (std::size_t i = 0; i < _subviews.size(); ++i)
        _subviews[i]->Layout();
}

void _QNGUIComponent::SetMargins(float left, float top, float right, float bottom)
{
    // The qualified name calls this class's SetLayout even where a subclass overrides it.
    _QNGUIComponent::SetLayout(kLayoutFill, left, top, right, bottom);
}

void _QNGUIComponent::SetLayout(int flags, float left, float top, float right, float bottom)
{
    _layoutFlags = flags;
    _margins[0] = left;
    _margins[1] = top;
    _margins[2] = right;
    _margins[3] = bottom;
    Layout();
}

void _QNGUIComponent::SetAlignment(int flags, float x, float y)
{
    _layoutFlags = flags;
    // SetPosition clears the right and bottom margins, so x and y serve as the offset from
    // whichever edge or centre the flags name.
    SetPosition(x, y);
}

void _QNGUIComponent::SetPosition(float x, float y)
{
    // Written to the margins because Layout would overwrite a position set directly. On a
    // stretched axis this also changes the size, as the far margin becomes 0.
    _margins[0] = x;
    _margins[1] = y;
    _margins[2] = 0.0f;
    _margins[3] = 0.0f;
    Layout();
}

void _QNGUIComponent::SetCenter(float x, float y)
{
    // Uses the size at this moment, so the size is set first; a later resize does not centre
    // again. A width of 51 counts as 25 to the left.
    SetPosition(x - std::trunc(_size[0] * 0.5f), y - std::trunc(_size[1] * 0.5f));
}

void _QNGUIComponent::SetSize(float width, float height)
{
    // On an axis held at both edges the given size is ignored: the parent's size and the margins
    // decide it.
    bool stretchedX = (_layoutFlags & kLayoutLeft) && (_layoutFlags & kLayoutRight);
    bool stretchedY = (_layoutFlags & kLayoutTop) && (_layoutFlags & kLayoutBottom);
    if (!stretchedX)
        _size[0] = width;
    if (!stretchedY)
        _size[1] = height;
    Layout();
}

void _QNGUIComponent::SetScale(float scale)
{
    SetScaleXY(scale, scale);
}

void _QNGUIComponent::SetScaleXY(float sx, float sy)
{
    // Acts in the matrix alone: size and layout keep their unscaled values, and the children are
    // scaled through their parent's matrix.
    _scale[0] = sx;
    _scale[1] = sy;
    _transformDirty = true;
}

void _QNGUIComponent::SetRotation(float degrees)
{
    _rotation = degrees;
    _transformDirty = true;
}

void _QNGUIComponent::SetClipping(bool on)
{
    _clipping = on;
    SetSize(_size[0], _size[1]);
}

void _QNGUIComponent::SetEnabled(bool on)
{
    // Replaces the component's own colour, so a tint set earlier is lost and enabling returns to
    // white. The grey also reaches children that inherit colour; a disabled component's timer
    // stands still.
    if (on)
        SetColor(255.0f, 255.0f, 255.0f, 255.0f);
    else
        SetColor(127.0f, 127.0f, 127.0f, 255.0f);
    _enabled = on;
}

void _QNGUIComponent::SetAnchor(float x, float y)
{
    // A fraction of the size, 0.5 being the middle: the point that scaling and rotation leave in
    // place.
    _anchor[0] = x;
    _anchor[1] = y;
}

void _QNGUIComponent::SetCustomMatrix(const _QNMatrix3* matrix)
{
    if (!matrix)
    {
        _hasCustomMatrix = false;
        return;
    }
    _hasCustomMatrix = true;
    // Copied, so the caller's matrix need not live on. It stands in for the parent's matrix when
    // the transform is built, with the component's own placement still applied.
    _customMatrix = *matrix;
}

// ---- colour ----

void _QNGUIComponent::SetColor(float r, float g, float b, float a)
{
    _ownColor = {r, g, b, a};
    if (_parent && _inheritColor)
    {
        const _QNColor& p = _parent->_inheritedColor;
        // A channel of 200 under a parent at 127 becomes 99.6. The own colour is kept beside the
        // product so that it can be worked out again when the parent changes.
        _inheritedColor = {r * p.r / 255.0f, g * p.g / 255.0f, b * p.b / 255.0f, a * p.a / 255.0f};
    }
    else
    {
        _inheritedColor = _ownColor;
    }
    _colorDirty = true;
    for (std::size_t i = 0; i < _subviews.size(); ++i)
    {
        _QNGUIComponent* child = _subviews[i];
        // Setting a child's own colour again makes it pick up the new parent colour and pass it
        // on, down to the leaves.
        child->SetColor(child->_ownColor.r, child->_ownColor.g, child->_ownColor.b, child->_ownColor.a);
    }
}

void _QNGUIComponent::SetColorMultiplier(float r, float g, float b, float a)
{
    _colorMultiplier[0] = r;
    _colorMultiplier[1] = g;
    _colorMultiplier[2] = b;
    _colorMultiplier[3] = a;
    _colorDirty = true;
    // The factors are handed down as they are, replacing the ones the children had, not multiplied
    // with them.
    for (std::size_t i = 0; i < _subviews.size(); ++i)
        _subviews[i]->SetColorMultiplier(r, g, b, a);
}

void _QNGUIComponent::ResetColorMultiplier()
{
    SetColorMultiplier(1.0f, 1.0f, 1.0f, 1.0f);
}

void _QNGUIComponent::SetAlpha(float alpha)
{
    _alpha = alpha;
    // Alpha passes down even to children that do not inherit colour: 128 under a parent at 128
    // gives about 64. The children are set again after this line because they read the new value.
    _effectiveAlpha = _parent ? _parent->_effectiveAlpha * alpha / 255.0f : alpha;
    for (std::size_t i = 0; i < _subviews.size(); ++i)
        _subviews[i]->SetAlpha(_subviews[i]->_alpha);
    _colorDirty = true;
}

void _QNGUIComponent::SetBackgroundColor(float r, float g, float b, float a)
{
    const float colors[16] = {r, g, b, a, r, g, b, a, r, g, b, a, r, g, b, a};
    SetCornerColors(colors);
}

void _QNGUIComponent::SetCornerColors(const float colors[16])
{
    std::memcpy(_cornerColors, colors, sizeof _cornerColors);
    // The four vertices are made when a corner first becomes visible, so a component without a
    // background has none and draws nothing itself. They are kept when the corners turn
    // transparent again.
    if (!_vertices && (colors[3] != 0.0f || colors[7] != 0.0f || colors[11] != 0.0f || colors[15] != 0.0f))
    {
        _vertices = new _QNVertex[4]();
        // The new vertices have no positions yet: rebuilding the transform marks them for
        // UpdateVertices.
        _transformDirty = true;
    }
    _colorDirty = true;
}

void _QNGUIComponent::SetInheritColor(bool inherit)
{
    // Read by SetColor, so it is set before the colour it should affect.
    _inheritColor = inherit;
}

void _QNGUIComponent::SetBrightness(float value)
{
    _brightness = value;
    // Offsets add up down the tree where colours multiply: 10 under a parent total of 20 gives 30.
    // Contrast and saturation below work the same way.
    _totalBrightness = _parent ? value + _parent->GetTotalBrightness() : value;
    for (std::size_t i = 0; i < _subviews.size(); ++i)
        _subviews[i]->SetBrightness(_subviews[i]->GetBrightness());
}

void _QNGUIComponent::SetContrast(float value)
{
    _contrast = value;
    _totalContrast = _parent ? value + _parent->GetTotalContrast() : value;
    for (std::size_t i = 0; i < _subviews.size(); ++i)
        _subviews[i]->SetContrast(_subviews[i]->GetContrast());
}

void _QNGUIComponent::SetSaturation(float value)
{
    _saturation = value;
    _totalSaturation = _parent ? value + _parent->GetTotalSaturation() : value;
    for (std::size_t i = 0; i < _subviews.size(); ++i)
        _subviews[i]->SetSaturation(_subviews[i]->GetSaturation());
}

void _QNGUIComponent::UpdateColor()
{
    _color.r = _inheritedColor.r * _colorMultiplier[0];
    _color.g = _inheritedColor.g * _colorMultiplier[1];
    _color.b = _inheritedColor.b * _colorMultiplier[2];
    // Two alphas meet here, the one of the colour and the one of the fade, both 0..255: 255 and
    // 128 give 128.
    _color.a = _inheritedColor.a * _colorMultiplier[3] * _effectiveAlpha / 255.0f;
    // The background takes its corner colours and the effective alpha, not _color, so SetColor
    // does not tint it.
    UpdateVertexColors();
}

// ---- frame work ----

void _QNGUIComponent::Update(float seconds)
{
    Walk walk(this);
    if (_enabled && _timerRunning && _timerInterval > 0.0f)
    {
        _timerElapsed += seconds;
        if (_timerElapsed > _timerInterval)
        {
            // Reset to zero before the handler, which may delete the component or restart the
            // timer. Time beyond the interval is dropped, so a long frame fires once.
            _timerElapsed = 0.0f;
            OnTimer();
            if (!walk.OwnerAlive())
                return;
        }
    }
    if (_shaderPending)
    {
        LoadShader();
        _shaderPending = false;
    }
    if (_colorDirty)
    {
        UpdateColor();
        _colorDirty = false;
    }
    // Before the vertices: it raises _verticesDirty, so a moved component gets its new corners in
    // this same frame.
    if (_transformDirty)
        UpdateTransform();
    if (_verticesDirty)
    {
        UpdateVertices();
        _verticesDirty = false;
    }
    // An update may add, remove or delete components: children added now wait for the next frame.
    walk.Snapshot(_subviews);
    // In a list updated in view only, the rows out of view with their own place settled wait,
    // but for a few each update in turn.
    const std::size_t count = walk.Count();
    // Equal to the count means an ordinary list, in which no child waits.
    std::size_t catchUp = count;
    if (InViewList* list = InViewOnly(this); list && count > 0)
    {
        catchUp = list->catchUp % count;
        // With 100 rows the updates start at 0, 32, 64, 96 and then 28, so each row out of view
        // has its turn about every fourth frame.
        list->catchUp = catchUp + kCatchUpRows;
    }
    for (std::size_t i = 0; i < count && walk.OwnerAlive(); ++i)
    {
        _QNGUIComponent* child = walk.Child(i);
        // The modulo term is the row's distance from the start of the turn, wrapping round:
        // starting at 96 of 100, row 2 is at distance 6 and is updated, row 50 is at 54 and waits.
        // A row with a dirty transform does not wait, as its cull result may be out of date.
        const bool waits = catchUp < count && child && child->IsCulled() && !child->_transformDirty &&
                           (i + count - catchUp) % count >= kCatchUpRows;
        // A handler may have moved the child to another parent since the snapshot; it is then that
        // parent's to update.
        if (child && child->_parent == this && child->_visible && !waits)
            child->Update(seconds);
    }
}

void _QNGUIComponent::UpdateTransform()
{
    // Cleared first, so a change made by the hooks below marks the component again for the next
    // update.
    _transformDirty = false;
    float px = _anchor[0] * _size[0], py = _anchor[1] * _size[1];
    // Applied to a point from the last factor to the first: anchor to the origin, scale, rotate,
    // then to its place. At position 10, width 100, anchor 0.5 and scale 2, the left edge 0 goes
    // to -50, -100 and then -40, the right edge to 160, and the centre stays at 60.
    _QNMatrix3 local = MultiplyMatrices(
        MultiplyMatrices(MultiplyMatrices(MakeTranslationMatrix(_position[0] + px, _position[1] + py),
                                          MakeRotationMatrix(_rotation)),
                         MakeScaleMatrix(_scale[0], _scale[1])),
        MakeTranslationMatrix(-px, -py));
    if (_hasCustomMatrix)
        _matrix = MultiplyMatrices(_customMatrix, local);
    else if (_parent)
        _matrix = MultiplyMatrices(_parent->_matrix, local);
    else
        _matrix = local;
    // Corner order is top left, bottom left, top right, bottom right, as the triangle strip needs
    // it; the clip rectangle relies on it too.
    const float xs[4] = {0.0f, 0.0f, _size[0], _size[0]};
    const float ys[4] = {0.0f, _size[1], 0.0f, _size[1]};
    for (int i = 0; i < 4; ++i)
        TransformPoint(_matrix, xs[i], ys[i], _quad[i].x, _quad[i].y);
    // The upright box around the four corners, which is larger than the component when it is
    // rotated.
    _bounds[0] = _bounds[2] = _quad[0].x;
    _bounds[1] = _bounds[3] = _quad[0].y;
    for (int i = 1; i < 4; ++i)
    {
        _bounds[0] = std::min(_bounds[0], _quad[i].x);
        _bounds[1] = std::min(_bounds[1], _quad[i].y);
        _bounds[2] = std::max(_bounds[2], _quad[i].x);
        _bounds[3] = std::max(_bounds[3], _quad[i].y);
    }
    _outsideParent = _parent ? !RectsOverlap(_parent->_bounds, _bounds) : false;
    const float screen[4] = {0.0f, 0.0f, s_screenWidth, s_screenHeight};
    _outsideScreen = !RectsOverlap(screen, _bounds);
    _verticesDirty = true;
    // The hooks run once the new corners and bounds are in place, but before the children's are.
    OnLayoutChanged();
    Notify(0, nullptr);
    // Children are rebuilt even when not dirty themselves, because their matrices contain this
    // one.
    for (std::size_t i = 0; i < _subviews.size(); ++i)
        _subviews[i]->UpdateTransform();
}

void _QNGUIComponent::Draw()
{
    DrawSelf();
    DrawSubviews();
}

void _QNGUIComponent::DrawSubviews()
{
    // Clip rectangles are in drawable pixels: the frame sits at the renderer's viewport, whose own
    // scissor is the outermost clip (the window's bars lie outside it).
    const _QNRenderer::PixelRect& frame = _QNRenderer::Viewport();
    if (_clipping)
    {
        float s = _QNRenderer::ViewportScale(), H = s_screenHeight;
        // GL counts scissor rows from the bottom, the GUI from the top, so the lower corner gives
        // y: on a screen 480 high at scale 2, a component from 10 to 50 starts at 860 and is 80
        // high. Rounding outwards keeps partly covered pixels. The rectangle spans corners 0 and
        // 3, so it fits an unrotated component.
        ScissorRect r{frame.x + static_cast<int>(std::floor(_quad[0].x * s)),
                      frame.y + static_cast<int>(std::floor((H - _quad[1].y) * s)),
                      static_cast<int>(std::ceil((_quad[3].x - _quad[0].x) * s)),
                      static_cast<int>(std::ceil((_quad[3].y - _quad[0].y) * s))};
        const ScissorRect o = s_scissors.empty() ? ScissorRect{frame.x, frame.y, frame.width, frame.height}
                                                 : s_scissors.back();
        int x0 = std::max(r.x, o.x), y0 = std::max(r.y, o.y);
        int x1 = std::min(r.x + r.w, o.x + o.w), y1 = std::min(r.y + r.h, o.y + o.h);
        // Rectangles that do not meet give size 0, which clips everything away; glScissor rejects
        // a negative size.
        r = {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
        s_scissors.push_back(r);
        glEnable(GL_SCISSOR_TEST);
        glScissor(r.x, r.y, r.w, r.h);
    }
    for (std::size_t i = 0; i < _subviews.size(); ++i)
    {
        _QNGUIComponent* child = _subviews[i];
        // Skipping a child skips its whole subtree. This walks the live list, so drawing must not
        // add, remove or delete children.
        if (child->_visible && !child->IsCulled())
            child->Draw();
    }
    if (_clipping)
    {
        // Goes back to the enclosing clip, so siblings drawn next are not cut by this one. The
        // push and this pop both depend on _clipping, which must not change while the children
        // draw.
        s_scissors.pop_back();
        if (s_scissors.empty())
        {
            glScissor(frame.x, frame.y, frame.width, frame.height);
        }
        else
        {
            const ScissorRect& o = s_scissors.back();
            glScissor(o.x, o.y, o.w, o.h);
        }
    }
}

void _QNGUIComponent::DrawSelf()
{
    // No background, or no usable shader program: the children are drawn all the same.
    if (!_vertices || _shaderProgram[0] < 0)
        return;
    // Through the state cache: what the previous draw left set is not set again, and the arrays
    // stay enabled for the next draw (which enables exactly its own).
    _QNGLStateCache& gl = _QNRenderer::GLState();
    gl.UseProgram(static_cast<GLuint>(_shaderProgram[0]));
    // The attribute pointers lead straight into _vertices, which GL reads during glDrawArrays, so
    // no array buffer may be bound here. The offsets count floats.
    const float* base = &_vertices[0].x;
    GLsizei stride = sizeof(_QNVertex);
    glVertexAttribPointer(_shaderProgram[1], 2, GL_FLOAT, GL_FALSE, stride, base + kVertexPosition);
    glVertexAttribPointer(_shaderProgram[2], 4, GL_FLOAT, GL_FALSE, stride, base + kVertexColor);
    gl.UseArrays(_QNGLStateCache::ArrayBit(_shaderProgram[1]) | _QNGLStateCache::ArrayBit(_shaderProgram[2]));
    // The projection is enough: the corners were already put through the component's matrix on the
    // CPU.
    gl.UniformMatrix4(_shaderProgram[3], _QNRenderer::ProjectionMatrix);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ++DrawCalls();
}

void _QNGUIComponent::UpdateVertices()
{
    if (!_vertices)
        return;
    for (int i = 0; i < 4; ++i)
    {
        _vertices[i].x = _quad[i].x;
        _vertices[i].y = _quad[i].y;
    }
}

void _QNGUIComponent::UpdateVertexColors()
{
    if (!_vertices)
        return;
    for (int i = 0; i < 4; ++i)
    {
        const float* c = &_cornerColors[i * 4];
        // The colour is multiplied by its alpha in advance: a red of 255 with corner alpha 255 and
        // effective alpha 128 is stored as 0.5 in both red and alpha.
        float a = c[3] / 255.0f * _effectiveAlpha / 255.0f;
        _vertices[i].r = c[0] / 255.0f * a;
        _vertices[i].g = c[1] / 255.0f * a;
        _vertices[i].b = c[2] / 255.0f * a;
        _vertices[i].a = a;
    }
}

void _QNGUIComponent::LoadShader()
{
    _shaderProgram[0] = GetShaderLocation(kShaderColor, kLocProgram);
    _shaderProgram[1] = GetShaderLocation(kShaderColor, kLocPosition);
    _shaderProgram[2] = GetShaderLocation(kShaderColor, kLocColor);
    _shaderProgram[3] = GetShaderLocation(kShaderColor, kLocMatrix);
}

// ---- input ----

namespace {

template <class Callback>
void Replace(Callback*& held, Callback* callback)
{
    // Setting the held callback again must not delete it; otherwise the component owns the new
    // one, and null just clears the old.
    if (held == callback)
        return;
    delete held;
    held = callback;
}

}  // namespace

// Sets the timer up without starting it: OnTouchDown does that, which makes it a hold timer. An
// interval of 0 or less never fires.
void _QNGUIComponent::SetTimerCallback(_QNTouchCallback* callback, float interval, bool oneShot)
{
    Replace(_timerCallback, callback);
    _timerInterval = interval;
    _timerOneShot = oneShot;
}

void _QNGUIComponent::SetTouchUpInsideCallback(_QNTouchCallback* callback)
{
    Replace(_touchUpInsideCallback, callback);
}

void _QNGUIComponent::SetTouchUpOutsideCallback(_QNTouchCallback* callback)
{
    Replace(_touchUpOutsideCallback, callback);
}

void _QNGUIComponent::SetTouchDownCallback(_QNTouchCallback* callback)
{
    Replace(_touchDownCallback, callback);
}

void _QNGUIComponent::SetKeyPressCallback(_QNKeyPressCallback* callback)
{
    Replace(_keyPressCallback, callback);
}

bool _QNGUIComponent::HandleTouches(int phase, _QNInputManager::TouchSet touches)
{
    // The touches of this phase that began inside this component.
    _QNInputManager::TouchSet inside;
    // The start point decides, not the present one, so a finger that slides off keeps reporting to
    // the component it pressed.
    for (_QNInputManager::Touch* touch : touches)
        if (touch->phase == phase && ContainsPoint(touch->startX, touch->startY))
            inside.Insert(touch);
    // The children are not asked either, so a part of a child that sticks out of this component
    // cannot be pressed.
    if (inside.empty())
        return false;

    Walk walk(this);
    walk.Snapshot(_subviews);
    // From last to first, the reverse of drawing, so the component on top gets the touch. The
    // first child to return true ends the search; each picks its own touches from the full set.
    for (std::size_t i = walk.Count(); i-- > 0;)
    {
        _QNGUIComponent* child = walk.Child(i);
        if (child && child->_parent == this && child->TakesPartInInput() && child->HandleTouches(phase, touches))
            return true;
        if (!walk.OwnerAlive())
            return false;
    }
    // Tested after the children, so a container that takes no touches itself still passes them on.
    if (!_touchable)
        return false;

    // Read before the handlers run: a handler may delete this component.
    const bool swallow = _swallowTouches;
    if (phase == kTouchBegan)
    {
        _QNInputManager::Touch* first = inside[0];
        if (_sharedTouches)
        {
            for (_QNInputManager::Touch* touch : inside)
                touch->AddOwner(this);
        }
        else
        {
            // A second finger does not press a component a finger already holds.
            for (_QNInputManager::Touch* touch : touches)
                if (touch->HasOwner(this))
                    return false;
            first->AddOwner(this);
            // Counts the touches of the whole dispatch, not just those inside, so a finger
            // elsewhere also prevents exclusive hold.
            if (_exclusiveTouch && touches.size() == 1)
                first->exclusive = true;
        }
        return OnTouchDown(first) || swallow;
    }

    // Moves and ends: each handler runs at most once per dispatch.
    bool insideFired = false, outsideFired = false, result = false;
    for (_QNInputManager::Touch* touch : inside)
    {
        if (!insideFired && ContainsPoint(touch->x, touch->y))
        {
            insideFired = true;
            result = phase == kTouchEnded ? OnTouchUpInside(touch) : OnTouchMovedInside(touch);
        }
        else if (!outsideFired)
        {
            outsideFired = true;
            result = phase == kTouchEnded ? OnTouchUpOutside(touch) : OnTouchMovedOutside(touch);
        }
        // Only locals are read after this, as the component may be gone.
        if (!walk.OwnerAlive())
            break;
    }
    return result || swallow;
}

bool _QNGUIComponent::HandleKey(int keyCode)
{
    Walk walk(this);
    walk.Snapshot(_subviews);
    for (std::size_t i = walk.Count(); i-- > 0;)
    {
        _QNGUIComponent* child = walk.Child(i);
        if (child && child->_parent == this && child->TakesPartInInput() && child->HandleKey(keyCode))
            return true;
        if (!walk.OwnerAlive())
            return false;
    }
    // Its own callback comes last, so a key goes to the frontmost descendant that wants it first.
    return OnKeyPress(keyCode);
}

bool _QNGUIComponent::HandleGesture(int state, float x, float y, float translationX, float translationY)
{
    Walk walk(this);
    walk.Snapshot(_subviews);
    for (std::size_t i = walk.Count(); i-- > 0;)
    {
        _QNGUIComponent* child = walk.Child(i);
        // Unlike touches, a gesture goes by its present point. The parent makes this test for its
        // child, so the component the gesture enters by is not tested here.
        if (child && child->_parent == this && child->TakesPartInInput() && child->ContainsPoint(x, y) &&
            child->HandleGesture(state, x, y, translationX, translationY))
            return true;
        if (!walk.OwnerAlive())
            return false;
    }
    return OnGesture(state, x, y, translationX, translationY);
}

void _QNGUIComponent::OnTimer()
{
    // Stopped before the callback, so the callback can set the timer running again; nothing of the
    // component is used after it, as it may delete it.
    if (_timerOneShot)
        _timerRunning = false;
    if (_timerCallback)
        _timerCallback->Invoke(this);
}

bool _QNGUIComponent::OnTouchDown(_QNInputManager::Touch*)
{
    if (_timerCallback)
    {
        // Each accepted press counts the hold from zero.
        _timerRunning = true;
        _timerElapsed = 0.0f;
    }
    const bool swallow = _swallowTouches;
    return (_touchDownCallback && _touchDownCallback->Invoke(this)) || swallow;
}

bool _QNGUIComponent::OnTouchUpInside(_QNInputManager::Touch*)
{
    // Letting go ends the hold before the callback runs, so a short tap does not fire the timer
    // later.
    _timerRunning = false;
    return _touchUpInsideCallback && _touchUpInsideCallback->Invoke(this);
}

bool _QNGUIComponent::OnTouchUpOutside(_QNInputManager::Touch*)
{
    _timerRunning = false;
    return _touchUpOutsideCallback && _touchUpOutsideCallback->Invoke(this);
}

bool _QNGUIComponent::OnTouchMovedInside(_QNInputManager::Touch*)
{
    // The hold timer runs on while the finger moves inside; leaving stops it below, and coming
    // back does not restart it.
    return _touchMovedInsideCallback && _touchMovedInsideCallback->Invoke(this);
}

bool _QNGUIComponent::OnTouchMovedOutside(_QNInputManager::Touch*)
{
    _timerRunning = false;
    return _touchMovedOutsideCallback && _touchMovedOutsideCallback->Invoke(this);
}

bool _QNGUIComponent::OnKeyPress(int keyCode)
{
    if (!_keyPressCallback)
        return false;
    // While a text input holds the focus, keys are its own.
    _QNKeyboardInput* focus = g_QNGUI ? g_QNGUI->GetFocus() : nullptr;
    // The focused input's own component still gets its callback; for others the key counts as not
    // taken and the search goes on.
    if (focus && focus->GetInputComponent() != this)
        return false;
    return _keyPressCallback->Invoke(keyCode, this);
}

bool _QNGUIComponent::OnGesture(int, float, float, float, float)
{
    // Not taken, so the gesture goes on to the siblings beneath and then to the parent.
    return false;
}
