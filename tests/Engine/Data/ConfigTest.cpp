/*
 * Checks how _QNConfig loads, corrects and saves its options, against images of config.bin built
 * field by field in memory. A fixture points the file layer at a temporary folder, a test writes
 * an image or calls Save, and constructing a _QNConfig then does the loading, so the file must be
 * in place before the object is made. An image starts with its version and size, followed by steps
 * from the newest down to step 0, and for older versions by trailing lists and records. The fields
 * carry no tags, so a load finds them by position alone. Other tests cover damaged input, a path
 * occupied by something else, and answers computed from several options.
 */
#include "QNConfig.h"
#include "QNFileManager.h"
#include "QNNetworkPacket.h"
#include "HostileFile.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A hand-made options file: fields written in the order a test spells out.
class OptionsFile
{
public:
    // The writers append to the one record and return the object, so the order of a chain is the
    // order of the bytes. Nothing checks that order against a version: a chain has to match the
    // version later given to Build, or the load reads fields out of place.
    OptionsFile& Bool(bool v) { _record.WriteBool(v); return *this; }
    OptionsFile& Byte(int v) { _record.WriteByte(v); return *this; }
    OptionsFile& Int(int32_t v) { _record.WriteInt(v); return *this; }
    OptionsFile& Long(int64_t v) { _record.WriteLong(v); return *this; }
    OptionsFile& Text(const char* v) { _record.WriteString(v, " "); return *this; }
    OptionsFile& Record(const _QNNetworkPacket* v) { _record.WritePacket(v); return *this; }
    // Step 0 as every version has it, with the sound volume as a Bool (versions before 29).
    OptionsFile& Base(int tab, int variant, int skin, int invert, int level, bool sound, int length, int language)
    {
        // A Bool volume has just two levels once loaded: true becomes 100 and false becomes 0.
        Int(tab).Int(variant).Int(skin).Int(invert).Int(level).Bool(sound);
        // These are the reverse of the first-run values (true, false, true), as is the cube flag
        // below, and 42 differs from the default 0. A load that missed them would leave defaults
        // behind and show up in a check.
        Bool(false).Bool(true).Bool(false); // "Tips", "AutoShake", "Pips"
        Int(length).Bool(false).Int(42).Int(language);
        return *this;
    }
    // Step 0 from version 29 on, the sound volume a Byte; language 1.
    OptionsFile& ByteVolumeBase(int sound)
    {
        // Unlike Base, this keeps the switches at their defaults. Language 1 is the value that
        // matters, because versions 30 and 31 treat the chat channel differently for it.
        Int(0).Int(1).Int(1).Int(0).Int(0).Byte(sound);
        Bool(true).Bool(false).Bool(true); // "Tips", "AutoShake", "Pips"
        return Int(3).Bool(true).Int(0).Int(1);
    }
    // Steps 17 to 1 at plain values, as versions 17 and later write them.
    OptionsFile& PlainSteps17To1()
    {
        // The three times are the play-online offer, a reserved value and the next vote, in that
        // order. The version 16 case also writes them together.
        Long(0).Long(0).Long(0);                           // steps 15 to 17
        Bool(true).Bool(true);                             // step 14
        Long(0).Bool(false).Bool(false);                   // step 13: D, no E, no F
        // The version 12 case has a second byte here, which images from version 15 on leave out.
        Byte(0);                                           // step 12, no extra byte
        Bool(false).Bool(false).Bool(false).Bool(false);   // steps 9, 8, 7
        // A true here would be followed by the colour text. Older images also have a tail after
        // this step: Int, Int, Bool at version 10, Int, Bool at 11 and 12, and a single Int at 16.
        // From version 17 there is none.
        Bool(false);                                       // step 6 without colour
        // Images before version 15 hold four Bools here, the extra one in second place, right
        // after B.
        Bool(true).Bool(false).Bool(true);                 // step 2 from version 15
        return Bool(false);                                // step 1
    }
    // Steps 24 to 1 at plain values, as versions 27 and later write them.
    OptionsFile& PlainSteps24To1()
    {
        Bool(false).Bool(true);                            // step 24
        Bool(false).Bool(false).Bool(false);               // step 23
        // The version 25 and 26 images have a text after the stake even when the stake is 0, so
        // the text depends on the version and not on the amount.
        Int(0);                                            // step 22 without its text
        Bool(false);                                       // step 21
        Int(3).Int(1);                                     // step 20
        Bool(true);                                        // step 19
        Int(0);                                            // step 18
        return PlainSteps17To1();
    }
    // Ends a chain by stamping the version on the record and returning the finished bytes.
    Bytes Build(int version)
    {
        // The image is fetched only after the record is built, so that it includes the version and
        // size in front.
        _record.Build(version, 0);
        const uint8_t* image = _record.GetContentData();
        // Copied because a chain usually starts from a temporary OptionsFile, whose record is gone
        // at the end of the statement.
        return Bytes(image, image + _record.GetContentSize());
    }

private:
    _QNNetworkPacket _record{1024};
};

