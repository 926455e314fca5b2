#pragma once

#include "QNGUIComponent.h"

class _QNBaseEntity;
class _QNCallback;
class _QNCloud;

// What ShowPopover is asked to show, filled by the caller and read once.
struct _QNPopoverDescription
{
    enum Kind : int
    {
        kSimple = 0,
        kCloud = 1,
        kCombo = 2,  // any kind not listed is a combo
        kRect = 3,
        kSmile = 4,
    };
    // Placement bits of cloud and smile popovers.
    static constexpr int kPreferLeft = 4;
    static constexpr int kPreferAbove = 8;

    int kind = kCloud;
    int bubbleKind = 0;  // the cloud frame kind of cloud and smile popovers
    int placement = kPreferAbove | kPreferLeft;
    void* user = nullptr;
    _QNGUIComponent* anchor = nullptr;
    float offsets[4] = {0, 0, 0, 0};  // added to the anchor's screen bounds: left, top, right, bottom
    float padding[4] = {0, 0, 0, 0};  // of the bubble around the content
    _QNCallback* closed = nullptr;    // owned; run with the popover when it starts hiding
};

// A screen-sized layer over everything else of layer 1 holding a bubble that points at a
// component; the next tap hides it. It does not swallow touches (a rect popover does), so the tap
// still reaches what lies below, and it takes no keys.
class _QNPopover : public _QNGUIComponent
{
public:
    enum Style : int
    {
        kStyleSimple = 0,
        kStyleCloud = 1,
        kStyleCombo = 2,
        kStyleRect = 3,
    };

    ~_QNPopover() override;

    // Takes the content (owned from now on) and the description's values; the closed callback
    // stays with the description's owner, who hands it over with SetClosedCallback.
    virtual void SetUp(_QNGUIComponent* content, const _QNPopoverDescription& description) = 0;
    // Pops the bubble in and fades the popover in.
    void Show();
    // Fades out (the bubble shrinks) with the completion at the end; nothing when already hiding.
    void Hide(_QNCallback* completion);

    bool HandleKey(int keyCode) override;

    // Owned; replace (and delete) the previous one.
    void SetTapCallback(_QNCallback* callback);
    void SetClosedCallback(_QNCallback* callback);

    int GetStyle() const { return _style; }
    bool IsClosing() const { return _closing; }
    _QNGUIComponent* GetContent() const { return _content; }
    void* GetUser() const { return _user; }
    void SetUser(void* user) { _user = user; }

protected:
    explicit _QNPopover(int style);
    // The area's tap: runs the tap callback; the touch goes on unless the popover swallows it.
    bool OnAreaTapped(_QNGUIComponent* sender);
    // Screen bounds of the anchor with the offsets added: L', T', R', B'.
    void AnchorBounds(_QNBaseEntity* anchor, float& l, float& t, float& r, float& b) const;
    // Wraps the content in a cloud of the kind, added on top, and follows the anchor.
    _QNCloud* MakeBubble(_QNGUIComponent* content, const _QNPopoverDescription& description, int frameKind);

    bool _closing = false;
    _QNCallback* _tapCallback = nullptr;
    _QNCallback* _closedCallback = nullptr;
    int _style;
    _QNGUIComponent* _content = nullptr;  // the bubble, or the content itself (simple)
    void* _user = nullptr;
    float _offsets[4] = {0, 0, 0, 0};
    int _placement = 0;
};

// Content in the middle of a dimmed screen, closed only by its close button at the top right.
class _QNSimplePopover : public _QNPopover
{
public:
    _QNSimplePopover();
    void SetUp(_QNGUIComponent* content, const _QNPopoverDescription& description) override;

    _QNGUIComponent* GetCloseButton() const { return _closeButton; }

private:
    _QNGUIComponent* _closeButton = nullptr;  // a child
};

// A bubble that opens on the side of its anchor where it fits, preferring the placement's sides.
class _QNCloudPopover : public _QNPopover
{
public:
    _QNCloudPopover();
    void SetUp(_QNGUIComponent* content, const _QNPopoverDescription& description) override;

protected:
    void Place(_QNBaseEntity* planet, _QNBaseEntity* satellite, int eventId, void* argument);
};

// A cloud popover that also closes on the close key.
class _QNSmilePopover : public _QNCloudPopover
{
public:
    bool HandleKey(int keyCode) override;
};

// The list of a combo box: opens over its anchor, downwards from its top or upwards from its bottom.
class _QNComboPopover : public _QNPopover
{
public:
    _QNComboPopover();
    void SetUp(_QNGUIComponent* content, const _QNPopoverDescription& description) override;

private:
    void Place(_QNBaseEntity* planet, _QNBaseEntity* satellite, int eventId, void* argument);
};

// A panel over a dimmed screen, placed on its anchor; it swallows the tap that hides it.
class _QNRectPopover : public _QNPopover
{
public:
    _QNRectPopover();
    void SetUp(_QNGUIComponent* content, const _QNPopoverDescription& description) override;

private:
    void Place(_QNBaseEntity* planet, _QNBaseEntity* satellite, int eventId, void* argument);
};
