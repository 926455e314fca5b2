// The news side of the communication manager: the periodic check, pages of the board, reading the
// service's replies into the news channel, presentations and votes.

#include "NewsFixture.h"
#include "QNLog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace
{
// The start of a check's address. Each test appends the time it expects the manager to ask from
// and the version, as in "1600000000&v=7", so a wrong time misses the served reply.
const std::string kCheck = "/check?l=en&t=";
} // namespace

TEST_F(NewsTest, ChecksAtMostOnceAMinuteFromTheNewestKnownTime)
{
    News().AddNewsUnit(9, 0, "old", 1700000000, 0);
    // The reply repeats item 9 with its old time, so the second check asks from the same moment
    // and both targets are equal.
    web.Serve("/check?l=en&t=1700000000&v=7", Reply({Item(0, 9, 1700000000)}));
    Chat().CheckNews();
    ASSERT_TRUE(Idle());
    // At 59 seconds the second call must send nothing. The two seconds added below make 61, just
    // past the minute.
    Later(59.0);
    Chat().CheckNews();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Targets("/check").size(), 1u);
    Later(2.0);
    Chat().CheckNews();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Targets("/check"), (std::vector<std::string>{"/check?l=en&t=1700000000&v=7", "/check?l=en&t=1700000000&v=7"}));
}

TEST_F(NewsTest, AnEmptyChannelChecksFromThePresentationMark)
{
    // With no unit to take a time from, the check falls back on the last presentation's time.
    config.SetLastPresentationTime(1650000000);
    web.Serve("/check?l=en&t=1650000000&v=7", Reply({}));
    Chat().CheckNews();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Targets("/check"), (std::vector<std::string>{"/check?l=en&t=1650000000&v=7"}));
}