// A file layer over a fresh documents folder, with "config.bin" written as a test needs it.
class Options : public ::testing::Test
{
protected:
    // The variables are set before the manager is made, so it meets the temporary folder whether
    // it looks at them in its constructor or later. No _QNConfig may be made before the global
    // points to the manager, since a load without it reads nothing.
    void SetUp() override
    {
        setenv("VELMORA_DATA_DIR", _folder.File("documents").c_str(), 1);
        setenv("VELMORA_CACHE_DIR", _folder.File("caches").c_str(), 1);
        _files = std::make_unique<_QNFileManager>();
        g_QNFileManager = _files.get();
    }
    void TearDown() override
    {
        // The manager itself lives until the fixture is destroyed, so clearing the global first
        // means it never points to a dead object. The variables belong to the whole process and
        // would otherwise carry over into later tests.
        g_QNFileManager = nullptr;
        unsetenv("VELMORA_DATA_DIR");
        unsetenv("VELMORA_CACHE_DIR");
    }

    void WriteFile(const Bytes& bytes)
    {
        // The iterator pair keeps zero bytes. Building the string from a plain character pointer
        // would stop at the first one, which in a version 32 image is the second byte.
        _folder.Write("documents/config.bin", std::string(bytes.begin(), bytes.end()));
    }
    Bytes ReadFile() const
    {
        const std::string text = _folder.Read("documents/config.bin");
        return Bytes(text.begin(), text.end());
    }

    // Declared before _files and therefore destroyed after it, so the folder is still there while
    // the file manager shuts down.
    TempFolder _folder;
    std::unique_ptr<_QNFileManager> _files;
};

// Turns an image into two digits per byte, so a mismatch is reported as two readable strings.
// Leading zeros stay, which keeps the positions fixed: byte n is at characters 2n and 2n + 1.
std::string Hex(const Bytes& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : bytes) {
        // High half first: 0x83 gives 8 and then 3, the same order as in the expected table.
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

} // namespace

// Pins the exact bytes of the current format. A field added, moved or resized in Save fails here
// even if the load was changed to match, which a save-and-load test could not notice.
TEST_F(Options, FirstRunWritesTheCurrentImage)
{
    _QNConfig config;
    EXPECT_FALSE(config._fileFound);
    EXPECT_TRUE(config._adFree);
    EXPECT_EQ(config._language, -1);
    // Left at -1, the language would end the image with four ff bytes instead of the zeros
    // expected below.
    config._language = 0; // what start-up sets on an English device
    ASSERT_TRUE(config.Save());

    // Numbers are stored with the low byte first. The size 0x83 = 131 covers the whole record: 8
    // bytes of version and size plus 123 bytes of fields. A new one-byte field would therefore
    // change both the table and the size, to 0x84.
    const Bytes expected = {
        0x20, 0, 0, 0, 0x83, 0, 0, 0,                      // version 32, 131 bytes
        0, 0, 0, 0, 0, 0, 0, 0,                            // last presentation time
        1, 1, 0,                                           // chat channel, UI mode, unseen items
        0,                                                 // no enabled variants
        0, 0, 0, 0,                                        // no seen items
        100,                                               // music volume
        0, 1, 0, 0, 0,                                     // money, custom board, wooden, bet lock, numeration
        0, 0, 0, 0,                                        // stake
        0,                                                 // emotions
        3, 0, 0, 0, 1, 0, 0, 0,                            // friendly length and variant
        1,                                                 // auto login
        0, 0, 0, 0,                                        // H
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    // play-online offer, reserved
        0, 0, 0, 0, 0, 0, 0, 0,                            // next vote
        1, 1,                                              // G, chat notification
        0, 0, 0, 0, 0, 0, 0, 0,                            // D
        0, 0, 0,                                           // no E, no F, C
        0, 0, 0, 0, 0,                                     // one touch, reserved, bear off, end turn, no colour
        1, 1, 1, 0,                                        // B, reserved, ad-free, no spare text
        0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // tab, variant, skin, invert, level
        100, 1, 0, 1,                                      // sound, tips, auto shake, pips
        3, 0, 0, 0, 1,                                     // match length, cube
        0, 0, 0, 0, 0, 0, 0, 0,                            // A, language
    };
    EXPECT_EQ(Hex(ReadFile()), Hex(expected));
}

