/*
 * Loads the options from a versioned record in the documents folder and saves them back in the
 * newest layout. Construction sets the first-run defaults and then calls Load, which hands the
 * record and its type, used as the version, to ReadRecord. That method walks from the file's
 * version down to 0, because newer layouts add their fields in front, and then corrects values out
 * of range. WriteRecord must put out the same field order that ReadRecord expects for kVersion.
 * Hooks and defaults held in file-level variables have to be set before the object is constructed
 * to affect it.
 */
#include "QNConfig.h"

#include "QNAtomicFile.h"
#include "QNFileManager.h"
#include "QNNetworkPacket.h"

#include <algorithm>
#include <cstdint>
#include <memory>

_QNConfig* g_QNConfig = nullptr;

namespace {

_QNConfig::StatisticsReader g_statisticsReader = nullptr;

// Reads the fields of an options record in order and stops at the first one the record cannot
// hold: that field gets its empty value and every later one keeps what it had, so a short file
// leaves the defaults of whatever it lacks. Counted lists stop at the end of the record too.
class FieldReader
{
public:
    explicit FieldReader(_QNPacket& record) : _record(record) {}

    bool Ended() const { return _ended; }

    void Bool(bool& field)
    {
        if (Fits(1, field))
            field = _record.ReadBool();
    }
    void Byte(int& field)
    {
        if (Fits(1, field))
            field = _record.ReadByte();
    }
    void Int(int& field)
    {
        if (Fits(4, field))
            field = _record.ReadInt();
    }
    void Long(int64_t& field)
    {
        if (Fits(8, field))
            field = _record.ReadLong();
    }
    // A present-flag Bool, then the text when it is set; absent reads as empty.
    void OptionalText(std::string& field)
    {
        bool present = false;
        Bool(present);
        if (present)
            Text(field);
    }
    void Text(std::string& field)
    {
        // Only the first four bytes are checked here; the rest is left to ReadString, and a null
        // result becomes an empty text.
        if (!Fits(4, field))
            return;
        std::unique_ptr<char[]> text(_record.ReadString());
        field = text != nullptr ? text.get() : "";
    }
    // Volumes were Bools before version 29: true is full volume.
    void Volume(int& field, int version)
    {
        if (version >= 29) {
            Byte(field);
            return;
        }
        // Remembered before the read, since Bool may end the reading. A volume that is itself cut
        // off becomes 0, while one after the end keeps its value.
        const bool reading = !_ended;
        bool on = false;
        Bool(on);
        if (reading)
            field = on ? 100 : 0;
    }
    // How many items of at least `minimumSize` bytes each the rest of the record can hold.
    int Count(int count, uint64_t minimumSize) const
    {
        // Bounds the loops against a damaged count: a count of 1000000 with 40 bytes left and
        // items of at least 4 bytes gives 10.
        if (_ended || count <= 0)
            return 0;
        return static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(count), _record.GetRemaining() / minimumSize));
    }

    void SkipBool() { bool ignored; Bool(ignored); }
    void SkipByte() { int ignored; Byte(ignored); }
    void SkipInt() { int ignored; Int(ignored); }
    void SkipLong() { int64_t ignored; Long(ignored); }
    void SkipText() { std::string ignored; Text(ignored); }
    void SkipRecord() { delete Record(); }
    // A nested record the caller owns, or null.
    _QNPacket* Record()
    {
        int ignored = 0;
        return Fits(4, ignored) ? _record.ReadPacket() : nullptr;
    }

private:
    // True when the field can be read. The first field that cannot gets its empty value and ends
    // the reading; fields after it are left alone.
    template <typename Field>
    bool Fits(uint64_t width, Field& field)
    {
        // Reading the last byte does not end the reader; it ends when the next field is asked for
        // and does not fit.
        if (_ended)
            return false;
        if (_record.GetRemaining() >= width)
            return true;
        _ended = true;
        field = Field();
        return false;
    }

    _QNPacket& _record;
    bool _ended = false;
};

// The counterpart of FieldReader::OptionalText: an empty text is stored as an unset flag alone.
void WriteOptionalText(_QNPacket& record, const std::string& text)
{
    record.WriteBool(!text.empty());
    if (!text.empty())
        record.WriteString(text.c_str(), " ");
}

_QNConfig::CatalogCreate g_catalogCreate = nullptr;
int g_defaultUIMode = 1;
_QNConfig::CatalogDelete g_catalogDelete = nullptr;

} // namespace

// Only the constructor reads these hooks, so a later call leaves an existing configuration's
// catalog as it is.
void _QNConfig::SetCatalogHooks(CatalogCreate create, CatalogDelete destroy)
{
    g_catalogCreate = create;
    g_catalogDelete = destroy;
}