TEST_F(NewsTest, ACheckReplacesTheChannelWithTheItemsItCanRead)
{
    // Any mark above zero makes this a device that has shown a presentation. Without it the whole
    // reply would be marked read and the unread count at the end would be 0.
    config.SetLastPresentationTime(1);
    // This unit supplies the time in the request, and is gone afterwards because a good reply
    // replaces the channel's content.
    News().AddNewsUnit(1, 0, "gone", 1600000000, 0);
    web.Serve(kCheck + "1600000000&v=7",
              Reply({Item(1, 30, 1700000300,
                          "\"vote\":2,\"votes\":[\"a\",\"b\",\"c\",\"d\"],\"duration\":3600,\"title\":\"Poll\"")
                         ,
                     Item(5, 31, 1700000100), Item(0, 32, 1700000200, "\"images\":[\"p1\",\"p2\"],\"message\":\"Hi\""),
                     Item(1, 33, 1700000400, "\"vote\":-1,\"votes\":[\"x\",7,\"y\"]"),
                     // Elements that cannot be read are skipped.
                     "{\"id\":40,\"published_date\":1}", "{\"type\":0,\"published_date\":1}", "{\"type\":0,\"id\":41}",
                     "{\"type\":\"0\",\"id\":42,\"published_date\":1}", "{\"type\":0,\"id\":43,\"published_date\":\"1\"}",
                     "{\"type\":0,\"id\":1e30,\"published_date\":1}", "[1,2]", "7"}));
    Chat().CheckNews();
    ASSERT_TRUE(Idle());
    // The order is by published date, not by place in the reply: 1700000200, 1700000300,
    // 1700000400. Item 31 is missing because its type 5 is not known.
    ASSERT_EQ(NewsIds(), (std::vector<int64_t>{32, 30, 33}));

    const auto& news = static_cast<const _QNNewsMessage&>(*News().GetUnits()[0]);
    EXPECT_EQ(news.GetKind(), _QNBaseCommunicationUnit::kNews);
    EXPECT_EQ(news.GetImages(), (std::vector<std::string>{"p1", "p2"}));
    EXPECT_STREQ(news.GetText(), "Hi");
    // A field left out of the reply reads as null, not as an empty text.
    EXPECT_EQ(news.GetTitle(), nullptr);

    const auto& voted = static_cast<const _QNSurveyMessage&>(*News().GetUnits()[1]);
    EXPECT_EQ(voted.GetKind(), _QNBaseCommunicationUnit::kSurvey);
    EXPECT_TRUE(voted.IsVoted());
    EXPECT_EQ(voted.GetAnswer(), 2);
    EXPECT_EQ(voted.GetAnswers().size(), 4u);
    EXPECT_EQ(voted.GetDuration(), 3600);
    EXPECT_STREQ(voted.GetTitle(), "Poll");
    EXPECT_EQ(voted.GetTime(), 1700000300);

    const auto& open = static_cast<const _QNSurveyMessage&>(*News().GetUnits()[2]);
    // A vote of -1 means no answer was given yet, where 2 above marked the survey as voted.
    EXPECT_FALSE(open.IsVoted());
    EXPECT_EQ(open.GetAnswer(), -1);
    // The number 7 among the answers is skipped and the texts around it are kept.
    EXPECT_EQ(open.GetAnswers(), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(open.GetDuration(), 0);
    // A device that has shown a presentation before keeps the items unread.
    EXPECT_EQ(Chat().GetInboxUnreadCount(), 3);
}

TEST_F(NewsTest, AFailedCheckKeepsTheChannel)
{
    News().AddNewsUnit(1, 0, "kept", 1600000000, 0);
    web.Serve(kCheck + "1600000000&v=7", "no", 500);
    Chat().CheckNews();
    ASSERT_TRUE(Idle());
    // The old units are replaced only when a check succeeds, so status 500 leaves unit 1 in place.
    EXPECT_EQ(NewsIds(), (std::vector<int64_t>{1}));
}

TEST_F(NewsTest, ANewDeviceReadsEverythingAndStillSeesThePresentationsOldestFirst)
{
    int finished = 0;
    struct Count
    {
        void Take(void* argument)
        {
            ++*count;
            last = argument;
        }
        int* count;
        // Starts at a value that is not null, so the null checked later must have come from the
        // event.
        void* last = reinterpret_cast<void*>(1);
    } count{&finished};
    // The callback points at a local object, so it is unsubscribed before the test returns.
    g_QNEventBus->Subscribe(kEventNewsFinished, new _QNDefaultCallback<Count>(&count, &Count::Take));
    // The newer presentation comes first in the reply, so showing the older one first cannot be an
    // accident of reply order.
    web.Serve(kCheck + "0&v=7", Reply({Item(2, 51, 1700000500, "\"images\":[\"newer\"]"), Item(0, 50, 1700000100),
                                       Item(2, 52, 1700000200, "\"images\":[\"older_a\",\"older_b\"]")}));
    Chat().CheckNews();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Chat().GetInboxUnreadCount(), 0);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(count.last, nullptr);

    ASSERT_NE(Presenter(), nullptr);
    EXPECT_EQ(Presenter()->Images(), (std::vector<std::string>{"older_a", "older_b"}));
    EXPECT_FALSE(Presenter()->pages[0].hasButton);
    // The mark moves when a presentation is shown, not when it is closed: this one is still open.
    EXPECT_EQ(config.GetLastPresentationTime(), 1700000200);
    // A second presentation waits for the first to close, still unshown.
    Chat().ShowNextPresentation();
    EXPECT_EQ(Presenter()->Images(), (std::vector<std::string>{"older_a", "older_b"}));
    // The flag is set on a presentation once it is shown, so 51 remains a candidate for the next
    // turn.
    EXPECT_FALSE(News().FindUnit(51)->HasFlag(kUnitBlackListed));

    // Close runs the closed callback, which leads to the next presentation, and then deletes the
    // presenter. The pointer has to be fetched again afterwards.
    Presenter()->Close();
    ASSERT_NE(Presenter(), nullptr);
    EXPECT_EQ(Presenter()->Images(), (std::vector<std::string>{"newer"}));
    EXPECT_EQ(config.GetLastPresentationTime(), 1700000500);
    Presenter()->Close();
    EXPECT_EQ(Presenter(), nullptr);
    g_QNEventBus->Unsubscribe(kEventNewsFinished, &count);
}