// Gives each option a value different from its default, so one that Save or the load drops comes
// back as the default and fails. The exceptions are spelled out in the checks: one option is
// forced, one is not stored and one is clamped.
TEST_F(Options, SavingAndLoadingKeepsEveryOption)
{
    _QNConfig saved;
    saved._trainingVariant = 4;
    saved._reservedByteC = 7;
    saved._lobbyTab = 2;
    saved._aiLevel = 1;
    saved._boardSkin = 6;
    // 15 is the highest match length a load keeps; 16 would come back as 3.
    saved._matchLength = 15;
    saved._invertCheckers = 1;
    saved._tips = false;
    saved._fieldsNumeration = true;
    saved._autoShake = true;
    saved._soundVolume = 35;
    saved._musicVolume = 0;
    saved._pips = false;
    saved._useCube = false;
    saved._reservedIntA = -9;
    saved._language = 3;
    saved._nextVoteTime = 1700000000;
    saved._nextPlayOnlineOfferTime = 1800000000;
    saved._reservedFlagB = false;
    saved._adFree = false;
    saved.SetChatColor("ff8800");
    saved._endTurnByClick = true;
    saved._autoBearoff = true;
    saved._oneTouchMove = true;
    saved._reservedFlagG = false;
    saved._chatNotification = false;
    saved._reservedLongD = -5;
    saved._textE = "kept E";
    saved._textF = "kept F";
    saved._reservedIntH = 11;
    saved._autoLogin = false;
    // The friendly length is not held to the 1 to 15 range of _matchLength, so 999 has to survive.
    saved._friendlyMatchLength = 999;
    saved._friendlyMatchVariant = 0;
    saved._emotionsUnmuted = true;
    saved._stake = 500;
    saved._betLock = true;
    saved._woodenBoardByDefault = true;
    saved._quickGameVariants = {1, 5};
    saved._showCustomBoard = false;
    saved._friendlyMatchForMoney = true;
    // Given out of order and with a negative number: the items are stored as signed Ints and come
    // back as a sorted set.
    saved._seenItems = {30, -2, 7};
    saved._unseenItemsWaiting = true;
    // The variants are stored as a count and one byte each, so 300 cannot survive. Their order is
    // kept, unlike that of the seen items.
    saved._enabledVariants = {0, 300, 5};
    saved._uiMode = 0;
    saved._publicChatChannel = 2;
    // Larger than 2147483647, so it would be cut if any part of the path held the time in 32 bits.
    saved._lastPresentationTime = 1234567890123;
    ASSERT_TRUE(saved.Save());

    _QNConfig loaded;
    EXPECT_TRUE(loaded._fileFound);
    EXPECT_EQ(loaded._trainingVariant, 4);
    EXPECT_EQ(loaded._reservedByteC, 7);
    EXPECT_EQ(loaded._lobbyTab, 2);
    EXPECT_EQ(loaded._aiLevel, 1);
    EXPECT_EQ(loaded._boardSkin, 6);
    EXPECT_EQ(loaded._matchLength, 15);
    EXPECT_EQ(loaded._invertCheckers, 1);
    EXPECT_FALSE(loaded._tips);
    EXPECT_TRUE(loaded._fieldsNumeration);
    EXPECT_TRUE(loaded._autoShake);
    EXPECT_EQ(loaded._soundVolume, 35);
    EXPECT_EQ(loaded._musicVolume, 0);
    EXPECT_FALSE(loaded._pips);
    EXPECT_FALSE(loaded._useCube);
    EXPECT_EQ(loaded._reservedIntA, -9);
    EXPECT_EQ(loaded._language, 3);
    EXPECT_EQ(loaded._nextVoteTime, 1700000000);
    EXPECT_EQ(loaded._nextPlayOnlineOfferTime, 1800000000);
    EXPECT_FALSE(loaded._reservedFlagB);
    EXPECT_TRUE(loaded._adFree); // set by every load
    EXPECT_EQ(loaded._chatColor, "ff8800");
    EXPECT_TRUE(loaded._endTurnByClick);
    EXPECT_TRUE(loaded._autoBearoff);
    EXPECT_TRUE(loaded._oneTouchMove);
    EXPECT_FALSE(loaded._reservedFlagG);
    EXPECT_FALSE(loaded._chatNotification);
    EXPECT_EQ(loaded._reservedLongD, -5);
    EXPECT_EQ(loaded._textE, "kept E");
    EXPECT_EQ(loaded._textF, "kept F");
    EXPECT_EQ(loaded._reservedIntH, 11);
    EXPECT_FALSE(loaded._autoLogin);
    EXPECT_EQ(loaded._friendlyMatchLength, 999);
    EXPECT_EQ(loaded._friendlyMatchVariant, 0);
    EXPECT_TRUE(loaded._emotionsUnmuted);
    EXPECT_EQ(loaded._stake, 500);
    EXPECT_TRUE(loaded._betLock);
    EXPECT_TRUE(loaded._woodenBoardByDefault);
    EXPECT_EQ(loaded._quickGameVariants, std::vector<int>{5}); // never saved
    EXPECT_FALSE(loaded._showCustomBoard);
    EXPECT_TRUE(loaded._friendlyMatchForMoney);
    EXPECT_EQ(loaded._seenItems, (std::set<int>{-2, 7, 30}));
    EXPECT_TRUE(loaded._unseenItemsWaiting);
    EXPECT_EQ(loaded._enabledVariants, (std::vector<int>{0, 255, 5})); // each clamped to a byte
    EXPECT_EQ(loaded._uiMode, 0);
    EXPECT_EQ(loaded._publicChatChannel, 2);
    EXPECT_EQ(loaded._lastPresentationTime, 1234567890123);
}

