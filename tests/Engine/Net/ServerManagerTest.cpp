// The server manager: purchase records on disk and on the wire, server time, settings, signals.

#include "ServerFixture.h"

#include "KilledSave.h"

#include <climits>
#include <sys/stat.h>

namespace {

constexpr int64_t kHour = 3600;
constexpr int64_t kDay = 24 * kHour;

// The cases fill this by position, so the field order is part of every table below: {2, 7, 23 *
// kHour} means product 2, state 7, 23 hours old, with the rest left at the defaults.
struct StoredRecord
{
    int32_t product = 12;
    int32_t state = 0;
    int64_t age = 0; // seconds before now
    bool done = false;
    std::string receipt{};
    std::string storeId{};
    int32_t serverId = 77;
};

// "transactions.bin" of a version, each record in that version's layout.
void WriteTransactions(const std::string& path, int32_t version, const std::vector<StoredRecord>& records,
                       int32_t count = -1)
{
    _QNNetworkPacket file(1024);
    // A count of -1 writes the true number of records; any other value goes out as given, so a
    // file can claim more records than it holds.
    file.WriteInt(count >= 0 ? count : int32_t(records.size()));
    for (const StoredRecord& record : records) {
        file.WriteInt(record.product);
        // From version 3 on this slot holds the server's number as an Int; before that it held
        // text, whose content does not matter here.
        if (version >= 3)
            file.WriteInt(record.serverId);
        else
            file.WriteString("old");
        if (version >= 1) {
            // The flag tells the reader whether a receipt text follows, so the text must be left
            // out when the flag is false.
            file.WriteBool(!record.receipt.empty());
            if (!record.receipt.empty())
                file.WriteString(record.receipt.c_str());
        }
        // An empty store id is written as a single space, the same form the re-send report uses on
        // the wire.
        if (version >= 2)
            file.WriteString(record.storeId.empty() ? " " : record.storeId.c_str());
        if (version >= 3)
            file.WriteInt(record.state);
        // The file keeps a point in time and not an age, so an age of 3600 is stored as
        // CurrentTime() - 3600 and a negative age lies in the future.
        if (version >= 4)
            file.WriteLong(CurrentTime() - record.age);
        if (version >= 5)
            file.WriteBool(record.done);
    }
    // Build comes after the last field because the header carries the total length; the version
    // takes the place of the packet type.
    file.Build(version, 0);
    ASSERT_TRUE(file.SaveToFile(path.c_str()));
}

using ServerManagerTest = ServerTest;

TEST_F(ServerManagerTest, EmptyRecordFileIsTheBareHeaderAndOnlyTheOwnerReadsIt)
{
    ASSERT_TRUE(Manager().SaveTransactions());
    const std::string path = DocumentsPath("transactions.bin");
    // Twelve bytes, little-endian: version 5, total length 0x0C = 12, and a record count of 0.
    EXPECT_EQ(ReadFile(path), (Bytes{0x05, 0, 0, 0, 0x0C, 0, 0, 0, 0, 0, 0, 0}));
    struct stat status{};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    // The mask strips the file type bits; 0600 leaves reading and writing to the owner and nothing
    // to group or others.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(ServerManagerTest, LoadingKeepsRecordsByVersionAndAge)
{
    // The two last fields have defaults, so most rows stop at the kept products: -1 writes the
    // true record count, and a null text means no log line is checked.
    struct Case {
        const char* name;
        int32_t version;
        std::vector<StoredRecord> records;
        std::vector<int32_t> keptProducts;
        int32_t count = -1;
        const char* logged = nullptr;
    };
    // State 7 has the short limit: 25 hours is dropped, 23 is kept, while states 0 and 1 stay at
    // six days. State 1 is the paid one, kept even at 400 days or without a time. The row for
    // product 15 has a negative age, so its stored time is CurrentTime() + INT64_MAX - 1800000000;
    // adding a week to that would overflow. The sum itself fits as long as CurrentTime() is at
    // most 1800000000.
    const std::vector<Case> cases = {
        {"done records are dropped", 5, {{1, 1, kHour, true}, {2, 1, kHour}}, {2}},
        {"deferred for a day, others for a week", 5,
         {{1, 7, 25 * kHour}, {2, 7, 23 * kHour},
          {3, 1, 6 * kDay, false, "r", "t"}, {4, 0, 6 * kDay}},
         {2, 3, 4}},
        {"a paid record is kept at any age until the server confirms it", 5,
         {{5, 1, 400 * kDay, false, "r"}, {13, 3, 8 * kDay}}, {5}},
        {"version 4 has no done flag", 4, {{6, 3, 2 * kDay}}, {6}},
        {"a time near the largest Long is no overflow", 5, {{15, 0, -(INT64_MAX - 1800000000)}}, {15}},
        {"version 3 has no time: only a paid record is kept", 3, {{7, 2}, {14, 1}}, {14}},
        {"version 2", 2, {{8, 0, 0, false, "", "t"}}, {}},
        {"version 1", 1, {{9, 0, 0, false, "r"}}, {}},
        {"version 0", 0, {{10}}, {}},
        {"a forged count stops at the end of the file", 5, {{11, 2, kHour}}, {11}, INT32_MAX,
         "the file ends after 1"},
        {"an unknown version loads nothing", 9, {{12, 2, kHour}}, {}, -1, "unknown version"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is shared by all cases, so an earlier case's message would satisfy this one's
        // check if it stayed.
        _QNLog::Instance().Clear();
        WriteTransactions(DocumentsPath("transactions.bin"), c.version, c.records, c.count);
        // Loading needs no client: a manager with a null one reads the same file, and each case
        // gets an empty list to start from.
        _QNServerManager manager(nullptr, &_services);
        manager.Load();
        std::vector<int32_t> kept;
        for (const auto& record : manager.GetTransactions()) {
            kept.push_back(record->product);
            EXPECT_FALSE(record->done);
        }
        // Comparing whole vectors also checks that the records keep the order they have in the
        // file.
        EXPECT_EQ(kept, c.keptProducts);
        if (c.logged != nullptr) {
            EXPECT_TRUE(_QNLog::Instance().Contains(c.logged)) << _QNLog::Instance().Dump();
        }
    }
    // The fields survive a save and a load; the load removes what killed saves left.
    WriteTransactions(DocumentsPath("transactions.bin"), 5, {{3, 1, kHour, false, "receipt", "store", 41}});
    // The first manager reads the planted file and writes it back; the second reads what the first
    // wrote, so a field lost in either direction shows. Server number 41 differs from the default
    // 77 for the same reason.
    _QNServerManager first(nullptr, &_services);
    first.Load();
    ASSERT_TRUE(first.SaveTransactions());
    // Planted after the save, so that it is the second manager's load that has to remove them.
    PlantTemporaries(DocumentsPath("transactions.bin"));
    _QNServerManager second(nullptr, &_services);
    second.Load();
    EXPECT_EQ(TemporariesOf(DocumentsPath("transactions.bin")), std::vector<std::string>{});
    ASSERT_EQ(second.GetTransactions().size(), 1u);
    const _QNTransaction& record = *second.GetTransactions()[0];
    EXPECT_EQ(record.serverId, 41);
    EXPECT_EQ(record.receipt, "receipt");
    EXPECT_EQ(record.storeId, "store");
    EXPECT_EQ(record.state, 1);
    // Exact equality needs a clock that has not moved since the record was written.
    EXPECT_EQ(record.time, CurrentTime() - kHour);
}

TEST_F(ServerManagerTest, RecordsAreFoundUpdatedAndMarkedDone)
{
    Manager().AddTransaction(12, 1, nullptr, nullptr, _QNTransaction::kApproved);
    Manager().AddTransaction(12, 2, nullptr, nullptr, _QNTransaction::kPaying);
    Manager().AddTransaction(13, 3, nullptr, nullptr, _QNTransaction::kApproved);
    // The second argument selects by state: 0 finds record 1, added as approved, although record 2
    // of the same product is newer.
    EXPECT_EQ(Manager().FindTransaction(12, 0)->serverId, 1);
    EXPECT_EQ(Manager().FindTransaction(12, -1)->serverId, 2); // the newest, whatever its state
    EXPECT_EQ(Manager().FindTransaction(14, -1), nullptr);

    // Moves the time away from the one the records were added at, so the check below can tell that
    // the update stamped the record anew.
    PlatformAdvanceVirtualClock(60);
    // The new state comes first, then the state the record must be in now. With -1 any state
    // matches and the newest record of product 12 is taken, which is number 2.
    EXPECT_TRUE(Manager().UpdateTransaction(12, _QNTransaction::kPaid, -1, "store-1", "receipt-1"));
    const _QNTransaction* paid = Manager().FindTransaction(12, _QNTransaction::kPaid);
    ASSERT_NE(paid, nullptr);
    EXPECT_EQ(paid->serverId, 2);
    EXPECT_EQ(paid->storeId, "store-1");
    EXPECT_EQ(paid->receipt, "receipt-1");
    EXPECT_EQ(paid->time, CurrentTime());
    // No record of product 12 is deferred, so nothing matches and the call reports false.
    EXPECT_FALSE(Manager().UpdateTransaction(12, _QNTransaction::kPaid, _QNTransaction::kDeferred, nullptr, nullptr));
    // Saved by the update.
    _QNServerManager reloaded(nullptr, &_services);
    reloaded.Load();
    EXPECT_EQ(reloaded.GetTransactions().size(), 3u);

    // This call takes the server's number, not the product: 2 is the record that was just paid.
    Manager().MarkTransactionDone(2);
    EXPECT_TRUE(paid->done);
    // An update reopens a done record and replaces both texts; an empty string and a null pointer
    // both leave the text empty. The pointer from above still sees this because the record is
    // changed in place.
    EXPECT_TRUE(Manager().UpdateTransaction(12, _QNTransaction::kFailed, _QNTransaction::kPaid, "", nullptr));
    EXPECT_FALSE(paid->done);
    EXPECT_TRUE(paid->storeId.empty());
    EXPECT_TRUE(paid->receipt.empty());
}

TEST_F(ServerManagerTest, PurchaseAnnouncementIsOneByteOfProduct)
{
    Manager().AnnouncePurchase(12); // no session: nothing goes out
    LogIn();
    Manager().AnnouncePurchase(12);
    const Bytes frame = Next();
    // The sequence number is read from the frame to build the expected bytes, then pinned on its
    // own below.
    const int32_t sequence = FrameReader(frame, true).Sequence();
    // Type 0x5A = 90, length 0x12 = 18, sequence, a true flag where the re-send report has false,
    // product 0x0C = 12 in one byte, and a zero Int: 4 + 4 + 4 + 1 + 1 + 4 = 18.
    EXPECT_EQ(frame, (Bytes{0x5A, 0, 0, 0, 0x12, 0, 0, 0, uint8_t(sequence), 0, 0, 0, 0x01, 0x0C, 0, 0, 0, 0}));
    EXPECT_EQ(sequence, 3); // after the login and the channel state

    // A number the byte cannot carry would name another product.
    Manager().AnnouncePurchase(300);
    // 300 is 0x12C; cut to one byte it would be 0x2C and announce product 44. The call sends
    // nothing and logs the number instead.
    EXPECT_TRUE(_server->StaysSilent(Pump(), 50));
    EXPECT_TRUE(_QNLog::Instance().Contains("Product number 300"));
}

TEST_F(ServerManagerTest, ResendingReportsPaidRecordsAndExpiresOldApprovals)
{
    Manager().AddTransaction(10, 100, nullptr, nullptr, _QNTransaction::kApproved);
    Manager().AddTransaction(11, 101, nullptr, nullptr, _QNTransaction::kApproved);
    Manager().AddTransaction(12, 102, "secret-receipt", "store-2", _QNTransaction::kPaid);
    Manager().AddTransaction(13, 103, nullptr, nullptr, _QNTransaction::kFailed);
    Manager().AddTransaction(14, 104, nullptr, nullptr, _QNTransaction::kDeferred);
    // The times are set by hand, as adding stamps the present. Of the two approvals, the one four
    // days old is deleted by the re-send and the one two days old stays.
    Manager().GetTransactions()[0]->time = CurrentTime() - 4 * kDay;
    Manager().GetTransactions()[1]->time = CurrentTime() - 2 * kDay;
    // A done record is left out of the report but stays in the list until the next load.
    Manager().MarkTransactionDone(104);
    Manager().ResendTransactions(); // no session yet: nothing happens
    EXPECT_EQ(Manager().GetTransactions().size(), 5u);

    _services.manager = nullptr; // the login's own re-send is the scripted session's
    LogIn();
    _services.manager = g_QNServerManager;
    Manager().ResendTransactions();
    FrameReader report(Next(), true);
    ASSERT_EQ(report.Type(), 90);
    EXPECT_FALSE(report.Bool());
    // Two of the five are reported: 102, paid, and 103, failed. Each has its number, a state byte,
    // a receipt flag, the receipt if the flag is true, and the store id. The approved 101 and the
    // done 104 are not sent, and 100 has expired.
    ASSERT_EQ(report.Int(), 2);
    EXPECT_EQ(report.Int(), 102);
    EXPECT_EQ(report.Byte(), 1);
    EXPECT_TRUE(report.Bool());
    EXPECT_EQ(report.String(), "secret-receipt");
    EXPECT_EQ(report.String(), "store-2");
    EXPECT_EQ(report.Int(), 103);
    EXPECT_EQ(report.Byte(), 2);
    EXPECT_FALSE(report.Bool());
    EXPECT_EQ(report.String(), " ");
    EXPECT_TRUE(report.AtEnd());

    std::vector<int32_t> left;
    for (const auto& record : Manager().GetTransactions())
        left.push_back(record->serverId);
    EXPECT_EQ(left, (std::vector<int32_t>{101, 102, 103, 104}));
    _QNServerManager reloaded(nullptr, &_services);
    reloaded.Load(); // saved after the deletion (the done record is dropped on loading)
    EXPECT_EQ(reloaded.GetTransactions().size(), 3u);
    // The receipt may go to the server and to the owner's file, but must not show up in the log.
    EXPECT_FALSE(_QNLog::Instance().Contains("secret-receipt"));
}

TEST_F(ServerManagerTest, TimeSinceCountsHalfTheLatencyAtTheSyncAndAgainNow)
{
    _client->_latency = 0.2f;
    Manager().SetServerTime(5000.0f);
    _client->_latency = 0.4f;
    // No time has passed, so the latencies alone count: 0.2 / 2 from the sync plus 0.4 / 2 from
    // now gives 0.3. Two seconds later it is 2.3, and for a moment ten seconds earlier 12.3.
    EXPECT_NEAR(Manager().GetTimeSince(5000.0f), 0.3f, 0.01f);
    Advance(2.0);
    EXPECT_NEAR(Manager().GetTimeSince(5000.0f), 2.3f, 0.02f);
    EXPECT_NEAR(Manager().GetTimeSince(4990.0f), 12.3f, 0.02f);
}

// Packets 9 and 132 reach the manager through the client once it is loaded and logged in.
class ServerPacketsTest : public ServerTest
{
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        Manager().Load();
        LogIn();
    }
};

TEST_F(ServerPacketsTest, SettingsOfEveryTypeWithNestedTablesAndTheFirstNameWinning)
{
    // A table is a count followed by entries of type byte, name and value. Types 0 to 5 are int,
    // float, string, bool, list and table; a table's value is again a count with its entries.
    RecordBody nested;
    nested.Int(2);
    nested.Byte(0).String("inner").Int(5);
    nested.Byte(5).String("deeper").Int(1).Byte(2).String("leaf").String("green");
    RecordBody body;
    body.Int(10);
    body.Byte(0).String("int").Int(-7);
    body.Byte(1).String("float").Float(2.5f);
    body.Byte(2).String("string").String("text");
    body.Byte(3).String("on").String("x");
    body.Byte(3).String("off").Int(0);
    // A list gives its length first and the element type second. Type 9 further down is neither
    // int nor float, and its elements are read as strings.
    body.Byte(4).String("ints").Int(3).Byte(0).Int(1).Int(2).Int(3);
    body.Byte(4).String("floats").Int(2).Byte(1).Float(0.5f).Float(1.5f);
    body.Byte(4).String("strings").Int(2).Byte(9).String("a").String("b");
    // Spliced in without a length of its own: the reader finds the end of a nested table by
    // reading all its entries, so one misread field would shift everything behind it.
    body.Byte(5).String("table").Raw(nested.GetBytes());
    body.Byte(0).String("int").Int(99); // a repeated name keeps its first value
    SendSequenced(9, body);
    Settle();

    const _QNServerSettings& settings = Manager().GetSettings();
    // Ten entries were sent, but the name "int" came twice.
    ASSERT_EQ(settings.size(), 9u);
    EXPECT_EQ(settings.at("int").intValue, -7);
    EXPECT_FLOAT_EQ(settings.at("float").floatValue, 2.5f);
    EXPECT_EQ(settings.at("string").text, "text");
    EXPECT_TRUE(settings.at("on").boolValue);
    EXPECT_FALSE(settings.at("off").boolValue);
    EXPECT_EQ(settings.at("ints").ints, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(settings.at("floats").floats, (std::vector<float>{0.5f, 1.5f}));
    EXPECT_EQ(settings.at("strings").strings, (std::vector<std::string>{"a", "b"}));
    const _QNServerSetting& table = settings.at("table");
    ASSERT_EQ(table.kind, _QNServerSetting::kTable);
    EXPECT_EQ(table.table->at("inner").intValue, 5);
    EXPECT_EQ(table.table->at("deeper").table->at("leaf").text, "green");

    // A new packet replaces the table whole.
    SendSequenced(9, RecordBody().Int(1).Byte(0).String("only").Int(1));
    Settle();
    EXPECT_EQ(Manager().GetSettings().size(), 1u);
}

TEST_F(ServerPacketsTest, HostileSettingsStopAtTheirBounds)
{
    // 10,000 nested tables: read to the depth limit, the rest dropped.
    RecordBody deep;
    // Each round opens a table whose single entry "t" is the next table; the zero count after the
    // loop closes the innermost one.
    for (int i = 0; i < 10000; ++i)
        deep.Int(1).Byte(5).String("t");
    deep.Int(0);
    SendSequenced(9, deep);
    // Counts of 2^31 - 1 with little behind them, for the table and for a list.
    SendSequenced(9, RecordBody().Int(INT32_MAX).Byte(0).String("a").Int(1).Raw({1, 2, 3}));
    Settle();
    EXPECT_TRUE(_QNLog::Instance().Contains("nested deeper than 32"));
    // The entry read in full before the bytes ran out is kept, although the count promised far
    // more.
    EXPECT_EQ(Manager().GetSettings().at("a").intValue, 1);
    // One whole Int stands behind the count, then two bytes that cannot make another, so the list
    // ends as {4}.
    SendSequenced(9, RecordBody().Int(1).Byte(4).String("list").Int(INT32_MAX).Byte(0).Int(4).Raw({1, 2}));
    Settle();
    EXPECT_EQ(Manager().GetSettings().at("list").ints, (std::vector<int32_t>{4}));

    int depth = 0;
    // Sent again because each later packet replaced the settings, and the depth is measured on the
    // table in force.
    SendSequenced(9, deep);
    Settle();
    const _QNServerSettings* table = &Manager().GetSettings();
    while (table != nullptr && table->count("t") != 0) {
        ++depth;
        table = table->at("t").table.get();
    }
    // The loop counts steps down through "t"; the packet's own table is reached without a step,
    // hence one less than the limit.
    EXPECT_EQ(depth, _QNServerManager::kMaxSettingsDepth - 1);
    ExpectSessionLives();
}

struct SignalListener
{
    // The manager hands the signal over as void*, so the cast must name the base class. Repeats
    // are kept, which makes the size of the list the number of calls.
    void Take(void* signal) { heard.push_back(static_cast<_QNBaseSignal*>(signal)); }
    std::vector<_QNBaseSignal*> heard;
};

RecordBody SignalRecord(int32_t id, int64_t endTime)
{
    return RecordBody().Int(id).Long(endTime);
}

TEST_F(ServerPacketsTest, SignalsAreMadeOncePerIdReadArmedAndTold)
{
    SignalListener sale;
    Manager().AddSignalListener(1, new _QNDefaultCallback<SignalListener>(&sale, &SignalListener::Take));
    Manager().AddSignalListener(1, new _QNDefaultCallback<SignalListener>(&sale, &SignalListener::Take)); // refused
    const int64_t now = CurrentTime();
    // The first record creates the signal, the last one reuses it with a new end time, and both
    // tell the listener: two calls with one pointer. Had the second registration counted, there
    // would be four.
    SendSequenced(132, RecordBody()
                           .Int(3)
                           .Nested(0, SignalRecord(1, now + 10))
                           .Nested(0, SignalRecord(7, now + 10)) // no class: skipped
                           .Nested(0, SignalRecord(1, now + 20)));
    Settle();
    ASSERT_EQ(sale.heard.size(), 2u);
    EXPECT_EQ(sale.heard[0], sale.heard[1]);
    EXPECT_EQ(Manager().GetSignalCount(), 1u);
    _QNBaseSignal* signal = Manager().FindSignal(1);
    ASSERT_NE(signal, nullptr);
    EXPECT_EQ(signal->GetEndTime(), now + 20);
    EXPECT_EQ(signal->GetKind(), 1);
    EXPECT_EQ(Manager().FindSignal(7), nullptr);

    Manager().NotifySignal(1);
    EXPECT_EQ(sale.heard.size(), 3u);
    // At its end the signal turns inactive and the listeners hear it once more.
    Advance(20.5);
    EXPECT_EQ(sale.heard.size(), 4u);
    // FindSignal gives back active signals, so an expired one is not found and NotifySignal tells
    // nobody.
    EXPECT_EQ(Manager().FindSignal(1), nullptr);
    Manager().NotifySignal(1);
    EXPECT_EQ(sale.heard.size(), 4u);

    // One already past its end is inactive at once and schedules nothing.
    SendSequenced(132, RecordBody().Int(1).Nested(0, SignalRecord(1, now - 5)));
    Settle();
    EXPECT_EQ(Manager().FindSignal(1), nullptr);
    EXPECT_EQ(sale.heard.size(), 5u);

    // The listener is removed by its receiver, not by the callback object it was registered with.
    Manager().RemoveSignalListener(1, &sale);
    SendSequenced(132, RecordBody().Int(1).Nested(0, SignalRecord(1, now + 100)));
    Settle();
    EXPECT_EQ(sale.heard.size(), 5u);
    // A disconnect drops the signals and the banners; listeners stay.
    _client->Disconnect();
    EXPECT_EQ(Manager().GetSignalCount(), 0u);
    EXPECT_NE(std::find(_services.calls.begin(), _services.calls.end(), "DestroyNotifications"), _services.calls.end());
}

TEST_F(ServerPacketsTest, HostileSignalRecordsAreBounded)
{
    SignalListener sale;
    Manager().AddSignalListener(1, new _QNDefaultCallback<SignalListener>(&sale, &SignalListener::Take));
    // A count of 2^31 - 1 with one record behind it, then end times at both ends of the range.
    SendSequenced(132, RecordBody().Int(INT32_MAX).Nested(0, SignalRecord(1, CurrentTime() + 5)).Raw({9, 9}));
    SendSequenced(132, RecordBody().Int(2).Nested(0, SignalRecord(1, INT64_MIN)).Nested(0, SignalRecord(2, INT64_MAX)));
    Settle();
    // Signal 1 was told twice, for its end in five seconds and for INT64_MIN, which counts as long
    // past. Signal 2 has no listener here.
    EXPECT_EQ(sale.heard.size(), 2u);
    EXPECT_EQ(Manager().FindSignal(1), nullptr);
    ASSERT_NE(Manager().FindSignal(2), nullptr);
    // The wait until INT64_MAX must not wrap round to a short or negative one, which would end the
    // signal within this second.
    Advance(1.0);
    EXPECT_NE(Manager().FindSignal(2), nullptr);
    ExpectSessionLives();
}

TEST_F(ServerPacketsTest, RestartAnnouncementCountsDownOrClearsTheBanners)
{
    const int64_t now = CurrentTime();
    SendSequenced(132, RecordBody().Int(1).Nested(0, SignalRecord(2, now + 90)));
    Settle();
    ASSERT_EQ(_services.banners.size(), 1u);
    const _QNNotificationRequest& banner = _services.banners[0];
    EXPECT_EQ(banner.text, "ServerRestartAnnounce");
    EXPECT_EQ(banner.flags, 0x80);
    // The time left, (now + 90) - now, becomes the banner's duration.
    EXPECT_FLOAT_EQ(banner.seconds, 90.0f);
    EXPECT_EQ(banner.colour, (_QNColour{219, 167, 167, 255}));
    ASSERT_TRUE(banner.pulsing);
    EXPECT_EQ(banner.pulse.pulsesPerGroup, 3);
    EXPECT_FLOAT_EQ(banner.pulse.period, 0.5f);
    EXPECT_FLOAT_EQ(banner.pulse.pause, 0.5f);
    EXPECT_FLOAT_EQ(banner.pulse.groupPause, 2.0f);
    EXPECT_FLOAT_EQ(banner.pulse.scaleAmplitude[0], 0.07f);
    EXPECT_FLOAT_EQ(banner.pulse.scaleAmplitude[1], 0.07f);
    EXPECT_FLOAT_EQ(banner.pulse.colourAmplitude, -0.3f);
    EXPECT_TRUE(banner.pulse.scale && banner.pulse.alpha && banner.pulse.tinted);
    EXPECT_FALSE(banner.pulse.brightness);

    // A restart ending now clears the banners instead.
    _services.calls.clear();
    // An end time equal to the present leaves no seconds and already counts as over, so no second
    // banner is added.
    SendSequenced(132, RecordBody().Int(1).Nested(0, SignalRecord(2, now)));
    Settle();
    EXPECT_EQ(_services.banners.size(), 1u);
    EXPECT_EQ(std::count(_services.calls.begin(), _services.calls.end(), "DestroyNotifications"), 1);
}

} // namespace