TEST_F(NewsTest, PagesAddToTheChannelAndCarryTheDeviceId)
{
    std::vector<intptr_t> statuses;
    struct Statuses
    {
        void Take(void* argument) { list->push_back(reinterpret_cast<intptr_t>(argument)); }
        std::vector<intptr_t>* list;
    } sink{&statuses};
    g_QNEventBus->Subscribe(kEventNewsFinished, new _QNDefaultCallback<Statuses>(&sink, &Statuses::Take));
    // The page below also carries id 60, with another text and time. The unit already in the
    // channel must win.
    News().AddNewsUnit(60, 0, "mine", 1700000000, 0);

    web.Serve("/list?l=en&t=0", Reply({Item(0, 60, 1, "\"message\":\"other\""), Item(0, 61, 1690000000)}));
    Chat().RequestNews(0);
    ASSERT_TRUE(Idle());
    // Unit 61 is older than unit 60, so it sorts in front although it was added later.
    EXPECT_EQ(NewsIds(), (std::vector<int64_t>{61, 60}));
    // The kind is tested before the cast. Any other kind yields an empty text and fails the
    // comparison.
    EXPECT_STREQ(News().FindUnit(60)->GetKind() == 3 ? static_cast<_QNNewsMessage*>(News().FindUnit(60))->GetText() : "",
                 "mine");
    EXPECT_EQ(News().FindUnit(60)->GetTime(), 1700000000);

    StoreDeviceId(kDevice);
    // With a device id stored, the address gains a udid parameter. The reply is not JSON, yet it
    // arrives with a good HTTP status.
    web.Serve("/list?l=en&t=1690000000&udid=DEV-1234", "not json at all");
    Chat().RequestNews(1690000000);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Targets("/list").back(), "/list?l=en&t=1690000000&udid=DEV-1234");
    EXPECT_EQ(NewsIds().size(), 2u);

    web.Serve("/list?l=en&t=5&udid=DEV-1234", "", 503);
    Chat().RequestNews(5);
    ASSERT_TRUE(Idle());
    // The event's argument tells a failed request from a finished one: the good page and the
    // unreadable one both give 0, only status 503 gives 1.
    EXPECT_EQ(statuses, (std::vector<intptr_t>{0, 0, 1}));
    EXPECT_FALSE(_QNLog::Instance().Contains(kDevice));
    g_QNEventBus->Unsubscribe(kEventNewsFinished, &sink);
}

TEST_F(NewsTest, ANewRequestDropsTheRunningOne)
{
    int finished = 0;
    struct Count
    {
        void Take(void*) { ++*count; }
        int* count;
    } count{&finished};
    g_QNEventBus->Subscribe(kEventNewsFinished, new _QNDefaultCallback<Count>(&count, &Count::Take));
    // The first request is stalled so that it is certainly still running when the second one
    // replaces it.
    web.Stall("/list?l=en&t=0");
    web.Serve("/list?l=en&t=7", Reply({Item(0, 1, 1)}));
    Chat().RequestNews(0);
    const int64_t first = Chat().GetNewsQuery();
    // GetNewsQuery is 0 when no request is running, so the id must differ from 0 here and return
    // to 0 once the reply is in.
    EXPECT_NE(first, 0);
    Chat().RequestNews(7);
    EXPECT_NE(Chat().GetNewsQuery(), first);
    ASSERT_TRUE(queue.PumpUntil([&] { return finished == 1; }));
    EXPECT_EQ(Chat().GetNewsQuery(), 0);
    Chat().RequestNews(0);
    Chat().CancelNewsRequest();
    EXPECT_EQ(Chat().GetNewsQuery(), 0);
    web.Release();
    ASSERT_TRUE(Idle());
    // Still one: neither the replaced request nor the cancelled one posts the finished event, even
    // after the server lets their replies go.
    EXPECT_EQ(finished, 1);
    g_QNEventBus->Unsubscribe(kEventNewsFinished, &count);
}