// Loads a hand-made image for each of a range of versions. A load starts at the step of the stored
// version and works down to step 0, so an error in one step shifts what follows it. This is why
// discarded fields are written too, and why the checks concentrate on step 0 values, which come
// after the numbered steps.
TEST_F(Options, EveryVersionLoadsFromItsStep)
{
    // A nested record for the old statistics, with a version of its own that has nothing to do
    // with the options version. It is built once and outlives the cases, which hold it by
    // reference.
    _QNNetworkPacket statistics(64);
    statistics.WriteInt(99);
    statistics.Build(7, 0);

    // The image is made by a function, so each one is built only when its turn comes, and the
    // check receives the loaded options.
    struct Case {
        const char* name;
        std::function<Bytes()> file;
        std::function<void(const _QNConfig&)> check;
    };
    const Case cases[] = {
        {"version 0: lists, nested records and the statistics record are skipped",
            [&] {
                // Version 0 has no numbered steps, so the image starts directly with step 0. Each
                // list is a count followed by its entries, here one Int and two texts, and the
                // Bool says whether a record follows.
                return OptionsFile()
                    .Base(4, 2, 3, 1, 7, true, 0, 1)
                    .Int(1).Int(5).Text("a").Text("b")     // v <= 9: first list
                    .Int(1).Int(6).Text("c").Text("d")     // second list, two texts at version 0
                    .Int(1).Int(8).Text("e")               // v <= 25
                    .Bool(true).Record(&statistics)        // v <= 15
                    .Record(&statistics)                   // v <= 5: local statistics
                    .Build(0);
            },
            [](const _QNConfig& c) {
                // Stored as 4. The version 12 and 16 cases lose their tabs in the same way, while
                // 17 and 26 turn a stored 5 into 3.
                EXPECT_EQ(c._lobbyTab, 0);
                EXPECT_EQ(c._trainingVariant, 2);
                EXPECT_EQ(c._boardSkin, 3);
                EXPECT_EQ(c._invertCheckers, 1);
                EXPECT_EQ(c._aiLevel, 1);          // 7 becomes 1
                EXPECT_EQ(c._soundVolume, 100);    // a Bool before version 29
                EXPECT_EQ(c._matchLength, 3);      // 0 becomes 3
                EXPECT_EQ(c._reservedIntA, 42);
                EXPECT_EQ(c._language, 1);
                // No channel is stored in an image this old. The 2 follows from language 1; the
                // version 5 case has language 0 and gets channel 1.
                EXPECT_EQ(c._publicChatChannel, 2);
                EXPECT_TRUE(c._adFree);
            }},
        {"version 3: enters the old tail at its Bool",
            [&] {
                // Versions 5, 4 and 3 share one run of fields, Int, Int, Bool, and enter it at
                // different points. Version 5 reads the three of them, version 4 the second Int
                // and the Bool, version 3 just the Bool.
                return OptionsFile()
                    .Bool(true)                                         // step 3
                    .Bool(false).Bool(true).Bool(true).Bool(false)      // step 2
                    .Bool(false)                                        // step 1
                    .Base(2, 5, 6, 0, 1, true, 11, 3)
                    .Int(0).Int(1).Int(9).Text("a").Text("b").Text("c") // v <= 9: three texts from version 1
                    .Int(0)
                    .Bool(false)
                    .Record(&statistics)
                    .Build(3);
            },
            [](const _QNConfig& c) {
                EXPECT_FALSE(c._reservedFlagB);
                EXPECT_EQ(c._trainingVariant, 5);
                EXPECT_EQ(c._boardSkin, 6);
                EXPECT_EQ(c._matchLength, 11);
                EXPECT_EQ(c._language, 3);
            }},
        {"version 4: enters the old tail at its second Int",
            [&] {
                // Reading one Int too many here would take the Bools that follow as a number and
                // push the whole of step 0 out of place.
                return OptionsFile()
                    .Int(8).Bool(true)                                  // step 4
                    .Bool(true).Bool(true).Bool(true).Bool(false)       // step 2
                    .Bool(true).Text("spare")                           // step 1
                    .Base(1, 4, 2, 1, 0, false, 13, 2)
                    .Int(0).Int(0)
                    .Int(0)
                    .Bool(true).Record(&statistics)
                    .Record(&statistics)
                    .Build(4);
            },
            [](const _QNConfig& c) {
                EXPECT_EQ(c._trainingVariant, 4);
                EXPECT_EQ(c._invertCheckers, 1);
                EXPECT_EQ(c._soundVolume, 0);
                EXPECT_EQ(c._matchLength, 13);
                EXPECT_EQ(c._language, 2);
            }},
        {"version 11: a discarded Byte, then step 9",
            [&] {
                // The four Bools of steps 9, 8 and 7 are one touch, a reserved flag, bear off and
                // end turn. Only the first and last are true here, while the version 12 case sets
                // only bear off, so together they tell the three options apart.
                return OptionsFile()
                    .Byte(3)                                            // step 11
                    .Bool(true).Bool(false).Bool(false).Bool(true)      // steps 9, 8, 7
                    .Bool(false).Int(4).Bool(true)                      // step 6 without colour, tail for 11..14
                    .Bool(true).Bool(false).Bool(false).Bool(false)     // step 2
                    .Bool(false)                                        // step 1
                    .Base(0, 3, 4, 0, 0, true, 2, 0)
                    .Int(0)
                    .Bool(false)
                    .Build(11);
            },
            [](const _QNConfig& c) {
                EXPECT_TRUE(c._oneTouchMove);
                EXPECT_FALSE(c._autoBearoff);
                EXPECT_TRUE(c._endTurnByClick);
                EXPECT_EQ(c._trainingVariant, 3);
                EXPECT_EQ(c._matchLength, 2);
                EXPECT_EQ(c._language, 0);
            }},
        {"version 5: the old tail, step 2 and step 1",
            [&] {
                // The discarded values are deliberately not zero or empty: if one were taken for a
                // neighbouring field, a check further down would see it.
                return OptionsFile()
                    .Int(1).Int(2).Bool(true)                       // step 5: discarded
                    .Bool(false).Bool(true).Bool(true).Bool(false)  // step 2: B, v <= 14, discarded, ad-free
                    .Bool(true).Text("spare")                       // step 1: discarded
                    .Base(1, 6, 2, 0, 0, false, 16, 0)
                    .Int(1).Int(5).Text("a").Text("b")
                    .Int(1).Int(6).Text("c").Text("d").Text("e")   // three texts from version 1
                    .Int(0)
                    .Bool(false)
                    .Record(&statistics)
                    .Build(5);
            },
            [](const _QNConfig& c) {
                EXPECT_FALSE(c._reservedFlagB);
                EXPECT_EQ(c._trainingVariant, 6);
                EXPECT_EQ(c._boardSkin, 2);
                EXPECT_EQ(c._soundVolume, 0);
                EXPECT_EQ(c._matchLength, 3); // 16 becomes 3
                EXPECT_EQ(c._language, 0);
                EXPECT_EQ(c._publicChatChannel, 1);
                EXPECT_EQ(c._chatColor, "");
            }},
        {"version 10: the discarded list of step 10",
            [&] {
                // The list is a count of 2, then an Int, a Long and a text per entry. The load has
                // to consume both entries in full to reach the one-touch flag behind them.
                return OptionsFile()
                    .Int(2).Int(1).Long(2).Text("x").Int(3).Long(4).Text("y") // step 10
                    .Bool(true)                                               // step 9
                    .Bool(true).Bool(true)                                    // step 8
                    .Bool(true)                                               // step 7
                    .Bool(true).Text("#00ff00").Int(1).Int(2).Bool(true)      // step 6 and its tail
                    .Bool(true).Bool(false).Bool(false).Bool(false)           // step 2
                    .Bool(false)                                              // step 1
                    .Base(3, 0, 4, 0, 1, true, 9, 2)
                    .Int(0).Int(0)
                    .Int(0)
                    .Bool(false)
                    .Build(10);
            },
            [](const _QNConfig& c) {
                EXPECT_TRUE(c._oneTouchMove);
                EXPECT_TRUE(c._autoBearoff);
                EXPECT_TRUE(c._endTurnByClick);
                // The mark is also removed from a colour that comes from a file, not just from one
                // set in code.
                EXPECT_EQ(c._chatColor, "00ff00");
                EXPECT_EQ(c._trainingVariant, 0);
                EXPECT_EQ(c._boardSkin, 4);
                EXPECT_EQ(c._matchLength, 9);
                EXPECT_EQ(c._language, 2);
            }},
        {"version 12: byte C and the extra byte before 15",
            [&] {
                // The 9 is kept as byte C and the 200 is thrown away. Taking them in the wrong
                // order, or reading just one, fails the checks below.
                return OptionsFile()
                    .Byte(9).Byte(200)                                   // step 12
                    .Bool(false).Bool(false).Bool(true).Bool(false)      // steps 9, 8, 7
                    .Bool(true).Text("ab12cd").Int(5).Bool(true)         // step 6, tail for 11..14
                    .Bool(true).Bool(false).Bool(false).Bool(false)      // step 2
                    .Bool(false)                                         // step 1
                    .Base(2, 3, 5, 1, 0, true, 5, 4)
                    .Int(0)
                    .Bool(false)
                    .Build(12);
            },
            [](const _QNConfig& c) {
                EXPECT_EQ(c._reservedByteC, 9);
                EXPECT_TRUE(c._autoBearoff);
                EXPECT_EQ(c._chatColor, "ab12cd");
                EXPECT_EQ(c._lobbyTab, 0);
                EXPECT_EQ(c._trainingVariant, 3);
                EXPECT_EQ(c._matchLength, 5);
                EXPECT_EQ(c._language, 4);
            }},
        {"version 16: the lobby tab is dropped",
            [&] {
                // The middle time, -1, is thrown away. The Bools of step 13 say whether a text
                // follows: true with "e" for the first, false and therefore no text for the
                // second.
                return OptionsFile()
                    .Long(111).Long(-1).Long(222)                         // steps 15 to 17
                    .Bool(false).Bool(false)                              // step 14
                    .Long(5).Bool(true).Text("e").Bool(false)             // step 13
                    .Byte(8)                                              // step 12, no extra byte
                    .Bool(true).Bool(false).Bool(true).Bool(false)        // steps 9, 8, 7
                    .Bool(true).Text("#ff0000").Int(77)                   // step 6, tail for 15 and 16
                    .Bool(false).Bool(false).Bool(false)                  // step 2 from version 15
                    .Bool(true).Text("spare")                             // step 1
                    .Base(4, 2, 3, 1, 1, false, 7, 1)
                    .Int(1).Int(5).Text("x")                              // v <= 25
                    .Build(16);
            },
            [](const _QNConfig& c) {
                EXPECT_EQ(c._nextPlayOnlineOfferTime, 111);
                EXPECT_EQ(c._nextVoteTime, 222);
                EXPECT_FALSE(c._reservedFlagG);
                EXPECT_FALSE(c._chatNotification);
                EXPECT_EQ(c._reservedLongD, 5);
                EXPECT_EQ(c._textE, "e");
                EXPECT_EQ(c._textF, "");
                EXPECT_EQ(c._reservedByteC, 8);
                EXPECT_TRUE(c._oneTouchMove);
                EXPECT_EQ(c._chatColor, "ff0000");
                EXPECT_FALSE(c._reservedFlagB);
                EXPECT_EQ(c._lobbyTab, 0);
                EXPECT_EQ(c._trainingVariant, 2);
                EXPECT_EQ(c._soundVolume, 0);
                EXPECT_FALSE(c._tips);
                EXPECT_TRUE(c._autoShake);
                EXPECT_EQ(c._matchLength, 7);
                EXPECT_EQ(c._language, 1);
                EXPECT_EQ(c._publicChatChannel, 2);
                EXPECT_EQ(c._friendlyMatchLength, 3); // newer fields keep their defaults
            }},
        {"version 17: tab 5 becomes 3",
            [&] {
                return OptionsFile()
                    .PlainSteps17To1()
                    .Base(5, 1, 1, 0, 0, true, 3, 0)
                    .Int(0)
                    .Build(17);
            },
            [](const _QNConfig& c) {
                // Stored as 5. From this version the tab is carried over in changed form and no
                // longer lost.
                EXPECT_EQ(c._lobbyTab, 3);
                EXPECT_TRUE(c._adFree);
                EXPECT_EQ(c._soundVolume, 100);
            }},
        {"version 26: seen items, a Bool music volume, step 25 skipped",
            [&] {
                // The step starts with the number of seen items, 2, then the items. Its closing
                // Bool is the music volume, so the step 25 field, which would hold it in an older
                // image, is not written.
                return OptionsFile()
                    .Int(2).Int(40).Int(3).Bool(false)                    // step 26
                    .Bool(true).Bool(false)                               // step 24
                    .Bool(true).Bool(true).Bool(true)                     // step 23
                    .Int(250).Text("discarded")                           // step 22
                    .Bool(true)                                           // step 21
                    .Int(15).Int(4)                                       // step 20
                    .Bool(false)                                          // step 19
                    .Int(6)                                               // step 18
                    .Long(1).Long(0).Long(2)
                    .Bool(true).Bool(true)
                    .Long(0).Bool(false).Bool(true).Text("f")
                    .Byte(0)
                    .Bool(false).Bool(false).Bool(false).Bool(false)
                    .Bool(false)
                    .Bool(true).Bool(false).Bool(true)
                    .Bool(false)
                    .Base(5, 1, 1, 0, 0, true, 3, 1)
                    .Build(26);
            },
            [](const _QNConfig& c) {
                EXPECT_EQ(c._seenItems, (std::set<int>{3, 40}));
                EXPECT_EQ(c._musicVolume, 0);
                EXPECT_TRUE(c._friendlyMatchForMoney);
                EXPECT_FALSE(c._showCustomBoard);
                EXPECT_TRUE(c._woodenBoardByDefault);
                EXPECT_TRUE(c._betLock);
                EXPECT_TRUE(c._fieldsNumeration);
                EXPECT_EQ(c._stake, 250);
                EXPECT_TRUE(c._emotionsUnmuted);
                EXPECT_EQ(c._friendlyMatchLength, 15);
                EXPECT_EQ(c._friendlyMatchVariant, 4);
                EXPECT_FALSE(c._autoLogin);
                EXPECT_EQ(c._reservedIntH, 6);
                EXPECT_EQ(c._textF, "f");
                EXPECT_EQ(c._lobbyTab, 3);
                EXPECT_EQ(c._publicChatChannel, 2);
            }},
        {"version 28: both volumes as Bools",
            [&] {
                // The volumes are opposite, music true and sound false, so exchanging them would
                // be noticed. The variants come first as a count of 2 and the bytes 0 and 5, and
                // the empty seen list is a single 0.
                return OptionsFile()
                    .Bool(true)                                           // steps 28 and 29
                    .Byte(2).Byte(0).Byte(5)                              // step 27
                    .Int(0).Bool(true)                                    // step 26, music true
                    .PlainSteps24To1()
                    .Base(0, 1, 1, 0, 0, false, 3, 0)
                    .Build(28);
            },
            [](const _QNConfig& c) {
                EXPECT_TRUE(c._unseenItemsWaiting);
                EXPECT_EQ(c._enabledVariants, (std::vector<int>{0, 5}));
                EXPECT_EQ(c._musicVolume, 100);
                EXPECT_EQ(c._soundVolume, 0);
            }},
        {"version 30: language 1 takes channel 2 whatever was chosen",
            [&] {
                // The first byte is the UI mode, as a stored chat channel begins with version 31.
                // The differing volumes 40 and 60 show which byte went where.
                return OptionsFile()
                    .Byte(1)                                              // step 30: UI mode
                    .Bool(false).Byte(0).Int(0).Byte(40)                  // 28-29, 27, 26 with a Byte volume
                    .PlainSteps24To1()
                    .ByteVolumeBase(60)
                    .Build(30);
            },
            [](const _QNConfig& c) {
                EXPECT_EQ(c._uiMode, 1);
                EXPECT_EQ(c._musicVolume, 40);
                EXPECT_EQ(c._soundVolume, 60);
                EXPECT_EQ(c._publicChatChannel, 2);
            }},
        {"version 31: a stored chat channel is kept",
            [&] {
                // The channel is 1 while the language is also 1. The rule for older images would
                // turn this channel into 2, so the case proves that the rule stops at version 30.
                return OptionsFile()
                    .Byte(1).Byte(0)                                    // steps 31 and 30
                    .Bool(false).Byte(1).Byte(6).Int(1).Int(12).Byte(70) // 28-29, 27, 26
                    .PlainSteps24To1()
                    .ByteVolumeBase(30)
                    .Build(31);
            },
            [](const _QNConfig& c) {
                EXPECT_EQ(c._publicChatChannel, 1);
                EXPECT_EQ(c._uiMode, 0);
                EXPECT_EQ(c._enabledVariants, std::vector<int>{6});
                EXPECT_EQ(c._seenItems, std::set<int>{12});
                EXPECT_EQ(c._musicVolume, 70);
                EXPECT_EQ(c._soundVolume, 30);
                EXPECT_EQ(c._language, 1);
            }},
        {"version 33: found, read as empty",
            [&] { return OptionsFile().Long(77).Byte(2).Build(33); },
            [](const _QNConfig& c) {
                // Version 33 is one above the 32 that Save writes. Its steps are unknown, so
                // neither the 77 nor the 2 may reach an option, yet the file still counts as
                // found.
                EXPECT_TRUE(c._fileFound);
                EXPECT_EQ(c._lastPresentationTime, 0);
                EXPECT_EQ(c._publicChatChannel, 1);
                EXPECT_EQ(c._language, -1);
                EXPECT_TRUE(c._adFree);
            }},
        {"version 32 cut short: defaults behind the end",
            [&] { return OptionsFile().Long(5).Byte(2).Byte(0).Bool(true).Build(32); },
            [](const _QNConfig& c) {
                // The record is well formed and merely ends after four fields, so what was read
                // before the end is kept.
                EXPECT_EQ(c._lastPresentationTime, 5);
                EXPECT_EQ(c._publicChatChannel, 2);
                EXPECT_EQ(c._uiMode, 0);
                EXPECT_TRUE(c._unseenItemsWaiting);
                EXPECT_TRUE(c._enabledVariants.empty()); // the field at the end: its empty value
                EXPECT_EQ(c._musicVolume, 100);          // behind the end: defaults
                EXPECT_EQ(c._trainingVariant, 1);
                EXPECT_EQ(c._language, -1);
            }},
    };
    // The cases overwrite the same file in turn, and a new _QNConfig per round makes sure nothing
    // is left from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(c.file());
        _QNConfig config;
        EXPECT_TRUE(config._fileFound);
        c.check(config);
    }
}

