#pragma once

#include "QNCommunicationMessage.h"

#include <string>
#include <vector>

// A news item (kind 3) or a full-screen presentation (kind 4) of the news channel; the message
// text is its body. The title is never stored.
class _QNNewsMessage : public _QNCommunicationMessage
{
public:
    _QNNewsMessage();

    // Null when there is none.
    const char* GetTitle() const { return _title.empty() ? nullptr : _title.c_str(); }
    void SetTitle(const char* title) { _title = title != nullptr ? title : ""; }
    std::vector<std::string>& GetImages() { return _images; }
    const std::vector<std::string>& GetImages() const { return _images; }

    // The address of a picture of the item: the "AssetsUrl" path, the image name, "~thumb" for a
    // thumbnail, else "~2x" on 2x and 3x tablets and 3x phones and "~1x" elsewhere, and ".jpg".
    // Empty for an index outside the list.
    std::string GetImageUrl(int index, bool thumbnail) const;

    // Then Int image count and the image names.
    void Write(_QNPacket& record) const override;
    void Read(_QNPacket& record, int version) override;

protected:
    // Int count, then the texts (" " for an empty one). Reading stops at the end of the record.
    static void WriteTexts(_QNPacket& record, const std::vector<std::string>& texts);
    static void ReadTexts(_QNPacket& record, std::vector<std::string>& texts);

private:
    std::string _title;
    std::vector<std::string> _images;
};