void _QNConfig::SetDefaultUIMode(int mode)
{
    g_defaultUIMode = mode;
}

_QNConfig::_QNConfig()
{
    // A file that holds the interface mode replaces this first-run default.
    _uiMode = g_defaultUIMode;
    // Both hooks are required, so a catalog is never created without a way to delete it. The
    // delete hook is copied into the object, so the destructor uses the matching one even if the
    // hooks change later.
    if (g_catalogCreate != nullptr && g_catalogDelete != nullptr) {
        _contentCatalog = g_catalogCreate();
        _deleteCatalog = g_catalogDelete;
    }
    Load();
}

_QNConfig::~_QNConfig()
{
    if (_contentCatalog != nullptr)
        _deleteCatalog(_contentCatalog);
}

// Keeps the enabled variants that quick games also offer, in their enabled order: enabled {1, 5}
// with quick-game {5, 0} gives {5}. When nothing is left, the training variant picks the fallback,
// so the result is never empty.
std::vector<int> _QNConfig::GetEnabledVariants() const
{
    std::vector<int> offered;
    for (int variant : _enabledVariants) {
        if (std::find(_quickGameVariants.begin(), _quickGameVariants.end(), variant) != _quickGameVariants.end())
            offered.push_back(variant);
    }
    if (offered.empty())
        offered = _trainingVariant == 0 ? std::vector<int>{5, 0} : std::vector<int>{1};
    return offered;
}

void _QNConfig::SetStatisticsReader(StatisticsReader reader)
{
    g_statisticsReader = reader;
}

void _QNConfig::Load()
{
    // Without a file manager the defaults stay in force and _fileFound is not touched.
    if (g_QNFileManager == nullptr)
        return;
    const QNOwnedText path = g_QNFileManager->GetDocumentsPath(kFileName);
    // Leftovers of interrupted saves of this file are swept before it is read.
    _QNAtomicFile::RemoveStaleTemporaries(path.get());
    std::unique_ptr<_QNNetworkPacket> record(_QNNetworkPacket::LoadHeaderFile(path.get()));
    if (record != nullptr) {
        _fileFound = true;
        ReadRecord(*record, record->GetType());
    }
    // Runs after the record is read, so it overrides the stored flag, and it applies when no file
    // was found as well.
    _adFree = true;
}