// A match length outside 1 to 15 becomes 3, an invert value other than 0 or 1 becomes 0, and a
// level above 1 becomes 1. There is no lower limit on the level: -3 stays. One leading # is taken
// off the colour, and a null colour gives an empty one.
TEST_F(Options, NormalisesAndStripsTheColourMark)
{
    struct Case {
        int matchLength;
        int invert;
        int level;
        const char* color;
        int expectedLength;
        int expectedInvert;
        int expectedLevel;
        const char* expectedColor;
    };
    const Case cases[] = {
        {0, 2, 7, "#ab12cd", 3, 0, 1, "ab12cd"},
        {16, 1, 1, "ab12cd", 3, 1, 1, "ab12cd"},
        {15, 5, 0, "#", 15, 0, 0, ""},
        {1, 0, -3, nullptr, 1, 0, -3, ""},
    };
    for (const Case& c : cases) {
        // From the second round on, this object starts with the options saved by the previous
        // case, so a case has to set all four fields.
        _QNConfig saved;
        saved._matchLength = c.matchLength;
        saved._invertCheckers = c.invert;
        saved._aiLevel = c.level;
        saved.SetChatColor(c.color);
        ASSERT_TRUE(saved.Save());
        _QNConfig loaded;
        EXPECT_EQ(loaded._matchLength, c.expectedLength) << c.matchLength;
        EXPECT_EQ(loaded._invertCheckers, c.expectedInvert) << c.invert;
        EXPECT_EQ(loaded._aiLevel, c.expectedLevel) << c.level;
        EXPECT_EQ(loaded._chatColor, c.expectedColor);
    }
}

