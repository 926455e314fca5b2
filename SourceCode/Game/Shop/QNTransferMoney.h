#pragma once

#include "QNBaseScrollWindow.h"

#include <cstdint>
#include <optional>
#include <string>

class _QNGUITextBox;
class _QNTextInput;

// Window 8: the player sends coins to a friend. The friends page opens it with a record of the
// friend (Long player id, String name). The typed sum is checked, confirmed in an alert and sent
// (packet 95); the server's 96 closes the window with a toast. The note under the input shows the
// fee and what the friend receives.
class _QNTransferMoney : public _QNBaseScrollWindow
{
public:
    static constexpr int32_t kPacketTransfer = 95;
    static constexpr int32_t kPacketDone = 96;
    static constexpr int kFeePercent = 10;
    static constexpr int kMaxDigits = 9;
    static constexpr std::int64_t kMinSum = 100;
    static constexpr std::int64_t kMaxSum = 1000000000;
    static constexpr float kBusySeconds = 60.0f;
    static constexpr float kToastSeconds = 5.0f;

    // Takes the opening record (null: no friend, nothing can be sent).
    explicit _QNTransferMoney(_QNNetworkPacket* record);
    ~_QNTransferMoney() override;

    static _QNBaseWindow* Make(_QNNetworkPacket* record);
    static void Register();

    void BuildUI() override;
    void Show() override;
    void OnWillClose() override;

    // What the friend receives of a sum: the sum less the fee, in whole coins.
    static std::int64_t ShareOf(std::int64_t sum);
    // The value of a text of decimal digits only; none for anything else or a value past int64.
    static std::optional<std::int64_t> ValueOf(const char* text);
    // The sum may be sent: more than 2 characters and a value from 100 to 1,000,000,000.
    static bool IsAcceptedSum(const char* text);

    void UpdateNote();
    bool OnNext(_QNGUIComponent* sender);
    void OnConfirm(void* button);
    bool OnTransferDone(_QNNetworkPacket* packet);

    std::uint64_t GetSerial() const { return _serial; }
    std::int64_t GetRecipientId() const { return _recipientId; }
    const std::string& GetRecipientName() const { return _recipientName; }
    std::int64_t GetSum() const { return _sum; }
    _QNTextInput* GetInput() const { return _input; }
    _QNGUITextBox* GetNote() const { return _note; }
    _QNGUITextBox* GetDescription() const { return _description; }
    _QNGUIComponent* GetNextButton() const { return _nextButton; }

private:
    void OnInputChanged(void* sender);
    void OnKeyboardMoved(void* sender);
    bool OnInputKey(int32_t keyCode, _QNGUIComponent* sender);
    void OnAlertShown(void* alert);

    std::uint64_t _serial = 0;  // tells this window from a later one of the same type
    bool _isTablet = false;
    _QNTextInput* _input = nullptr;
    _QNGUITextBox* _note = nullptr;
    _QNGUITextBox* _description = nullptr;
    _QNGUIComponent* _nextButton = nullptr;
    std::int64_t _recipientId = 0;
    std::string _recipientName;
    bool _hasRecipient = false;
    std::int64_t _sum = 0;
};