TEST_F(NewsTest, AVoteIsAcceptedOnlyForASurvey)
{
    News().AddNewsUnit(70, 0, "post", 1700000000, 0);
    // GetAnswers gives a reference to the unit's own list, so the assignment fills the survey in
    // the channel.
    News().AddSurveyUnit(71, "poll", 1700000000, 100)->GetAnswers() = {"a", "b", "c"};
    // Without a device id nothing goes out.
    Chat().VoteSurvey(71, 1);
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(Targets("/vote").empty());

    StoreDeviceId(kDevice);
    web.Serve("/vote?u=DEV-1234&s=70&a=1", "{\"vote\":1,\"news_id\":70}");
    // The request does go out for a plain post. It is the reply that is turned down, because unit
    // 70 is not a survey, so no toast appears.
    Chat().VoteSurvey(70, 1);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Targets("/vote").size(), 1u);
    EXPECT_TRUE(Toasts().empty());

    web.Serve("/vote?u=DEV-1234&s=71&a=2", "{\"vote\":2,\"news_id\":71}");
    Chat().VoteSurvey(71, 2);
    ASSERT_TRUE(Idle());
    const auto& survey = static_cast<const _QNSurveyMessage&>(*News().FindUnit(71));
    EXPECT_TRUE(survey.IsVoted());
    EXPECT_EQ(survey.GetAnswer(), 2);
    EXPECT_EQ(Toasts(), (std::vector<std::string>{LookupText("YourVoteAccepted")}));
}

TEST_F(NewsTest, AVoteStillRunningWhenTheManagerGoesIsNeverHeard)
{
    StoreDeviceId(kDevice);
    News().AddSurveyUnit(71, "poll", 1700000000, 100);
    web.Stall("/vote?u=DEV-1234&s=71&a=1");
    web.Serve("/vote?u=DEV-1234&s=71&a=0", "{\"vote\":0,\"news_id\":71}");
    // Two votes run at once. The one for answer 1 is stalled and the one for answer 0 comes back
    // first.
    Chat().VoteSurvey(71, 1);
    Chat().VoteSurvey(71, 0);
    // The answered vote must not take the running one's id with it.
    ASSERT_TRUE(queue.PumpUntil([&] { return static_cast<_QNSurveyMessage&>(*News().FindUnit(71)).IsVoted(); }));
    // The manager is deleted with the stalled vote still running. Its reply, released below, must
    // not call into the freed object.
    delete g_QNCommunicationManager;
    // Set to null because TearDown deletes this pointer again.
    g_QNCommunicationManager = nullptr;
    web.Release();
    ASSERT_TRUE(Idle());
}

TEST_F(NewsTest, BrokenVoteRepliesChangeNothing)
{
    StoreDeviceId(kDevice);
    News().AddSurveyUnit(71, "poll", 1700000000, 100);
    // In turn: an empty body, no JSON, a list as the root, a vote that is a string, no vote at
    // all, and an id far beyond the integer range.
    for (const char* body : {"", "oops", "[71]", "{\"vote\":\"1\",\"news_id\":71}", "{\"news_id\":71}",
                             "{\"vote\":1,\"news_id\":71.5e40}"}) {
        // Serving the same address again replaces its reply, so each round gets its own body.
        web.Serve("/vote?u=DEV-1234&s=71&a=1", body);
        Chat().VoteSurvey(71, 1);
        ASSERT_TRUE(Idle());
        EXPECT_FALSE(static_cast<const _QNSurveyMessage&>(*News().FindUnit(71)).IsVoted()) << body;
    }
    EXPECT_TRUE(Toasts().empty());
}

