// The message store "messages-<player id>.bin": its exact bytes, what a login reads back and tells
// the server, the versions and damaged records it meets, when it is written, what it leaves out to
// stay loadable, and what killed saves leave behind.

#include "ChatFixture.h"
#include "FileSizeLimit.h"
#include "KilledSave.h"

#include "QNInvitationMessage.h"
#include "QNLog.h"
#include "QNMyPlayer.h"
#include "QNNewsMessage.h"
#include "QNSurveyMessage.h"

namespace {

using Store = ChatTest;

// The same value as kAnn, whose id appears as 4D in the stored bytes below.
constexpr int32_t kFriend = 77;

// A stored text unit: Byte kind, Int id, Long time, Long flags, Int sender, String text, Int extra.
RecordBody TextUnit(int32_t id, int64_t time, const std::string& text, int64_t flags = 0x20, int kind = 0)
{
    // 33 bytes besides the text: 1 for the kind, 4 for the id, 8 each for time and flags, 4 for
    // the sender, 4 for the text's length and 4 for the extra value. With the default flags 0x20
    // the unit counts as unread.
    return RecordBody().Byte(kind).Int(id).Long(time).Long(flags).Int(kFriend).String(text).Int(0xFFFFFF);
}

// A channel record: Int unit count, the units, String pending text.
RecordBody Channel(int32_t count, const RecordBody& units, const std::string& pending = "")
{
    // The count is passed separately from the units so that a test can claim more of them than the
    // record holds.
    return RecordBody().Int(count).Raw(units.GetBytes()).String(pending);
}

// The store: Byte mode, Int record count, Int selected id, then the nested channel records.
Bytes StoreImage(int32_t version, int32_t selected, const std::vector<std::pair<int32_t, RecordBody>>& channels,
                 int32_t count = -1)
{
    // A count of -1 stands for the real number of channels; any other lets a test forge the record
    // count.
    RecordBody body;
    body.Byte(2).Int(count >= 0 ? count : int32_t(channels.size())).Int(selected);
    for (const auto& [id, channel] : channels)
        body.Nested(id, channel);
    return Image(version, body);
}

// Does not check the index, so callers assert the number of units first.
const _QNCommunicationMessage* Unit(_QNCommunicationChannel& channel, size_t index)
{
    return static_cast<const _QNCommunicationMessage*>(channel.GetUnits()[index].get());
}

TEST_F(Store, AnEmptySessionWritesTheFiftySevenByteImage)
{
    LogIn("S1", Account());
    Chat().SaveMessages();
    // The second number, 39, is 57, the size of the whole image with its header. 17 bytes go to
    // version, size, mode, record count and selection, and 20 to each of the two empty channel
    // records. The later 39 is a channel id that happens to have the same value.
    EXPECT_EQ(ReadStore(), Hex("04 00 00 00 39 00 00 00 02 02 00 00 00 00 00 00 00 10 00 00 00 39 00 00 00 10 00 00 "
                               "00 00 00 00 00 00 00 00 00 10 00 00 00 63 00 00 00 10 00 00 00 00 00 00 00 00 00 00 00"));
}

TEST_F(Store, AUnitPendingTextModeAndSelectionAreStoredAndComeBackAtTheNextLogin)
{
    LogIn("S1", Account());
    Deliver(151, RecordBody().Int(1).Raw(Stored(kAnnChannel, false, {{5, kAnn, 1700000000, "hi"}}).GetBytes()));
    Conversation().SetPendingText("yo");
    Chat().SetChatMode(4);
    Chat().SelectConversation(kAnnChannel);
    Chat().SaveMessages();
    // 94 bytes (5E), 37 more than the empty image: 33 and the two of "hi" for the unit, and two
    // for the pending "yo". The first record's size grows by the same 37, from 16 to 53 (35). The
    // mode byte is 4 and the selection 39, Ann's channel.
    const Bytes expected =
        Hex("04 00 00 00 5E 00 00 00 04 02 00 00 00 39 00 00 00 35 00 00 00 39 00 00 00 35 00 00 00 01 00 00 00 00 "
            "05 00 00 00 00 F1 53 65 00 00 00 00 22 00 00 00 00 00 00 00 4D 00 00 00 02 00 00 00 68 69 FF FF FF 00 "
            "02 00 00 00 79 6F 10 00 00 00 63 00 00 00 10 00 00 00 00 00 00 00 00 00 00 00");
    ASSERT_EQ(ReadStore(), expected);

    // A disconnect saves the same; the next login reads it and tells the server what it holds.
    _client->Disconnect();
    // Identical bytes show that the save at the disconnect comes before the conversations are
    // dropped, which the next line finds gone.
    EXPECT_EQ(ReadStore(), expected);
    EXPECT_EQ(Chat().GetConversations().size(), 0u);
    LogIn("S2", Account());
    // After the header come the number of channels, 2, and for each its id and its largest unit
    // id: 5 for 39, and 0 for 63, which holds no units.
    EXPECT_EQ(BodyOf(_channelState),
              Hex("1C 00 00 00 00 00 00 00 1C 00 00 00 02 00 00 00 39 00 00 00 05 00 00 00 63 00 00 00 00 00 00 00"));
    EXPECT_EQ(Chat().GetSelectedConversation(), &Conversation());
    EXPECT_STREQ(Conversation().GetPendingText(), "yo");
    ASSERT_EQ(Conversation().GetUnits().size(), 1u);
    const _QNCommunicationMessage* unit = Unit(Conversation(), 0);
    EXPECT_EQ(unit->GetId(), 5);
    EXPECT_EQ(unit->GetTime(), 1700000000);
    EXPECT_EQ(unit->GetFlags(), 0x22u);
    EXPECT_EQ(unit->GetSender(), kAnn);
    EXPECT_STREQ(unit->GetText(), "hi");
    EXPECT_EQ(unit->GetExtra(), 0xFFFFFF);
    EXPECT_EQ(unit->GetChannel(), &Conversation());
    // The stored mode is 4, yet the next login starts in mode 2 and remembers 2.
    EXPECT_EQ(Chat().GetChatMode(), 2);
    EXPECT_EQ(Chat().GetRememberedChatMode(), 2);
}

TEST_F(Store, TheSelectionComesBackWithoutMarkingAnythingRead)
{
    // Only the id of an existing conversation selects one. Zero, the negated id and an unknown id
    // select nothing and do not stop the units from loading.
    struct Case
    {
        int32_t selected;
        bool selectsAnn;
    } cases[] = {{kAnnChannel, true}, {0, false}, {-kAnnChannel, false}, {12345, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        WriteStore(StoreImage(4, c.selected, {{kAnnChannel, Channel(1, TextUnit(1, 1700000000, "unread"))}}));
        LogIn("S1", Account());
        EXPECT_EQ(Chat().GetSelectedConversation(), c.selectsAnn ? &Conversation() : nullptr);
        // Selecting a conversation during play marks its units read; bringing the selection back
        // at login must not, or unread messages would pass unseen.
        EXPECT_EQ(Conversation().GetUnreadCount(), 1);
        // The disconnect ends the session and saves over the file, so each case writes its own
        // store before it logs in.
        _client->Disconnect();
    }
}

TEST_F(Store, VersionsFourAndFiveAreReadAndOthersLeftAlone)
{
    for (int32_t version : {3, 4, 5, 6, -1}) {
        SCOPED_TRACE(version);
        const Bytes image = StoreImage(version, 0, {{kAnnChannel, Channel(1, TextUnit(1, 1700000000, "old"))}});
        WriteStore(image);
        LogIn("S1", Account());
        // 5 is read just as 4 is. For the other versions the conversation starts empty.
        EXPECT_EQ(Conversation().GetUnits().size(), version == 4 || version == 5 ? 1u : 0u);
        if (version != 4 && version != 5) {
            // Left alone until the next save replaces it.
            EXPECT_EQ(ReadStore(), image);
        }
        _client->Disconnect();
    }
}

TEST_F(Store, AChannelOfMoreThanAHundredUnitsKeepsItsNewestHundred)
{
    RecordBody units;
    // Unit 1 is the newest and unit 130 the oldest, so the file runs from new to old. After
    // loading, the units stand oldest first: unit 100 at the front, unit 1 at the back, with 101
    // to 130 trimmed.
    for (int i = 0; i < 130; ++i)
        units.Raw(TextUnit(i + 1, 1700000000 + 130 - i, "unit " + std::to_string(i + 1)).GetBytes());
    WriteStore(StoreImage(4, 0, {{kAnnChannel, Channel(130, units)}}));
    LogIn("S1", Account());
    ASSERT_EQ(Conversation().GetUnits().size(), 100u);
    EXPECT_STREQ(Unit(Conversation(), 0)->GetText(), "unit 100");
    EXPECT_STREQ(Unit(Conversation(), 99)->GetText(), "unit 1");
    EXPECT_EQ(Conversation().GetLargestUnitId(), 130) << "the ids of the units read, trimmed ones too";
}

TEST_F(Store, EmptyTextsAreStoredAsASpaceAndEmptyPendingTextsAsNothing)
{
    LogIn("S1", Account());
    Conversation().AddTextUnit(1, 0, "", 1700000000, 0xFFFFFF);
    Conversation().SetPendingText("");
    Chat().GetNotificationChannel()->SetPendingText("draft");
    _client->Disconnect();
    LogIn("S2", Account());
    ASSERT_EQ(Conversation().GetUnits().size(), 1u);
    EXPECT_STREQ(Unit(Conversation(), 0)->GetText(), " ");
    // Null and not an empty string, unlike the unit's text, which comes back as a space.
    EXPECT_EQ(Conversation().GetPendingText(), nullptr);
    EXPECT_STREQ(Chat().GetNotificationChannel()->GetPendingText(), "draft");
}

TEST_F(Store, EveryUnitKindKeepsItsStoredFields)
{
    LogIn("S1", Account());
    // The units are added out of time order. After loading they stand by time: survey, news,
    // invitation, emote, which is the order of the indexes below.
    _QNNewsMessage* news = Conversation().AddNewsUnit(3, 9, "body", 1700000003, 12);
    news->GetImages() = {"first", ""};
    news->SetTitle("not stored");
    _QNSurveyMessage* survey = Conversation().AddSurveyUnit(2, "question", 1700000002, 3600);
    survey->GetImages() = {"poll"};
    survey->SetVoted(true);
    survey->SetAnswer(1);
    survey->GetAnswers() = {"yes", "no", ""};
    // The invitation's player is not stored, so it comes back null. The removed flag is stored,
    // and the flags read back are 0x24.
    Conversation().AddInvitation(4, 1700000004, std::make_unique<_QNOnlinePlayer>())->SetFlag(kUnitRemoved, true);
    Conversation().AddEmoteUnit(6, kAnn, 4003, 1700000006);

    const auto record = Conversation().Serialize();
    // The survey's entry exactly: the text message fields, one image, then its own.
    const Bytes surveyEntry =
        Hex("02 02 00 00 00 02 F1 53 65 00 00 00 00 20 00 00 00 00 00 00 00 00 00 00 00 08 00 00 00 71 75 65 73 74 "
            "69 6F 6E 00 00 00 00 01 00 00 00 04 00 00 00 70 6F 6C 6C 10 0E 00 00 01 01 00 00 00 03 00 00 00 03 00 "
            "00 00 79 65 73 02 00 00 00 6E 6F 01 00 00 00 20");
    const Bytes image(record->GetContentData(), record->GetContentData() + record->GetContentSize());
    EXPECT_NE(std::search(image.begin(), image.end(), surveyEntry.begin(), surveyEntry.end()), image.end());

    _client->Disconnect();
    LogIn("S2", Account());
    const auto& units = Conversation().GetUnits();
    ASSERT_EQ(units.size(), 4u);
    // The dynamic casts check the class each unit was rebuilt as, not only its kind number. The
    // assertion below has to pass before any of the pointers is used.
    const auto* survey2 = dynamic_cast<const _QNSurveyMessage*>(units[0].get());
    const auto* news2 = dynamic_cast<const _QNNewsMessage*>(units[1].get());
    const auto* invitation = dynamic_cast<const _QNInvitationMessage*>(units[2].get());
    const auto* emote = dynamic_cast<const _QNCommunicationMessage*>(units[3].get());
    ASSERT_TRUE(survey2 && news2 && invitation && emote);
    EXPECT_EQ(survey2->GetKind(), 2);
    EXPECT_STREQ(survey2->GetText(), "question");
    EXPECT_EQ(survey2->GetDuration(), 3600);
    EXPECT_TRUE(survey2->IsVoted());
    EXPECT_EQ(survey2->GetAnswer(), 1);
    EXPECT_EQ(survey2->GetAnswers(), (std::vector<std::string>{"yes", "no", " "}));
    EXPECT_EQ(survey2->GetImages(), std::vector<std::string>{"poll"});
    EXPECT_EQ(news2->GetKind(), 3);
    EXPECT_EQ(news2->GetTitle(), nullptr);
    EXPECT_EQ(news2->GetSender(), 9);
    EXPECT_EQ(news2->GetExtra(), 12);
    EXPECT_EQ(news2->GetImages(), (std::vector<std::string>{"first", " "}));
    EXPECT_EQ(invitation->GetKind(), 1);
    EXPECT_EQ(invitation->GetPlayer(), nullptr);
    EXPECT_EQ(invitation->GetFlags(), 0x24u);
    EXPECT_EQ(emote->GetKind(), 5);
    EXPECT_EQ(emote->GetExtra(), 4003);
    EXPECT_STREQ(emote->GetText(), " ") << "stored as a space, as every absent text";
    EXPECT_EQ(Conversation().GetLargestUnitId(), 6);
}

// Without a class for kind 6 the reader cannot tell where that unit ends, so it gives up the rest
// of the record: unit 3 and the pending text. Records carry their size, so the next one is still
// found. Those of channel 0 and of the unknown 4711 are passed over.
TEST_F(Store, AUnitKindWithoutAClassEndsItsChannelRecordOnly)
{
    const RecordBody units = RecordBody()
                                 .Raw(TextUnit(1, 1700000001, "kept").GetBytes())
                                 .Raw(TextUnit(2, 1700000002, "no class", 0x20, 6).GetBytes())
                                 .Raw(TextUnit(3, 1700000003, "after it").GetBytes());
    WriteStore(StoreImage(4, 0,
                          {{kAnnChannel, Channel(3, units, "lost")},
                           {0, Channel(1, TextUnit(7, 1700000000, "channel 0"))},
                           {4711, Channel(1, TextUnit(8, 1700000000, "nobody's"))},
                           {kOwnChannel, Channel(1, TextUnit(4, 1700000004, "next record"))}}));
    LogIn("S1", Account());
    ASSERT_EQ(Conversation().GetUnits().size(), 1u);
    EXPECT_STREQ(Unit(Conversation(), 0)->GetText(), "kept");
    EXPECT_EQ(Conversation().GetPendingText(), nullptr);
    ASSERT_EQ(Chat().GetNotificationChannel()->GetUnits().size(), 1u);
    EXPECT_STREQ(Unit(*Chat().GetNotificationChannel(), 0)->GetText(), "next record");
    EXPECT_TRUE(_QNLog::Instance().Contains("kind 6"));
}

TEST_F(Store, OtherPlayersFilesAreLeftAsTheyAre)
{
    const Bytes other = StoreImage(4, 0, {{kAnnChannel, Channel(1, TextUnit(1, 1700000000, "not mine"))}});
    // The login is player 42, so a file of player 43 must be neither read nor written.
    WriteStore(other, 43);
    LogIn("S1", Account());
    EXPECT_TRUE(Conversation().GetUnits().empty());
    Chat().SaveMessages();
    _client->Disconnect();
    // Both the explicit save and the one at the disconnect have run by now, and the last check
    // shows that they did write the player's own file.
    EXPECT_EQ(ReadStore(43), other);
    EXPECT_FALSE(ReadStore().empty());
}

TEST_F(Store, AFailedSaveKeepsTheOldFileByteForByteAndIsLogged)
{
    LogIn("S1", Account());
    Chat().SaveMessages();
    const Bytes old = ReadStore();
    // With this unit the image needs 590 bytes, 57 and 533, well over the limit of 200 set below.
    Conversation().AddTextUnit(1, kAnn, std::string(500, 'x').c_str(), 1700000000, 0xFFFFFF);
    {
        // The limit holds only inside this block, so the save after it can write again.
        const FileSizeLimit limit(200);
        ASSERT_TRUE(limit.IsSet());
        Chat().SaveMessages();
    }
    // The failing save must not touch the old file, not even by shortening it.
    EXPECT_EQ(ReadStore(), old);
    EXPECT_TRUE(_QNLog::Instance().Contains("Cannot save the messages of player 42"));
    // The units stay in memory and the next save that can write keeps them.
    Chat().SaveMessages();
    EXPECT_GT(ReadStore().size(), old.size() + 500);
}

TEST_F(Store, ADisconnectKeepsWhatChangedSinceTheLastSave)
{
    LogIn("S1", Account());
    Deliver(151, RecordBody().Int(1).Raw(Stored(kAnnChannel, true, {{5, kAnn, 1700000000, "unread"}}).GetBytes()));
    // Selecting the conversation marks its unit read. That and the draft are changes made after
    // the unit arrived, and the disconnect is what has to store them.
    Chat().SelectConversation(kAnnChannel);
    Conversation().SetPendingText("draft");
    _client->Disconnect();
    LogIn("S2", Account());
    ASSERT_EQ(Conversation().GetUnits().size(), 1u);
    EXPECT_TRUE(Conversation().GetUnits()[0]->HasFlag(kUnitRead));
    EXPECT_STREQ(Conversation().GetPendingText(), "draft");

    // So does a new login that replaces the session.
    Conversation().SetPendingText("second draft");
    // A login sent over the open connection, with no disconnect before it. The draft survives only
    // if the old session is saved before the new one loads.
    _server->SendFrame(2, ++_serverSequence, Account());
    // Waits for the login's answer, so that the check below sees the new session and not the old
    // one.
    ASSERT_EQ(FrameReader(Next(), true).Type(), 10);
    EXPECT_STREQ(Conversation().GetPendingText(), "second draft");
}

TEST_F(Store, ForgedCountsAndCutFilesLoadWhatTheyHoldInBoundedTime)
{
    RecordBody units;
    for (int i = 0; i < 3; ++i)
        units.Raw(TextUnit(i + 1, 1700000000 + i, "unit").GetBytes());
    // Claims 0x7FFFFFFF images and as many answers but holds one image and no answer. Reserving
    // room or looping by such a count would exhaust memory or time.
    const RecordBody survey = RecordBody().Byte(2).Int(9).Long(1).Long(0x20).Int(0).String("q").Int(0)
                                  .Int(0x7FFFFFFF).String("image").Int(0).Bool(true).Int(0).Int(0x7FFFFFFF);
    const std::vector<Bytes> files = {
        StoreImage(4, 0, {{kAnnChannel, Channel(0x7FFFFFFF, units)}}),
        StoreImage(4, 0, {{kAnnChannel, Channel(3, units)}}, 0x7FFFFFFF),
        StoreImage(4, 0, {{kAnnChannel, Channel(1, survey)}}),
    };
    for (const Bytes& file : files) {
        WriteStore(file);
        LogIn("S1", Account());
        EXPECT_LE(Conversation().GetUnits().size(), 3u);
        _client->Disconnect();
    }
    // Cut at every byte: whatever the prefix holds, and nothing else.
    const Bytes whole = StoreImage(4, kAnnChannel, {{kAnnChannel, Channel(3, units, "pending")},
                                                    {kOwnChannel, Channel(1, survey)}});
    // One login serves all the prefixes; ResetChannels then reads the file afresh each time, which
    // is far quicker than a login for each length.
    LogIn("S1", Account());
    // The range runs from an empty file up to and including the whole one, so the last pass loads
    // everything and the two checks after the loop can expect all three units and the pending
    // text.
    for (size_t length = 0; length <= whole.size(); ++length) {
        WriteStore(Bytes(whole.begin(), whole.begin() + long(length)));
        Chat().ResetChannels();
        EXPECT_LE(Conversation().GetUnits().size(), 3u) << length;
    }
    EXPECT_EQ(Conversation().GetUnits().size(), 3u);
    EXPECT_STREQ(Conversation().GetPendingText(), "pending");
}

TEST_F(Store, TheTemporariesOfKilledSavesGoAtTheNextLoginAndTheStoreStaysWhole)
{
    LogIn("S1", Account());
    Deliver(151, RecordBody().Int(1).Raw(Stored(kAnnChannel, false, {{5, kAnn, 1700000000, "kept"}}).GetBytes()));
    _client->Disconnect();
    // Taken after the disconnect, when no further save is due, so that it can be compared with the
    // file after the next login.
    const Bytes saved = ReadStore();
    ASSERT_FALSE(saved.empty());
    // Kills a save partway, which leaves a temporary file beside the store; the planted ones add
    // further names.
    ASSERT_TRUE(KillSaveMidway(StorePath()));
    PlantTemporaries(StorePath());
    // A file beside another player's store, which this player's login must not remove.
    PlantTemporaries(StorePath(43), {"q1w2e3"});
    // Makes sure there is something to clean up, or the empty list expected after the login would
    // prove nothing.
    ASSERT_GE(TemporariesOf(StorePath()).size(), 3u);

    LogIn("S2", Account());
    EXPECT_EQ(TemporariesOf(StorePath()), std::vector<std::string>{});
    EXPECT_EQ(TemporariesOf(StorePath(43)), std::vector<std::string>{"messages-43.bin.q1w2e3"}) << "another account's";
    EXPECT_EQ(ReadStore(), saved);
    ASSERT_EQ(Conversation().GetUnits().size(), 1u);
    EXPECT_STREQ(Unit(Conversation(), 0)->GetText(), "kept");
}

TEST_F(Store, AStoreThatWouldPassItsLoadLimitLeavesOutItsOldestUnitsAndLoadsWhole)
{
    // 90 conversations of 100 units of 4,000 bytes, conversation c's all older than c + 1's: 36 MB.
    constexpr int32_t kMates = 90;
    constexpr int32_t kFirstChannel = 2000;
    std::vector<Friend> mates;
    for (int32_t c = 0; c < kMates; ++c)
        mates.push_back({1000 + c, "Mate", kFirstChannel + c, false});
    LogIn("S1", Account(mates));
    const std::string text(4000, 'x');
    for (int32_t c = 0; c < kMates; ++c)
        for (int32_t u = 0; u < 100; ++u)
            Conversation(kFirstChannel + c).AddTextUnit(c * 100 + u + 1, 1000 + c, text.c_str(), 1600000000 + c * 1000 + u, 0xFFFFFF);
    Conversation(kFirstChannel).SetPendingText("draft");
    Chat().SaveMessages();
    const uint64_t limit = _QNCommunicationManager::kMaxStoreSize;
    const uint64_t size = ReadStore().size();
    EXPECT_LE(size, limit);
    // A unit takes 4033 bytes, so a gap of 4100 or more would mean that one more could have been
    // kept.
    EXPECT_GT(size, limit - 4100) << "no more left out than the store must";
    EXPECT_TRUE(_QNLog::Instance().Contains("oldest are not stored")) << _QNLog::Instance().Dump();

    // Read back as a login reads it (a second login would wait on the network while 32 MiB load).
    for (int32_t c = 0; c < kMates; ++c)
        Conversation(kFirstChannel + c).ClearUnits();
    // Emptying the units and changing the draft in memory makes sure that what is checked below
    // came from the file.
    Conversation(kFirstChannel).SetPendingText("changed");
    Chat().LoadMessages();
    // The oldest conversations lost all their units, the next its oldest; the rest are whole.
    size_t loaded = 0;
    int32_t firstKept = -1;
    for (int32_t c = 0; c < kMates; ++c) {
        const auto& units = Conversation(kFirstChannel + c).GetUnits();
        loaded += units.size();
        if (units.empty()) {
            // A conversation may be empty only before the first one that kept units, since each is
            // older than the next.
            EXPECT_LT(firstKept, 0) << c;
            continue;
        }
        if (firstKept >= 0)
            EXPECT_EQ(units.size(), 100u) << c;
        else
            firstKept = c;
        EXPECT_EQ(units.back()->GetId(), c * 100 + 100) << c;
        // The ids of conversation c run from c * 100 + 1 to c * 100 + 100, and the kept ones are
        // the last without a gap. With 19 units left in conversation 6 they are 682 to 700.
        EXPECT_EQ(units.front()->GetId(), c * 100 + 101 - int64_t(units.size())) << c;
    }
    EXPECT_GT(firstKept, 0);
    // Every unit the file holds came back: besides them (4,033 bytes each) it holds only frames.
    EXPECT_LE(loaded * 4033, size);
    // What remains is less than one unit, so no stored unit was missed by the load.
    EXPECT_LT(size - loaded * 4033, 4033u);
    EXPECT_STREQ(Conversation(kFirstChannel).GetPendingText(), "draft") << "a draft is kept with no units";
}

TEST_F(Store, MessagesStreamingInAreWrittenOnceASecondAndWhatIsDueAtOnceWhenTheGameAsks)
{
    LogIn("S1", Account());
    int32_t sent = 0;
    // The test's own count of the time passed. It moves only in wait, together with the game's
    // clock, so time has to pass through wait and not through Advance alone.
    double now = 0;
    // The arrival time of each line; line n is at index n - 1.
    std::vector<double> times;
    auto text = [](int32_t n) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "line %04d", n);
        return std::string(buffer);
    };
    auto line = [&] {
        ++sent;
        times.push_back(now);
        Deliver(151, RecordBody().Int(1).Raw(Stored(kAnnChannel, true, {{sent, kAnn, 1700000000 + sent, text(sent)}}).GetBytes()));
    };
    // Searches the bytes of the file itself, so a unit that is only in memory does not count.
    auto onDisk = [&](int32_t n) {
        const Bytes store = ReadStore();
        const std::string wanted = text(n);
        return std::search(store.begin(), store.end(), wanted.begin(), wanted.end()) != store.end();
    };
    auto wait = [&](double seconds) {
        Advance(seconds);
        now += seconds;
    };

