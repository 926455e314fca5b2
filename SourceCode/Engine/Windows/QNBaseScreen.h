#pragma once

#include "QNGUIComponent.h"

class _QNCallback;
class _QNIntent;

// What the GUI manager shows: one screen at a time on GUI layer 0. The manager builds it, asks
// whether it is ready, shows it behind the loading view, offers it the intents and tells it when
// it is left and replaced. A screen that loads asynchronously clears _ready in its constructor
// and calls SetReady when done.
class _QNBaseScreen : public _QNGUIComponent
{
public:
    _QNBaseScreen();
    ~_QNBaseScreen() override;

    virtual void BuildUI() {}
    // The ready screen is on layer 0; the loading view is about to fade out.
    virtual void OnShow() {}
    // The loading view has faded out.
    virtual void OnShown() { _shown = true; }
    // A switch away begins, or the ready screen is dropped for a switch requested meanwhile.
    virtual void OnLeave() { _leaving = true; }
    // Just before deletion.
    virtual void OnReplace(int nextKind) { (void)nextKind; }
    // Called first by every override: an intent for the menu switches there from any other screen
    // unless it asks the player first. Never consumes the intent.
    virtual void HandleIntent(_QNIntent* intent);
    virtual bool IsReady() { return _ready; }
    // True: the loading view covers this screen with its picture and caption hidden.
    virtual bool HidesLoadingContent() { return false; }

    // Reports an asynchronous load done; runs the ready callback once.
    void SetReady();
    // Takes ownership; replaces (and deletes) the previous one.
    void SetReadyCallback(_QNCallback* callback);

    bool IsShown() const { return _shown; }
    bool IsLeaving() const { return _leaving; }

protected:
    bool _shown = false;
    bool _leaving = false;
    bool _ready = true;
    _QNCallback* _readyCallback = nullptr;
};
