#pragma once

#include "QNBasePlayer.h"

#include <array>
#include <cstdint>
#include <string>

class _QNPacket;

// A player known from the game server.
class _QNOnlinePlayer : public _QNBasePlayer
{
public:
    // The login reply's Bool for the account and for each friend ("online now" in the reply,
    // "notifications on" to the views); 0x04 marks a player online for the views.
    static constexpr uint64_t kFlagOnline = 0x04;
    static constexpr uint64_t kFlagNotifications = 0x10;
    static constexpr uint64_t kFlagFriend = 0x20;

    // Null or empty clears the photo.
    void SetPhoto(const char* text) { _photo = text ? text : ""; }
    void SetMoney(int money) { _money = money; }
    void SetColor(int index) { _color = index; }
    void SetScore(float score) { _score = score; }
    void SetChatChannel(int channel) { _chatChannel = channel; }
    void SetTournamentPoints(int kind, int points);

    const char* GetPhoto() const { return _photo.empty() ? nullptr : _photo.c_str(); }
    int GetMoney() const { return _money; }
    int GetColor() const { return _color; }
    float GetScore() const { return _score; }
    int GetChatChannel() const { return _chatChannel; }
    int GetTournamentPoints(int kind) const;

    // The file name of a server photo: "<base>.jpg", "<base>_full.jpg" or, on 2x and 3x tablets when
    // allowed, "<base>@2x.jpg". Empty (no file) for a base shorter than 8 characters, which covers the
    // special names "blocked" and "censored", and for a base that could leave the photo folder.
    static std::string MakePhotoFileName(const char* base, bool full, bool allowRetina);
    std::string GetPhotoFileName(bool full, bool allowRetina) const;

    // Red, green, blue, alpha in 0..255 for a profile colour index; grey for 0 and unknown indexes.
    static std::array<float, 4> GetColorRGBA(int index);

    // The player wire record: Int id, String name, String photo, Byte colour.
    void ReadWireRecord(_QNPacket& packet);
    void WriteWireRecord(_QNPacket& packet) const;

private:
    std::string _photo;
    int _money = 0;
    int _color = 0;
    int _tournamentPoints[4] = {};
    float _score = 0;
    int _chatChannel = 0;
};
