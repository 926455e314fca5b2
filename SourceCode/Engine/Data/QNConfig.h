#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class _QNPacket;

// The player's options and a few remembered stamps, kept in "config.bin" in the documents
// folder. Other code reads the fields directly; setters only store (callers Save afterwards).
// Texts are owned copies; an empty text is an absent one.
class _QNConfig
{
public:
    // The version Save writes; Load reads every version from 0 to this one.
    static constexpr int kVersion = 32;
    static constexpr uint64_t kRecordCapacity = 262144;
    static constexpr const char* kFileName = "config.bin";

    // Defaults, then Load.
    _QNConfig();
    _QNConfig(const _QNConfig&) = delete;
    _QNConfig& operator=(const _QNConfig&) = delete;
    ~_QNConfig();

    // The content catalog lives in a library above this one. Once it has set these, every options
    // object creates the catalog in its constructor and deletes it in its destructor.
    using CatalogCreate = void* (*)();
    using CatalogDelete = void (*)(void* catalog);
    static void SetCatalogHooks(CatalogCreate create, CatalogDelete destroy);
    // The first-run "GameUIMode" of the options made from now on: the board screen's choice for
    // the running screen (1 with room for its side panels, else 0). 1 until set.
    static void SetDefaultUIMode(int mode);

    // Reads "config.bin" when the file layer exists; whatever the file lacks keeps its default.
    void Load();
    // Writes "config.bin" (version 32) when the file layer exists; false when it could not.
    bool Save() const;

    // The loader behind Load: the fields of a record whose type is its version.
    void ReadRecord(_QNPacket& record, int version);
    // The 49 fields of the current version, in order.
    void WriteRecord(_QNPacket& record) const;

    // Files of version 5 and older carry the local statistics as one nested record: the reader
    // (the statistics store, installed by the root) takes it; without one it is skipped.
    using StatisticsReader = void (*)(_QNPacket* record);
    static void SetStatisticsReader(StatisticsReader reader);

    void SetVariant(int variant) { _trainingVariant = variant; }
    void SetLobbyTab(int tab) { _lobbyTab = tab; }
    void SetAILevel(int level) { _aiLevel = level; }
    void SetBoardSkin(int skin) { _boardSkin = skin; }
    void SetMatchLength(int length) { _matchLength = length; }
    void SetInvertCheckers(int invert) { _invertCheckers = invert; }
    void SetTips(bool on) { _tips = on; }
    void SetFieldsNumeration(bool on) { _fieldsNumeration = on; }
    void SetAutoShake(bool on) { _autoShake = on; }
    void SetPips(bool on) { _pips = on; }
    void SetUseCube(bool on) { _useCube = on; }
    int GetLanguage() const { return _language; }
    void SetLanguage(int language) { _language = language; }
    void SetNextVoteTime(int64_t time) { _nextVoteTime = time; }
    // The time of the newest presentation shown (or news tab visited); 0 on a new device.
    int64_t GetLastPresentationTime() const { return _lastPresentationTime; }
    void SetLastPresentationTime(int64_t time) { _lastPresentationTime = time; }
    void SetNextPlayOnlineOfferTime(int64_t time) { _nextPlayOnlineOfferTime = time; }
    // A null or empty colour clears it.
    void SetChatColor(const char* color) { _chatColor = color != nullptr ? color : ""; }
    void SetEndTurnByClick(bool on) { _endTurnByClick = on; }
    void SetAutoBearoff(bool on) { _autoBearoff = on; }
    void SetOneTouchMove(bool on) { _oneTouchMove = on; }
    void SetChatNotification(bool on) { _chatNotification = on; }

    // The board picture 1 to 6; 1 for anything else.
    int GetBoardSkin() const { return _boardSkin >= 1 && _boardSkin <= 6 ? _boardSkin : 1; }
    // The enabled variants the quick game offers; when none, {5, 0} after a Narde training game
    // and {1} otherwise.
    std::vector<int> GetEnabledVariants() const;

    bool _fileFound = false;
    int _trainingVariant = 1;
    int _reservedByteC = 0;
    int _lobbyTab = 0;
    int _aiLevel = 0;
    int _boardSkin = 1;
    int _matchLength = 3;
    int _invertCheckers = 0;
    bool _tips = true;
    bool _fieldsNumeration = false;
    bool _autoShake = false;
    int _soundVolume = 100;
    int _musicVolume = 100;
    bool _pips = true;
    bool _useCube = true;
    int _reservedIntA = 0;
    int _language = -1;
    std::string _spareText;
    int64_t _nextVoteTime = 0;
    int64_t _nextPlayOnlineOfferTime = 0;
    bool _reservedFlagB = true;
    bool _adFree = false;
    std::string _chatColor;
    bool _endTurnByClick = false;
    bool _autoBearoff = false;
    bool _oneTouchMove = false;
    bool _reservedFlagG = true;
    bool _chatNotification = true;
    int64_t _reservedLongD = 0;
    std::string _textE;
    std::string _textF;
    int _reservedIntH = 0;
    bool _autoLogin = true;
    int _friendlyMatchLength = 3;
    int _friendlyMatchVariant = 1;
    bool _emotionsUnmuted = false;
    int _stake = 0;
    bool _betLock = false;
    bool _woodenBoardByDefault = false;
    std::vector<int> _quickGameVariants{5};
    bool _showCustomBoard = true;
    bool _friendlyMatchForMoney = false;
    std::set<int> _seenItems;
    bool _unseenItemsWaiting = false;
    std::vector<int> _enabledVariants;
    int _uiMode = 1;
    int _publicChatChannel = 1;
    int64_t _lastPresentationTime = 0;

private:
    void* _contentCatalog = nullptr;  // owned: _deleteCatalog deletes it
    CatalogDelete _deleteCatalog = nullptr;
};

// The engine's options, created by the engine root; null outside the engine's life.
extern _QNConfig* g_QNConfig;
