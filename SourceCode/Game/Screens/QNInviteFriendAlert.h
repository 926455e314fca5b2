#pragma once

#include "QNBaseAlert.h"

#include <functional>
#include <optional>
#include <string>

class _QNAlertPressedFrame;
class _QNGUITextBox;
class _QNPacket;

// Offers a reward for inviting friends and shares the invitation link (the alert queue's view for
// flag 0x40000). The model's user data is the record the friends page or the shop read from the
// server: String key, Byte invitations that earn the reward, Int reward each, Byte invitations
// already rewarded, Int (unused). The view takes the record over and deletes it.
class _QNInviteFriendAlert : public _QNBaseAlert
{
public:
    static constexpr int kLinkTag = 1;

    // Where "Send" hands the text to share and the pressed component's screen rectangle (left, top,
    // right, bottom): the sharing manager's share sheet, installed by the root; empty removes it.
    using ShareSheet = std::function<void(const std::string& text, const float* anchor)>;
    static void SetShareSheet(ShareSheet sheet);

    explicit _QNInviteFriendAlert(_QNBaseAlertObject* model);
    ~_QNInviteFriendAlert() override;

    void BuildUI() override;

    static _QNBaseAlert* Make(_QNBaseAlertObject* model);
    static void Register();

    // The link of a key: the "ShareToFriendUrl" template filled with the key and the language code,
    // both percent-encoded, by the checked formatter; none without a key or a template, for a
    // template that does not take two texts, or an empty result.
    static std::optional<std::string> MakeLink(const char* key, const char* language);

    const std::optional<std::string>& GetLink() const { return _link; }
    _QNAlertPressedFrame* GetLinkLine() const { return _linkLine; }
    _QNGUITextBox* GetRewardText() const { return _rewardText; }
    _QNGUITextBox* GetDescription() const { return _description; }

private:
    void SendInvitation(void* pressed);
    bool OnLinkTapped(_QNGUIComponent* sender);

    _QNPacket* _record = nullptr;  // owned
    std::optional<std::string> _link;
    _QNAlertPressedFrame* _linkLine = nullptr;
    _QNGUITextBox* _description = nullptr;  // reward per invitation
    _QNGUITextBox* _rewardText = nullptr;   // what is left to earn
};