TEST_F(NewsTest, MissingOrMismatchedTemplatesMakeNoRequest)
{
    // The id is stored so that a vote cannot be held back merely for the lack of one.
    StoreDeviceId(kDevice);
    struct Case
    {
        const char* name;
        std::vector<Source> sources;
    };
    // A template must have exactly the conversions the call passes, in type and number. "%d" for
    // the language or an extra "%d" at the end is refused before anything is formatted.
    const std::vector<Case> cases = {
        {"none", {}},
        {"conversions swapped",
         {{"CheckNewsUrl", web.Url("/check?l=%d&t=%s&v=%d")},
          {"RequestNewsUrl", web.Url("/list?l=%s&t=%s")},
          {"VoteSurveyUrl", web.Url("/vote?u=%s&s=%s&a=%d")}}},
        {"a value too few",
         {{"CheckNewsUrl", web.Url("/check?l=%s&t=%lld&v=%d&x=%d")},
          {"RequestNewsUrl", web.Url("/list?l=%s&t=%lld%n")},
          {"VoteSurveyUrl", web.Url("/vote?u=%s&s=%d&a=%d&b=%s")}}},
    };
    for (const Case& c : cases) {
        WriteSources(c.sources);
        // Moves past the one-minute limit, so that the template is what stops the check and not
        // the interval.
        Later(61.0);
        Chat().CheckNews();
        Chat().RequestNews(0);
        Chat().VoteSurvey(1, 0);
        // Counted without pumping the queue: a request made by mistake would still be live here.
        EXPECT_EQ(g_QNHTTPManager->GetLiveQueryCount(), 0u) << c.name;
    }
    EXPECT_TRUE(web.Requests().empty());
    // The refusal names the entry, never an address that may carry the device id.
    EXPECT_TRUE(_QNLog::Instance().Contains("VoteSurveyUrl"));
    EXPECT_FALSE(_QNLog::Instance().Contains(kDevice));
}

TEST_F(NewsTest, NoLanguageNoNews)
{
    // Only the global is cleared. The fixture's localization member still owns the object and
    // frees it in TearDown.
    g_QNLocalization = nullptr;
    Chat().CheckNews();
    Chat().RequestNews(0);
    EXPECT_EQ(g_QNHTTPManager->GetLiveQueryCount(), 0u);
}

TEST_F(NewsTest, HostileRepliesAddNothingOrOnlyWhatCanBeRead)
{
    config.SetLastPresentationTime(1);
    std::string many = "{\"array\":[";
    for (int i = 0; i < 100000; ++i)
        many += (i ? "," : "") + Item(0, i + 1, 1700000000 + i);
    many += "]}";
    // A hundred thousand nested lists would exhaust the stack of a parser that recurses without a
    // depth limit.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // 10 << 20 is 10485760 characters of text. The JSON is well formed, but a reply of this size
    // is refused whole, hence 0 units.
    const std::string huge = "{\"array\":[" + Item(0, 1, 1, "\"message\":\"" + std::string(10 << 20, 'x') + "\"") + "]}";
    struct Case
    {
        const char* name;
        std::string body;
        // How many units the reply may leave in the channel. "wrong types inside" expects 1: type,
        // id and date are good, so the item is kept without its unreadable extras.
        size_t units;
    };
    const std::vector<Case> cases = {
        {"not json", "<html>", 0},
        {"root a list", "[{\"type\":0,\"id\":1,\"published_date\":1}]", 0},
        {"array not a list", "{\"array\":{\"type\":0,\"id\":1,\"published_date\":1}}", 0},
        {"no array", "{\"items\":[]}", 0},
        {"wrong types inside", Reply({Item(0, 2, 2, "\"images\":\"x\",\"message\":7,\"title\":[1]")}), 1},
        {"deeply nested", deep, 0},
        {"deeply nested element", "{\"array\":[" + deep + "]}", 0},
        {"ten megabytes", huge, 0},
        {"many elements", many, _QNCommunicationManager::kMaxNewsItems},
    };
    for (const Case& c : cases) {
        web.Serve("/list?l=en&t=0", c.body);
        // The channel is emptied because a page adds to it, and units from the round before would
        // be counted too.
        News().ClearUnits();
        Chat().RequestNews(0);
        ASSERT_TRUE(Idle()) << c.name;
        EXPECT_EQ(News().GetUnits().size(), c.units) << c.name;
    }
}
