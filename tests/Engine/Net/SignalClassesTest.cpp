// The reward video, request and holiday gift signals: what they read from packet 132, how a request on screen
// holds, and the confirmation on the wire.

#include "ServerFixture.h"

#include "QNHolidayGiftSignal.h"
#include "QNRequestSignal.h"
#include "QNRewardVideoSignal.h"

#include <limits>

namespace {

struct Heard
{
    void Take(void* signal) { signals.push_back(static_cast<_QNBaseSignal*>(signal)); }
    std::vector<_QNBaseSignal*> signals;
};

RecordBody Request(int64_t endTime, int64_t id, int32_t kind, const RecordBody& data)
{
    return RecordBody().Int(_QNBaseSignal::kSignalRequest).Long(endTime).Long(id).Int(kind).Nested(0, data);
}

class SignalClassesTest : public ServerTest
{
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        g_QNNetworkClient = _client;
        Manager().Load();
        LogIn();
        _server->DiscardFrames();
    }
    void TearDown() override
    {
        g_QNNetworkClient = nullptr;
        ServerTest::TearDown();
    }
    void Signals(std::initializer_list<RecordBody> records)
    {
        RecordBody body;
        body.Int(int32_t(records.size()));
        for (const RecordBody& record : records)
            body.Nested(0, record);
        SendSequenced(132, body);
        Settle();
    }
    // The frames of a type the client wrote meanwhile, as body bytes.
    std::vector<Bytes> Written(int32_t type)
    {
        Settle();
        std::vector<Bytes> bodies;
        while (_server->PendingFrames() > 0) {
            const Bytes frame = Next();
            if (FrameReader(frame, false).Type() == type)
                bodies.emplace_back(frame.begin() + 12, frame.end());
        }
        return bodies;
    }
    _QNRequestSignal* RequestSignal()
    {
        return dynamic_cast<_QNRequestSignal*>(Manager().FindSignal(_QNBaseSignal::kSignalRequest));
    }
};

TEST_F(SignalClassesTest, ARequestOnScreenHoldsUntilItsAnswerConfirmsIt)
{
    Heard heard;
    Manager().AddSignalListener(3, new _QNDefaultCallback<Heard>(&heard, &Heard::Take));
    const int64_t now = CurrentTime();
    // An id beyond 32 bits is echoed whole.
    const int64_t id = 0x100000009LL;
    Signals({Request(now + 600, id, 3, RecordBody().String("Ann").Int(0).Int(2).Int(0))});
    _QNRequestSignal* request = RequestSignal();
    ASSERT_NE(request, nullptr);
    ASSERT_EQ(heard.signals, std::vector<_QNBaseSignal*>{request});
    EXPECT_EQ(request->GetRequestKind(), 3);
    EXPECT_EQ(request->GetRequestId(), id);
    ASSERT_NE(request->GetData(), nullptr);
    delete[] request->GetData()->ReadString();
    // The data reads from its start every time it is asked for.
    const std::unique_ptr<char[]> name(request->GetData()->ReadString());
    EXPECT_STREQ(name.get(), "Ann");

    // On screen: another request leaves it whole, its end time too; the same id refreshes it.
    request->SetShown();
    Signals({Request(now + 5, 10, 0, RecordBody().Int(500))});
    EXPECT_EQ(request->GetRequestId(), id);
    EXPECT_EQ(request->GetRequestKind(), 3);
    EXPECT_EQ(request->GetEndTime(), now + 600);
    Signals({Request(now + 8, id, 1, RecordBody().Int(200).String("Bob"))});
    EXPECT_EQ(request->GetRequestKind(), 1);
    EXPECT_EQ(request->GetEndTime(), now + 8);
    EXPECT_EQ(request->GetData()->ReadInt(), 200);
    EXPECT_TRUE(request->IsShown());

    // The answer ends it once: the listeners hear it, the server gets the id, and no expiry follows.
    const size_t before = heard.signals.size();
    request->Confirm();
    EXPECT_FALSE(request->IsShown());
    EXPECT_FALSE(request->IsActive());
    EXPECT_EQ(heard.signals.size(), before + 1);
    EXPECT_EQ(RequestSignal(), nullptr);
    EXPECT_EQ(Written(_QNRequestSignal::kPacketConfirm), (std::vector<Bytes>{{9, 0, 0, 0, 1, 0, 0, 0}}));
    Advance(9);
    EXPECT_EQ(heard.signals.size(), before + 1);

    // Signed out, an answer tells the listeners but sends nothing.
    Signals({Request(CurrentTime() + 60, 11, 0, RecordBody().Int(5))});
    request = RequestSignal();
    ASSERT_NE(request, nullptr);
    g_QNNetworkClient = nullptr;
    request->Confirm();
    g_QNNetworkClient = _client;
    EXPECT_TRUE(Written(_QNRequestSignal::kPacketConfirm).empty());
    ExpectSessionLives();
}