// A count in the file may promise far more entries than the record holds. Each image here claims
// 2147483647 entries and carries at most one, and the load has to give up at the end of the data.
TEST_F(Options, ForgedCountsStopAtTheEndOfTheRecord)
{
    const int32_t forged = 0x7fffffff;
    struct Case {
        const char* name;
        std::function<Bytes()> file;
    };
    const Case cases[] = {
        {"seen items", [&] { return OptionsFile().Long(0).Byte(1).Byte(1).Bool(false).Byte(0).Int(forged).Int(1).Build(32); }},
        {"step 10 list", [&] { return OptionsFile().Int(forged).Int(1).Long(2).Text("x").Build(10); }},
        {"version 0 lists", [&] { return OptionsFile().Base(0, 1, 1, 0, 0, true, 3, 0).Int(forged).Int(1).Build(0); }},
        {"version 25 list", [&] {
             // The six Bools are steps 25, 24 and 23, one, two and three of them. Then come the
             // stake with its text and steps 21 to 18. The forged count belongs to the list after
             // step 0, so the earlier fields must be right for the load to reach it.
             OptionsFile file;
             file.Bool(true).Bool(true).Bool(true).Bool(true).Bool(true).Bool(true).Int(0).Text("s").Bool(true).Int(3).Int(1)
                 .Bool(true).Int(0).PlainSteps17To1();
             return file.Base(0, 1, 1, 0, 0, true, 3, 0).Int(forged).Int(4).Build(25);
         }},
    };
    for (const Case& c : cases) {
        // A steady clock does not jump when the system time is set, so only real waiting can
        // exceed the limit.
        const auto started = std::chrono::steady_clock::now();
        WriteFile(c.file());
        _QNConfig config;
        EXPECT_TRUE(config._fileFound) << c.name;
        // Without the bound a load would spin through two billion empty reads.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << c.name;
    }
}

