#pragma once

#include "QNGUIComponent.h"

#include <cstdint>
#include <string>

class _QNGUIButton;
class _QNGUIImage;
class _QNGUIStretchedImage;
class _QNGUIVBox;

// The menu's list of the player's upcoming tournament games with their countdowns; a row leads to
// the lobby's tournaments page. Invisible while there is nothing to show or the menu does not
// want it; on phones it shows one row until expanded.
class _QNMeetsViewer : public _QNGUIComponent
{
public:
    static constexpr int kMaxRows = 5;
    static constexpr float kFadeSeconds = 0.15f;
    static constexpr float kFadeDelay = 0.35f;
    static constexpr std::uint64_t kRowIntent = 0x1003;  // tournaments on the menu, signed in

    _QNMeetsViewer();
    ~_QNMeetsViewer() override;

    void SetShown(bool wanted);
    void Rebuild(void* unused = nullptr);

    // "Tournament:" filled with the variant's name; variants without one give an empty name.
    static std::string RowText(int32_t variant);

    bool HasMeets() const { return _hasMeets; }
    bool IsWanted() const { return _wanted; }
    _QNGUIVBox* GetList() const { return _list; }
    _QNGUIButton* GetExpandButton() const { return _expandButton; }

private:
    bool OnExpand(_QNGUIComponent* sender);
    bool OnRow(_QNGUIComponent* sender);
    void Appear();
    void Disappear();

    _QNGUIStretchedImage* _background = nullptr;
    _QNGUIImage* _arrow = nullptr;
    _QNGUIButton* _expandButton = nullptr;
    _QNGUIVBox* _list = nullptr;
    bool _hasMeets = false;
    bool _wanted = false;
};