TEST_F(SignalClassesTest, TheHolidayGiftReadsItsIdAndAvailability)
{
    const int64_t now = CurrentTime();
    Signals({RecordBody().Int(4).Long(now + 60).Int(4).Bool(false)});
    auto* gift = dynamic_cast<_QNHolidayGiftSignal*>(Manager().FindSignal(_QNBaseSignal::kSignalHolidayGift));
    ASSERT_NE(gift, nullptr);
    EXPECT_EQ(gift->GetGiftId(), 4);
    EXPECT_FALSE(gift->IsGiftAvailable());
    Signals({RecordBody().Int(4).Long(now + 3).Int(9).Bool(true)});
    EXPECT_EQ(gift->GetGiftId(), 9);
    EXPECT_TRUE(gift->IsGiftAvailable());
    Advance(4);
    EXPECT_EQ(Manager().FindSignal(_QNBaseSignal::kSignalHolidayGift), nullptr);
}

TEST_F(SignalClassesTest, TheRewardVideoSignalReadsCoinsMoneyAndTheNextBonus)
{
    const int64_t now = CurrentTime();
    Signals({RecordBody().Int(0).Long(now + 600).Int(30).Int(5).Long(now + 90)});
    auto* video = dynamic_cast<_QNRewardVideoSignal*>(Manager().FindSignal(_QNBaseSignal::kSignalRewardVideo));
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->GetKind(), 0);
    EXPECT_EQ(video->GetVideoReward(), 30);
    EXPECT_EQ(video->GetMoneyReady(), 5);
    EXPECT_EQ(video->GetSecondsUntilBonus(), 90);
    EXPECT_TRUE(video->IsArmed());

    // An end time already past: inactive at once, no expiry waiting.
    Signals({RecordBody().Int(0).Long(now - 1).Int(30).Int(0).Long(now)});
    EXPECT_EQ(Manager().FindSignal(_QNBaseSignal::kSignalRewardVideo), nullptr);
    EXPECT_FALSE(video->IsActive());
    EXPECT_FALSE(video->IsArmed());

    // The farthest past a server may name is still "ready", not an overflow.
    Signals({RecordBody().Int(0).Long(now + 60).Int(1).Int(0).Long(std::numeric_limits<int64_t>::min())});
    EXPECT_EQ(video->GetSecondsUntilBonus(), std::numeric_limits<int64_t>::min());
    // Ids without a class make nothing.
    const size_t count = Manager().GetSignalCount();
    Signals({RecordBody().Int(7).Long(now + 60), RecordBody().Int(-1).Long(now + 60)});
    EXPECT_EQ(Manager().GetSignalCount(), count);
}

TEST_F(SignalClassesTest, ShortRecordsReadAsEmptyFields)
{
    const int64_t now = CurrentTime();
    // A request without kind or data, a gift without its flag, a data record longer than the
    // bytes behind it, and a reward video without its next bonus.
    Signals({RecordBody().Int(0).Long(now + 60).Int(7),
             RecordBody().Int(3).Long(now + 60).Long(12),
             RecordBody().Int(4).Long(now + 60).Int(2),
             RecordBody().Int(3).Long(now + 60).Long(13).Int(0).Int(1000).Raw({1, 2})});
    _QNRequestSignal* request = RequestSignal();
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->GetRequestId(), 13);
    EXPECT_EQ(request->GetData(), nullptr);
    auto* gift = dynamic_cast<_QNHolidayGiftSignal*>(Manager().FindSignal(_QNBaseSignal::kSignalHolidayGift));
    ASSERT_NE(gift, nullptr);
    EXPECT_FALSE(gift->IsGiftAvailable());
    auto* video = dynamic_cast<_QNRewardVideoSignal*>(Manager().FindSignal(_QNBaseSignal::kSignalRewardVideo));
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->GetVideoReward(), 7);
    EXPECT_EQ(video->GetMoneyReady(), 0);
    EXPECT_EQ(video->GetNextBonusTime(), 0);
    ExpectSessionLives();
}

}  // namespace
