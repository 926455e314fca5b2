/*
 * Builds picture addresses for a news item and carries its image names through the record format.
 * Write and Read both run the base message's part first and then the list of texts, so the two
 * have to change together or the fields after the change are read from the wrong place.
 */
#include "QNNewsMessage.h"

#include "DeviceClass.h"
#include "QNFileManager.h"
#include "QNPacket.h"
#include "QNPeerText.h"

_QNNewsMessage::_QNNewsMessage()
{
    SetKind(kNews);
}

std::string _QNNewsMessage::GetImageUrl(int index, bool thumbnail) const
{
    // An empty string also comes back while there is no file manager to build the address.
    if (index < 0 || static_cast<size_t>(index) >= _images.size() || g_QNFileManager == nullptr)
        return std::string();
    const bool tablet = (DeviceClassFlags & kDeviceClassTablet) != 0;
    const bool large = tablet ? (DeviceClassFlags & (kDeviceClassScale2x | kDeviceClassScale3x)) != 0
                              : (DeviceClassFlags & kDeviceClassScale3x) != 0;
    // A thumbnail request wins over the device's scale, so "~thumb" is used even on a 3x phone.
    const char* suffix = thumbnail ? "~thumb" : large ? "~2x" : "~1x";
    return g_QNFileManager->GetAssetUrl(_images[static_cast<size_t>(index)].c_str(), suffix, ".jpg");
}

void _QNNewsMessage::Write(_QNPacket& record) const
{
    _QNCommunicationMessage::Write(record);
    WriteTexts(record, _images);
}

void _QNNewsMessage::Read(_QNPacket& record, int version)
{
    _QNCommunicationMessage::Read(record, version);
    ReadTexts(record, _images);
}

void _QNNewsMessage::WriteTexts(_QNPacket& record, const std::vector<std::string>& texts)
{
    record.WriteInt(static_cast<int32_t>(texts.size()));
    for (const std::string& text : texts)
        record.WriteString(text.empty() ? nullptr : text.c_str(), " ");
}

void _QNNewsMessage::ReadTexts(_QNPacket& record, std::vector<std::string>& texts)
{
    // Names from an earlier read are dropped first. A zero or negative count then leaves the list
    // empty.
    texts.clear();
    const int32_t count = record.ReadInt();
    // A forged count costs no more than the bytes that came with it.
    for (int32_t i = 0; i < count && record.GetRemaining() >= 4; ++i)
        texts.push_back(TakePeerString(record));
}
