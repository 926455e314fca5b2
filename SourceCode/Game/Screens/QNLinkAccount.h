#pragma once

#include "QNGUIComponent.h"

#include <cstdint>
#include <memory>

class _QNCallback;
class _QNCheckBox;
class _QNGUIButton;
class _QNGUIHyperTextBox;
class _QNGUIScroll;
class _QNGUITextBox;
class _QNGreenButton;
class _QNMyPlayer;
class _QNNetworkPacket;
class _QNPinForm;
class _QNTextInput;

// The options window's account tab: whether the signed-in account is linked to an e-mail address
// and to the four social networks; linking it to an address (confirmed with a PIN the server
// mails) or to a network; the newsletter; logging out; and the first step of deleting the account.
// Only the network's user id travels for a social link, as the server expects. The address and the
// PIN live in memory only and are never logged.
class _QNLinkAccount : public _QNGUIComponent
{
public:
    enum Page : int
    {
        kPromo = 0,
        kLinkForm = 1,
        kLinked = 2,
    };
    static constexpr int kPacketLogout = 3;
    static constexpr int kPacketLink = 15;
    static constexpr int kPacketLinkAnswer = 16;
    static constexpr int kPacketNewsletter = 19;
    static constexpr int kPacketServerText = 1002;
    static constexpr std::uint64_t kFlagNewsletter = 0x08;
    static constexpr std::uint64_t kFlagNoSocialLinks = 0x80;

    _QNLinkAccount();
    ~_QNLinkAccount() override;

    // Once, when the window builds the tab: the layout, the pages and the packet handlers.
    void BuildUI();
    // Each time the tab shows: the page and the networks' states from the signed-in player.
    void Show();
    void ShowPage(int page);
    void SetLinkState(int network, bool linked);
    // Owned; called with the focused edit box when the keyboard moves, null when it goes.
    void SetKeyboardCallback(_QNCallback* callback);

    void OnContinueTapped();
    void OnSocialTapped(int network);
    void OnLogoutTapped();
    void OnSuspendLinkTapped(void* box);

    _QNGUIScroll* GetScroll() const { return _scroll; }
    _QNGUIComponent* GetPage(int page) const;
    // The attached page, or -1.
    int GetShownPage() const;
    _QNPinForm* GetForm() const { return _form; }
    _QNTextInput* GetEmailInput() const;
    _QNTextInput* GetPinInput() const;
    _QNGreenButton* GetContinueButton() const;
    _QNGreenButton* GetLinkButton() const { return _linkButton; }
    _QNGUITextBox* GetLinkedEmailText() const { return _linkedEmailText; }
    _QNCheckBox* GetNewsletterBox() const { return _newsletterBox; }
    _QNGUIComponent* GetSocialFrame() const { return _socialFrame; }
    _QNGUIButton* GetSocialButton(int network) const;
    _QNGUITextBox* GetSocialLabel(int network) const;
    _QNGreenButton* GetLogoutButton() const { return _logoutButton; }
    _QNGUIHyperTextBox* GetSuspensionText() const { return _suspensionText; }
    int GetNetwork() const { return _network; }

private:
    static _QNMyPlayer* Player();
    float PageWidth() const;
    void BuildSocialSection(float top);
    _QNGUIComponent* BuildPage(int page);
    void BuildPromo(_QNGUIComponent* page);
    void BuildLinkForm();
    void BuildLinked(_QNGUIComponent* page);
    void ResetForm();
    void RequestPin(void* unused = nullptr);
    void SendLink(int network, const char* login, const char* pin);
    void SendNewsletter();
    void ShowCentreToast(const char* key);
    // A callback of this panel that does nothing once the panel is gone (an alert outlives it when
    // the window closes under it).
    _QNCallback* Answer(void (_QNLinkAccount::*method)(void*));

    bool OnLinkTapped(_QNGUIComponent* sender);
    bool OnContinueButton(_QNGUIComponent* sender);
    bool OnSocialButton(_QNGUIComponent* sender);
    bool OnLogoutButton(_QNGUIComponent* sender);
    void OnFieldChanged(void* editBox);
    void OnFieldKeyboard(void* editBox);
    bool OnFieldKey(int32_t keyCode, _QNGUIComponent* sender);
    bool OnLinkAnswer(_QNNetworkPacket* packet);
    bool OnServerText(_QNNetworkPacket* packet);
    void OnAddressUsedAnswer(void* button);
    void OnSocialResult(void* argument);
    void OnSocialTimeout(void* unused);
    void OnLogoutAnswer(void* button);
    void OnNewsletterChanged(void* box);
    void OnUnsubscribeAnswer(void* button);
    void OnSuspendAnswer(void* button);

    _QNGUIScroll* _scroll = nullptr;
    _QNGUIComponent* _pages[3] = {};  // owned; only one is attached
    _QNPinForm* _form = nullptr;      // the link form page
    _QNGreenButton* _linkButton = nullptr;
    _QNGUITextBox* _linkedEmailText = nullptr;
    _QNCheckBox* _newsletterBox = nullptr;
    _QNGUIComponent* _socialFrame = nullptr;
    _QNGUIButton* _socialButtons[5] = {};
    _QNGUITextBox* _socialLabels[5] = {};
    _QNGreenButton* _logoutButton = nullptr;
    _QNGUIHyperTextBox* _suspensionText = nullptr;
    int _network = 0;  // of the last link request; 0 the e-mail address
    bool _built = false;
    bool _listening = false;
    _QNCallback* _keyboardCallback = nullptr;
    std::shared_ptr<_QNLinkAccount*> _self;
};