TEST_F(Options, MissingOrDamagedFileKeepsDefaults)
{
    {
        _QNConfig config;
        EXPECT_FALSE(config._fileFound);
        EXPECT_TRUE(config._adFree);
        EXPECT_EQ(config._trainingVariant, 1);
        EXPECT_EQ(config._musicVolume, 100);
        EXPECT_EQ(config.GetBoardSkin(), 1);
    }
    // The first is empty and the second ends inside the version. The third claims a size of 4,
    // less than the 8 bytes that version and size take up themselves. A file that exists but
    // cannot be read as a record counts as found, in contrast to a missing one.
    for (const Bytes& damaged : {Bytes{}, Bytes{0x20, 0, 0}, Bytes{0x20, 0, 0, 0, 4, 0, 0, 0, 1, 2, 3}}) {
        WriteFile(damaged);
        _QNConfig config;
        EXPECT_TRUE(config._fileFound);
        EXPECT_EQ(config._language, -1);
        EXPECT_EQ(config._trainingVariant, 1);
        EXPECT_EQ(config._soundVolume, 100);
        EXPECT_TRUE(config._adFree);
    }
    // Without the file layer nothing is read or written.
    g_QNFileManager = nullptr;
    // With no file layer the load does not run, so _adFree shows its initial false; the true seen
    // elsewhere is set by loading. TearDown clears the global anyway, so it need not be restored
    // here.
    _QNConfig detached;
    EXPECT_FALSE(detached._fileFound);
    EXPECT_FALSE(detached._adFree);
    EXPECT_FALSE(detached.Save());
}