    // A line after a quiet second is written at once; the next ones when that second ends.
    line();
    EXPECT_TRUE(onDisk(1));
    wait(0.2);
    line();
    wait(0.5);
    line();
    wait(0.25);
    // 0.95 s after the first write: the second is not over, so both later lines still wait.
    EXPECT_FALSE(onDisk(2));
    EXPECT_FALSE(onDisk(3));
    // Now 1.05 s after the first write, and one save takes both waiting lines.
    wait(0.1);
    EXPECT_TRUE(onDisk(2));
    EXPECT_TRUE(onDisk(3));

    // Ten lines a second for five seconds: one write a second, none more than a second late.
    Bytes last = ReadStore();
    int writes = 0;
    for (int i = 0; i < 50; ++i) {
        line();
        wait(0.1);
        const Bytes store = ReadStore();
        // Every new line changes the bytes, so a changed file means a write. With 53 lines by the
        // end the channel stays below its hundred units, and no line goes missing from the file by
        // trimming.
        writes += store != last ? 1 : 0;
        last = store;
        // Each line older than 1.05 s has to be on disk; the extra 0.05 leaves room for the step
        // of the clock.
        for (int32_t n = 1; n <= sent; ++n)
            if (times[size_t(n - 1)] <= now - 1.05)
                ASSERT_TRUE(onDisk(n)) << n << " at " << now;
    }
    // Five seconds at one write a second make about five, one more or less depending on where the
    // first falls.
    EXPECT_GE(writes, 4);
    EXPECT_LE(writes, 6);

    // Entering the background writes what is due at once, and so does the session's end.
    line();
    // The last write is less than a second old, so this line waits until SaveMessages stores it
    // without the delay.
    EXPECT_FALSE(onDisk(sent));
    Chat().SaveMessages();
    EXPECT_TRUE(onDisk(sent));
    line();
    // Held back again after the explicit save, so only the disconnect can have put it on disk.
    EXPECT_FALSE(onDisk(sent));
    _client->Disconnect();
    EXPECT_TRUE(onDisk(sent));
}

}  // namespace