void _QNConfig::ReadRecord(_QNPacket& record, int v)
{
    // Versions outside 0..32 (newer files, or a damaged type) are read as empty.
    if (v < 0 || v > kVersion)
        return;
    FieldReader f(record);
    // Newer versions put their fields in front: enter at the file's version and read down to 0.
    for (int step = v; step >= 0 && !f.Ended();) {
        int next = step - 1;
        switch (step) {
        case 32:
            f.Long(_lastPresentationTime);
            break;
        case 31:
            f.Byte(_publicChatChannel);
            break;
        case 30:
            f.Byte(_uiMode);
            break;
        // Both versions hold the same field here, so 29 continues at 27 instead of reading it a
        // second time. They differ in how Volume reads the music and sound settings.
        case 29:
        case 28:
            f.Bool(_unseenItemsWaiting);
            next = 27;
            break;
        case 27: {
            // The stored list replaces the default one, even when its count is 0.
            _enabledVariants.clear();
            int count = 0;
            f.Byte(count);
            for (int i = f.Count(count, 1); i > 0; --i) {
                int variant = 0;
                f.Byte(variant);
                _enabledVariants.push_back(variant);
            }
            break;
        }
        case 26: {
            int count = 0;
            f.Int(count);
            for (int i = f.Count(count, 4); i > 0; --i) {
                int item = 0;
                f.Int(item);
                _seenItems.insert(item);
            }
            // This block already includes the music volume, so block 25, which holds nothing else,
            // is skipped.
            f.Volume(_musicVolume, v);
            next = 24;
            break;
        }
        case 25:
            f.Volume(_musicVolume, v);
            break;
        case 24:
            f.Bool(_friendlyMatchForMoney);
            f.Bool(_showCustomBoard);
            break;
        case 23:
            f.Bool(_woodenBoardByDefault);
            f.Bool(_betLock);
            f.Bool(_fieldsNumeration);
            break;
        case 22:
            f.Int(_stake);
            // The test is on v: files up to version 26 have an extra text after the stake, which
            // must be consumed to keep later fields aligned.
            if (v <= 26)
                f.SkipText();
            break;
        case 21:
            f.Bool(_emotionsUnmuted);
            break;
        case 20:
            f.Int(_friendlyMatchLength);
            f.Int(_friendlyMatchVariant);
            break;
        case 19:
            if (v <= 21)
                f.SkipBool();
            f.Bool(_autoLogin);
            break;
        case 18:
            f.Int(_reservedIntH);
            break;
        // Three versions with one shared block; their differences show up further down in the
        // tests on v.
        case 17:
        case 16:
        case 15:
            f.Long(_nextPlayOnlineOfferTime);
            // An unused value between the two times; WriteRecord fills its place with 0.
            f.SkipLong();
            f.Long(_nextVoteTime);
            next = 14;
            break;
        case 14:
            f.Bool(_reservedFlagG);
            f.Bool(_chatNotification);
            break;
        case 13:
            f.Long(_reservedLongD);
            f.OptionalText(_textE);
            f.OptionalText(_textF);
            break;
        case 12:
            f.Byte(_reservedByteC);
            if (v <= 14)
                f.SkipByte();
            // Blocks 11 and 10 exist only in files of exactly those versions, so newer files
            // continue at 9.
            next = 9;
            break;
        case 11:
            f.SkipByte();
            next = 9;
            break;
        case 10: {
            int count = 0;
            f.Int(count);
            // The smallest item is 16 bytes: an int of 4, a long of 8 and the 4 bytes that even an
            // empty text takes.
            for (int i = f.Count(count, 4 + 8 + 4); i > 0; --i) {
                f.SkipInt();
                f.SkipLong();
                f.SkipText();
            }
            next = 9;
            break;
        }
        case 9:
            f.Bool(_oneTouchMove);
            break;
        case 8:
            f.SkipBool();
            f.Bool(_autoBearoff);
            break;
        case 7:
            f.Bool(_endTurnByClick);
            break;
        case 6: {
            bool present = false;
            f.Bool(present);
            if (present) {
                std::string color;
                f.Text(color);
                // The color is kept without its leading "#", so "#FF8800" becomes "FF8800". When
                // the flag is unset the color keeps its earlier value.
                _chatColor = !color.empty() && color[0] == '#' ? color.substr(1) : color;
            }
            // The tail of old versions, also entered directly by versions 5, 4 and 3.
            if (v <= 10) {
                f.SkipInt();
                f.SkipInt();
                f.SkipBool();
            } else if (v <= 16) {
                // Versions 11 to 16 have one int here, followed by a bool up to version 14; from
                // 17 on there is nothing to skip.
                f.SkipInt();
                if (v <= 14)
                    f.SkipBool();
            }
            next = 2;
            break;
        }
        // Entered only by files of versions 5, 4 and 3, since block 6 jumps to 2. The fall-through
        // makes version 5 skip two ints and a bool, version 4 one int and a bool, and version 3
        // just the bool.
        case 5:
            f.SkipInt();
            [[fallthrough]];
        case 4:
            f.SkipInt();
            [[fallthrough]];
        case 3:
            f.SkipBool();
            next = 2;
            break;
        case 2:
            f.Bool(_reservedFlagB);
            if (v <= 14)
                f.SkipBool();
            f.SkipBool();
            f.Bool(_adFree);
            break;
        case 1: {
            bool present = false;
            f.Bool(present);
            if (present)
                f.SkipText();
            break;
        }
        case 0: {
            f.Int(_lobbyTab);
            // Tab numbers from before version 17 are dropped in favour of 0; in later files tab 5
            // is turned into 3.
            if (v < 17)
                _lobbyTab = 0;
            else if (_lobbyTab == 5)
                _lobbyTab = 3;
            f.Int(_trainingVariant);
            f.Int(_boardSkin);
            f.Int(_invertCheckers);
            f.Int(_aiLevel);
            f.Volume(_soundVolume, v);
            f.Bool(_tips);
            f.Bool(_autoShake);
            f.Bool(_pips);
            f.Int(_matchLength);
            f.Bool(_useCube);
            f.Int(_reservedIntA);
            f.Int(_language);
            // The rest of this block holds lists and records that newer files lack. Their contents
            // are skipped, but they must be consumed in order to reach the statistics of the
            // oldest files. If the record ends, count may keep an earlier value, but Count then
            // answers 0.
            if (v <= 9) {
                int count = 0;
                f.Int(count);
                for (int i = f.Count(count, 4 + 4 + 4); i > 0; --i) {
                    f.SkipInt();
                    f.SkipText();
                    f.SkipText();
                }
                // Version 0 items have two texts and take at least 12 bytes; later ones have three
                // and take at least 16.
                const int texts = v == 0 ? 2 : 3;
                f.Int(count);
                for (int i = f.Count(count, 4 + 4 * static_cast<uint64_t>(texts)); i > 0; --i) {
                    f.SkipInt();
                    for (int t = 0; t < texts; ++t)
                        f.SkipText();
                }
            }
            if (v <= 25) {
                int count = 0;
                f.Int(count);
                for (int i = f.Count(count, 4 + 4); i > 0; --i) {
                    f.SkipInt();
                    f.SkipText();
                }
            }
            if (v <= 15) {
                bool present = false;
                f.Bool(present);
                if (present)
                    f.SkipRecord();
            }
            if (v <= 5) {
                // May be null when the record is cut short. Only the branch without a reader
                // deletes it, so a reader takes over the ownership.
                _QNPacket* statistics = f.Record();
                if (g_statisticsReader != nullptr)
                    g_statisticsReader(statistics);
                else
                    delete statistics;
            }
            break;
        }
        }
        step = next;
    }

    // These corrections also run after a short read: a record ending right before the match length
    // yields 0, which becomes 3 here.
    if (_matchLength < 1 || _matchLength > 15)
        _matchLength = 3;
    if (_invertCheckers >= 2)
        _invertCheckers = 0;
    if (_aiLevel > 1)
        _aiLevel = 1;
    // The channel is stored only from version 31 on, so older files derive it from the language: 2
    // for language 1, otherwise 1. This has to follow the reading of _language.
    if (v <= 30)
        _publicChatChannel = _language == 1 ? 2 : 1;
}

