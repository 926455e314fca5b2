#pragma once

#include "QNBaseCommunicationUnit.h"

#include <string>

// A chat line or inbox text (kind 0) or an emote sent in the chat (kind 5).
class _QNCommunicationMessage : public _QNBaseCommunicationUnit
{
public:
    static constexpr int32_t kWhite = 0xFFFFFF;

    _QNCommunicationMessage();

    // 0 for a line of the system or the room.
    int32_t GetSender() const { return _sender; }
    void SetSender(int32_t sender) { _sender = sender; }
    // Null when the unit has no text; an empty text counts as none.
    const char* GetText() const { return _text.empty() ? nullptr : _text.c_str(); }
    void SetText(const char* text) { _text = text != nullptr ? text : ""; }
    // Kind 0: the text colour 0xRRGGBB; kind 5: the emote id.
    int32_t GetExtra() const { return _extra; }
    void SetExtra(int32_t extra) { _extra = extra; }

    // Then Int sender, String text (" " when there is none), Int extra.
    void Write(_QNPacket& record) const override;
    void Read(_QNPacket& record, int version) override;

private:
    int32_t _sender = 0;
    std::string _text;
    int32_t _extra = 0;
};
