#pragma once

#include "NavigationScreen.h"

#include <cstdint>

class _QNGUIEditBox;
class _QNGUIStretchedImage;
class _QNGUITextBox;

// The form of a new ticket (ticket id -1) or of a new message to a ticket: the ticket's type, the
// text view with its placeholder and the characters left; "Send" shows while there is text and
// sends 1 to 255 characters, percent-encoded. A send that fails keeps the form and its text and
// says so in a toast.
class HelpFormViewController : public NavigationScreen
{
public:
    static constexpr int kMaxCharacters = 255;

    explicit HelpFormViewController(const char* title);

    void setTicketId(int32_t ticketId) { _ticketId = ticketId; }
    void setTicketType(int32_t ticketType);
    int32_t getTicketId() const { return _ticketId; }
    int32_t getTicketType() const { return _ticketType; }

    void viewWillAppear() override;
    void viewWillDisappear() override;
    // A typed line break ends the editing.
    bool OnReturnKey() override;

    bool onSendButtonClick(_QNGUIComponent* sender);
    // The help controller reported a failure of the send in flight (transport or refusal).
    void onSendFailed();
    // The text changed: the counter and the toolbar follow.
    void textViewDidChange(void* sender);

    // Characters of the text (code points).
    int GetTextLength() const;
    bool IsSending() const { return _sending; }
    _QNGUIEditBox* GetTextView() const { return _textView; }
    _QNGUITextBox* GetDescriptionLabel() const { return _descriptionLabel; }
    _QNGUITextBox* GetRemainedSymbolsLabel() const { return _remainedSymbolsLabel; }

protected:
    void LayoutContent() override;

private:
    void UpdateCounter();

    int32_t _ticketId = -1;
    int32_t _ticketType = -1;
    _QNGUIEditBox* _textView = nullptr;
    _QNGUIStretchedImage* _textFrame = nullptr;
    _QNGUITextBox* _descriptionLabel = nullptr;
    _QNGUITextBox* _remainedSymbolsLabel = nullptr;
    bool _sending = false;
};
