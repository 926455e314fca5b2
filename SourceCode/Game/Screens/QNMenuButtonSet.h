#pragma once

#include "QNGUIComponent.h"
#include "QNMailboxButton.h"

class _QNCloud;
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
    _QNMailboxButton* GetMailbox() const { return _mailbox; }
    _QNGUIButton* GetShopButton() const { return _shop; }
    // Made on first use, then kept.
    _QNGUIImage* GetSaleBadge() const { return _saleBadge; }
    _QNLampButton* GetLamp() const { return _lamp; }
    _QNCloud* GetNewsCloud() const { return _newsCloud; }

    // The unread counter on the mailbox (999 at most), hidden at 0; unchanged while the bulletin
    // board is open.
    void SetMailboxCount(int count);
    // The counter, and the cloud beside the mailbox with the newest unread text of the inbox.
    void UpdateNewsCloud(void* unused = nullptr);

    // The sale badge on the shop follows the sale signal while somebody is signed in.
    void UpdateSaleBadge(void* unused = nullptr);
    // The lamp hangs down while the holiday gift signal is active and glows while its gift waits.
    void UpdateLamp(void* unused = nullptr);
    bool OnLampTapped(_QNGUIComponent* sender);

private:
    bool OnHelp(_QNGUIComponent* sender);
    bool OnSettings(_QNGUIComponent* sender);
    bool OnShop(_QNGUIComponent* sender);
    bool OnMailbox(_QNGUIComponent* sender);
    bool OnCloudTapped(_QNGUIComponent* sender);
    void OnBoardShown(void* unused);
    void OnBoardClosed(void* unused);
    _QNGUIButton* AddButton(const char* picture, float width, float height);

    _QNGUIButton* _help = nullptr;
    _QNGUIButton* _settings = nullptr;
    _QNMailboxButton* _mailbox = nullptr;
    _QNGUIButton* _shop = nullptr;
    _QNGUIImage* _saleBadge = nullptr;
    _QNLampButton* _lamp = nullptr;
    _QNCloud* _newsCloud = nullptr;
    bool _signedIn = false;
    // While the bulletin board is open the marks stay hidden.
    bool _cloudSuppressed = false;
    bool _counterSuppressed = false;
};