// Writes what ReadRecord consumes when it starts at kVersion, with the fields of the newest blocks
// first. A new field needs a higher kVersion, a new case in ReadRecord and a write at the front;
// changing the order here alone would shift the fields behind it.
void _QNConfig::WriteRecord(_QNPacket& r) const
{
    r.WriteLong(_lastPresentationTime);
    r.WriteByte(_publicChatChannel);
    r.WriteByte(_uiMode);
    r.WriteBool(_unseenItemsWaiting);
    // The count takes a single byte, so entries beyond the first 255 are not saved.
    const size_t enabled = std::min<size_t>(_enabledVariants.size(), 255);
    r.WriteByte(static_cast<int>(enabled));
    for (size_t i = 0; i < enabled; ++i)
        r.WriteByte(_enabledVariants[i]);
    r.WriteInt(static_cast<int32_t>(_seenItems.size()));
    for (int item : _seenItems)
        r.WriteInt(item);
    r.WriteByte(_musicVolume);
    r.WriteBool(_friendlyMatchForMoney);
    r.WriteBool(_showCustomBoard);
    r.WriteBool(_woodenBoardByDefault);
    r.WriteBool(_betLock);
    r.WriteBool(_fieldsNumeration);
    r.WriteInt(_stake);
    r.WriteBool(_emotionsUnmuted);
    r.WriteInt(_friendlyMatchLength);
    r.WriteInt(_friendlyMatchVariant);
    r.WriteBool(_autoLogin);
    r.WriteInt(_reservedIntH);
    r.WriteLong(_nextPlayOnlineOfferTime);
    r.WriteLong(0);
    r.WriteLong(_nextVoteTime);
    r.WriteBool(_reservedFlagG);
    r.WriteBool(_chatNotification);
    r.WriteLong(_reservedLongD);
    WriteOptionalText(r, _textE);
    WriteOptionalText(r, _textF);
    r.WriteByte(_reservedByteC);
    r.WriteBool(_oneTouchMove);
    // Fills the bool that block 8 skips ahead of _autoBearoff.
    r.WriteBool(false);
    r.WriteBool(_autoBearoff);
    r.WriteBool(_endTurnByClick);
    WriteOptionalText(r, _chatColor);
    r.WriteBool(_reservedFlagB);
    // Fills the bool that block 2 skips ahead of _adFree.
    r.WriteBool(true);
    r.WriteBool(_adFree);
    r.WriteBool(false); // the spare text is never set
    r.WriteInt(_lobbyTab);
    r.WriteInt(_trainingVariant);
    r.WriteInt(_boardSkin);
    r.WriteInt(_invertCheckers);
    r.WriteInt(_aiLevel);
    r.WriteByte(_soundVolume);
    r.WriteBool(_tips);
    r.WriteBool(_autoShake);
    r.WriteBool(_pips);
    r.WriteInt(_matchLength);
    r.WriteBool(_useCube);
    r.WriteInt(_reservedIntA);
    r.WriteInt(_language);
}

bool _QNConfig::Save() const
{
    if (g_QNFileManager == nullptr)
        return false;
    _QNNetworkPacket record(kRecordCapacity);
    WriteRecord(record);
    // The version goes in once the fields are written; Load gets it back through GetType to choose
    // the entry block.
    record.Build(kVersion, 0);
    const QNOwnedText path = g_QNFileManager->GetDocumentsPath(kFileName);
    return record.SaveToFile(path.get());
}
