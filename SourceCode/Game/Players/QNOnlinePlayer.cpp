/*
 * Derives photo file names and display colours for a player known from the server, and moves the
 * player's basic fields to and from a packet. ReadWireRecord and WriteWireRecord handle the same
 * four fields in the same order, so a change to one needs the same change in the other. The
 * account and its friends are both read through this record.
 */
#include "QNOnlinePlayer.h"

#include "QNGameDevice.h"
#include "QNPacket.h"

#include <cstring>

namespace {

constexpr uint32_t kTablet = 0x4;
constexpr uint32_t kScale2x = 0x80;
constexpr uint32_t kScale3x = 0x100;

// A server photo name becomes part of a file path: nothing that could leave the photo folder.
bool IsSafeFileBase(const std::string& base)
{
    // Two dots are refused anywhere in the name, so a base such as "photo..12" fails as well.
    return base.find('/') == std::string::npos && base.find('\\') == std::string::npos &&
           base.find("..") == std::string::npos;
}

// ReadString hands over a new[] text or null.
std::string TakeText(char* text)
{
    std::string result = text ? text : "";
    // The text is copied before it is freed, and deleting null does nothing.
    delete[] text;
    return result;
}

} // namespace

void _QNOnlinePlayer::SetTournamentPoints(int kind, int points)
{
    if (kind >= 0 && kind < 4)
        _tournamentPoints[kind] = points;
}

int _QNOnlinePlayer::GetTournamentPoints(int kind) const
{
    return kind >= 0 && kind < 4 ? _tournamentPoints[kind] : 0;
}

std::string _QNOnlinePlayer::MakePhotoFileName(const char* base, bool full, bool allowRetina)
{
    if (!base || std::strlen(base) < 8)
        return {};
    std::string name(base);
    if (!IsSafeFileBase(name))
        return {};
    const uint32_t flags = GameDeviceClassFlags();
    if (full)
        name += "_full.jpg";
    else if (allowRetina && (flags & kTablet) && (flags & (kScale2x | kScale3x)))
        name += "@2x.jpg";
    else
        name += ".jpg";
    return name;
}

std::string _QNOnlinePlayer::GetPhotoFileName(bool full, bool allowRetina) const
{
    return MakePhotoFileName(GetPhoto(), full, allowRetina);
}

std::array<float, 4> _QNOnlinePlayer::GetColorRGBA(int index)
{
    static constexpr float kTable[9][3] = {
        {228, 57, 57}, {124, 252, 0}, {30, 144, 255}, {255, 255, 0}, {147, 112, 219},
        {255, 105, 180}, {255, 165, 0}, {62, 172, 4}, {0, 255, 255},
    };
    if (index < 1 || index > 9)
        return {220, 220, 220, 255};
    // Indexes start at 1: index 1 reads row 0, {228, 57, 57}.
    const float* rgb = kTable[index - 1];
    return {rgb[0], rgb[1], rgb[2], 255};
}

void _QNOnlinePlayer::ReadWireRecord(_QNPacket& packet)
{
    SetId(packet.ReadInt());
    SetName(TakeText(packet.ReadString()).c_str());
    SetPhoto(TakeText(packet.ReadString()).c_str());
    SetColor(packet.ReadByte());
}

void _QNOnlinePlayer::WriteWireRecord(_QNPacket& packet) const
{
    packet.WriteInt(static_cast<int32_t>(GetId()));
    packet.WriteString(GetName(), " ");
    packet.WriteString(GetPhoto(), " ");
    packet.WriteByte(_color);
}