// What stands in place of the file is taken as damaged, quickly, and the next save puts a valid file
// there (a folder cannot be replaced: that save fails and says so).
TEST_F(Options, HostileFileInItsPlaceLoadsDefaultsAndIsReplaced)
{
    const std::string path = _folder.File("documents/config.bin");
    for (Hostile kind : kEveryHostile) {
        SCOPED_TRACE(HostileName(kind));
        ASSERT_TRUE(MakeHostile(path, kind));
        // Held by pointer because the object has to be constructed inside the timed call and
        // examined after it.
        std::unique_ptr<_QNConfig> config;
        ASSERT_TRUE(EndsWithin(std::chrono::seconds(10), [&] { config = std::make_unique<_QNConfig>(); }));
        EXPECT_FALSE(config->_fileFound);
        EXPECT_EQ(config->_trainingVariant, 1);
        // Different from the default 1, so the reload below can tell a file that was really
        // written from one that was again ignored.
        config->_trainingVariant = 3;
        EXPECT_EQ(config->Save(), kind != Hostile::kFolder);
        _QNConfig reloaded;
        EXPECT_EQ(reloaded._fileFound, kind != Hostile::kFolder);
        EXPECT_EQ(reloaded._trainingVariant, kind != Hostile::kFolder ? 3 : 1);
    }
}

TEST_F(Options, DerivedAnswers)
{
    _QNConfig config;
    struct Case {
        std::vector<int> enabled;
        std::vector<int> quick;
        int training;
        std::vector<int> expected;
    };
    // Variants that are both enabled and quick are returned in the order of the enabled list: {0,
    // 5, 4} with {4, 5} gives {5, 4}. If nothing is in common, the training variant decides: 0
    // gives {5, 0}, while 1 and 3 give {1}.
    const Case cases[] = {
        {{5, 1}, {5}, 1, {5}},
        {{1}, {5}, 1, {1}},
        {{1}, {5}, 0, {5, 0}},
        {{}, {1, 5}, 3, {1}},
        {{0, 5, 4}, {4, 5}, 1, {5, 4}},
    };
    // One object serves all cases, as the answer is worked out from the fields at the time of the
    // call. Each case sets the three inputs, leaving nothing from the last.
    for (const Case& c : cases) {
        config._enabledVariants = c.enabled;
        config._quickGameVariants = c.quick;
        config._trainingVariant = c.training;
        EXPECT_EQ(config.GetEnabledVariants(), c.expected);
    }
    // Skins 1 to 6 are returned as set, and numbers outside that range give 1. The pairs test both
    // edges: 0 and 7 fall back, 1 and 6 do not.
    const std::pair<int, int> skins[] = {{0, 1}, {1, 1}, {4, 4}, {6, 6}, {7, 1}, {-1, 1}};
    for (const auto& [stored, shown] : skins) {
        config.SetBoardSkin(stored);
        EXPECT_EQ(config.GetBoardSkin(), shown) << stored;
    }
}
