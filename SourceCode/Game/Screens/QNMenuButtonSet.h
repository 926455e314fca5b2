#pragma once

#include "QNGUIComponent.h"

class _QNGUIButton;
class _QNGUIImage;
class _QNLampButton;

// The row of small menu buttons at the top right: help, settings, mailbox and shop.
class _QNMenuButtonSet : public _QNGUIComponent
{
public:
    static constexpr int kPacketSettingsRequest = 17;
    static constexpr int kWindowOptions = 20;

    // The set keeps this far from the right edge: the GUI manager's connection icon (40 units, 5 from
    // the top right corner) has that corner, and the mailbox would lie under it.
    static constexpr float kRightRoom = 50.0f;

    _QNMenuButtonSet();
    ~_QNMenuButtonSet() override;

    // Signed out, the shop shows grey.
    void SetSignedIn(bool signedIn);
    bool IsSignedIn() const { return _signedIn; }

    _QNGUIButton* GetHelpButton() const { return _help; }
    _QNGUIButton* GetSettingsButton() const { return _settings; }
    _QNGUIButton* GetMailboxButton() const { return _mailbox; }
    _QNGUIButton* GetShopButton() const { return _shop; }
    // Made on first use, then kept.
    _QNGUIImage* GetSaleBadge() const { return _saleBadge; }
    _QNLampButton* GetLamp() const { return _lamp; }

    // The sale badge on the shop follows the sale signal while somebody is signed in.
    void UpdateSaleBadge(void* unused = nullptr);
    // The lamp hangs down while the holiday gift signal is active and glows while its gift waits.
    void UpdateLamp(void* unused = nullptr);
    bool OnLampTapped(_QNGUIComponent* sender);

private:
    bool OnHelp(_QNGUIComponent* sender);
    bool OnSettings(_QNGUIComponent* sender);
    bool OnShop(_QNGUIComponent* sender);
    _QNGUIButton* AddButton(const char* picture, float width, float height);

    _QNGUIButton* _help = nullptr;
    _QNGUIButton* _settings = nullptr;
    // The mailbox with its counter and news cloud comes with the communication features; until
    // then it is the plain picture in its place.
    _QNGUIButton* _mailbox = nullptr;
    _QNGUIButton* _shop = nullptr;
    _QNGUIImage* _saleBadge = nullptr;
    _QNLampButton* _lamp = nullptr;
    bool _signedIn = false;
};
