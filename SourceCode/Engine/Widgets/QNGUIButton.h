#pragma once

#include "QNButtonStateDescription.h"
#include "QNGUIComponent.h"

#include <vector>

class _QNGUIImage;
class _QNGUIStretchedImage;
class _QNGUITextBox;

// The toolkit's button: layers (images, stretched frames, a caption or components of the owner's
// own) each shown in the look of the button's state, normal or pressed. It turns touches into
// states, can ignore a second press within half a second, and leaves the reaction to the tap to
// the touch-up-inside callback.
class _QNGUIButton : public _QNGUIComponent
{
public:
    static constexpr int kNormal = 0;
    static constexpr int kPressed = 1;
    // Presses closer together than this (seconds) are ignored while the tap guard is on.
    static constexpr float kTapGuard = 0.5f;

    struct StateLayer
    {
        _QNGUIComponent* component;  // a child of the button
        _QNButtonStateDescription description;
    };

    _QNGUIButton();

    void Update(float seconds) override;
    void SetPosition(float x, float y) override;
    bool OnTouchDown(_QNInputManager::Touch* touch) override;
    bool OnTouchUpInside(_QNInputManager::Touch* touch) override;
    bool OnTouchMovedInside(_QNInputManager::Touch* touch) override;
    bool OnTouchMovedOutside(_QNInputManager::Touch* touch) override;
    // The caption's alignments (0 left or top, 1 centred, 2 right or bottom) and text; nothing
    // without a caption.
    virtual void SetText(const char* text, int horizontalAlignment, int verticalAlignment);
    // Shows every layer in the current state, in the order they were added.
    virtual void ApplyState();

    // Each adds a layer on top of the button's children, shown in the normal state; the button
    // keeps a copy of the description with its kind set.
    _QNGUIImage* AddImageState(const _QNButtonStateDescription& description);
    _QNGUIStretchedImage* AddFrameState(const _QNButtonStateDescription& description);
    // A centred text box; the names are fonts, shown at the state's font size.
    _QNGUITextBox* AddCaptionState(const _QNButtonStateDescription& description);
    // Adopts the owner's component as a child.
    _QNGUIComponent* AddComponentState(_QNGUIComponent* component, const _QNButtonStateDescription& description);
    void ApplyLayerState(StateLayer& layer, int state);

    _QNGUIButton* SetTapThrottle(bool on);
    // The description of the first layer of that kind, else of the first layer; the button must
    // have a layer.
    _QNButtonStateDescription& GetStateDescription(int kind);

    int GetState() const { return _state; }
    bool IsLatched() const { return _latched; }
    const std::vector<StateLayer>& GetLayers() const { return _layers; }
    _QNGUIImage* GetImageLayer() const { return _imageLayer; }
    _QNGUIStretchedImage* GetFrameLayer() const { return _frameLayer; }
    _QNGUITextBox* GetCaptionLayer() const { return _captionLayer; }

    // A toggle: the first tap leaves it pressed, the next releases it (set by its owner).
    bool _sticky = false;

protected:
    StateLayer& AddLayer(_QNGUIComponent* component, const _QNButtonStateDescription& description, int kind);
    void SetState(int state);

    std::vector<StateLayer> _layers;
    _QNGUIImage* _imageLayer = nullptr;
    _QNGUIStretchedImage* _frameLayer = nullptr;
    _QNGUITextBox* _captionLayer = nullptr;
    bool _tapThrottle = false;
    bool _tapAccepted = false;
    bool _pressRecorded = false;
    float _lastPressTime = 0.0f;
    bool _latched = false;
    int _state = kNormal;
};

// Presses and releases the component as a tap would, so its tap callback fires (keyboard and back
// key shortcuts).
void SimulateClick(_QNGUIComponent* component);
