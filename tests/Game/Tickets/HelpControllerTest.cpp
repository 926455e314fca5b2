// The help controller against the loopback web service: the requests it makes, what it keeps of
// the replies, the ticket cache byte for byte, and the faults it must survive.

#include "TicketsFixture.h"

#include "DataUtils.h"
#include "FileSizeLimit.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNLog.h"
#include "QNNetworkPacket.h"

namespace {

// Two uppercase digits per byte with one space between bytes, so that a mismatch in a cache image
// can be read in the failure message.
std::string Hex(const std::string& bytes)
{
    static const char* kDigits = "0123456789ABCDEF";
    std::string text;
    // The bytes are taken as unsigned: where char is signed, a byte from 80 up would be negative
    // and c >> 4 would index before the digits.
    for (unsigned char c : bytes)
    {
        if (!text.empty())
            text += ' ';
        text += kDigits[c >> 4];
        text += kDigits[c & 15];
    }
    return text;
}

// The bytes of a record in the form WriteCache takes. The size is passed along because a record
// holds zero bytes, at which a plain C string would end. The callers here run Build on the record
// first.
std::string Image(const _QNNetworkPacket& record)
{
    return std::string(reinterpret_cast<const char*>(record.GetContentData()), size_t(record.GetContentSize()));
}

using TicketController = TicketsTest;

// A list row is id, status, type, date. Ticket 5 has status 2 and is passed over; of 7 (status 1)
// and 9 (status 0) the smaller id goes into the request, so the list is asked for from 7.
TEST_F(TicketController, TheListIsAskedForFromTheOldestTicketStillOpen)
{
    SignIn();
    ReceiveList("5[$]2[$]1[$]100[!]7[$]1[$]1[$]100[!]9[$]0[$]1[$]100");
    ASSERT_EQ(_controller->GetTickets().size(), 3u);
    Serve("tickets_get.php?userId=42&ticketId=7", "");
    _controller->RequestTickets();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Hits("tickets_get.php?userId=42&ticketId=7"), 1);
    // One request came from ReceiveList and one from RequestTickets, so nothing else was sent
    // along the way.
    EXPECT_EQ(_web.Requests().size(), 2u);
}

// The last row of the reply has three fields instead of four, so ticket 8 is dropped while the
// rows before it stay.
TEST_F(TicketController, AListReplyKeepsItsWellFormedRowsSavesThenTellsThePages)
{
    SignIn();
    std::string cacheAtUpdate;
    // Takes a copy of the cache file at the moment the pages are told. It equals the final file
    // only if the save was complete by then.
    _navigation.onUpdate = [&] { cacheAtUpdate = ReadCache(); };
    ReceiveList("5[$]2[$]1[$]1700000000[!]7[$]1[$]3[$]1700000100[!]8[$]0[$]1");

    ASSERT_EQ(_controller->GetTickets().size(), 2u);
    const _QNTicket* five = _controller->FindTicket(5);
    const _QNTicket* seven = _controller->FindTicket(7);
    ASSERT_TRUE(five && seven);
    EXPECT_EQ(_controller->GetTickets()[0].get(), five);
    EXPECT_EQ(five->_status, 2);
    EXPECT_EQ(five->_type, 1);
    EXPECT_EQ(five->_date, 1700000000);
    EXPECT_FALSE(five->_read);
    EXPECT_EQ(seven->_status, 1);
    EXPECT_EQ(seven->_type, 3);
    EXPECT_EQ(seven->_date, 1700000100);
    EXPECT_EQ(_controller->FindTicket(8), nullptr);
    EXPECT_EQ(_navigation.calls, std::vector<std::string>{"updated"});
    // Saved before the pages heard of it.
    EXPECT_EQ(cacheAtUpdate, ReadCache());

    // A second controller that received no reply: what it lists can only come from the file, which
    // shows that the order and the fields survive the round trip.
    _QNHelpController reader;
    reader.LoadTickets();
    ASSERT_EQ(reader.GetTickets().size(), 2u);
    EXPECT_EQ(reader.GetTickets()[1]->_id, 7);
    EXPECT_EQ(reader.GetTickets()[1]->_type, 3);
    EXPECT_EQ(reader.GetTickets()[1]->_status, 1);
}

// The read flag is cleared by a changed status or by a message whose owner is 1. A repeated status
// or a message of owner 0 leaves it alone.
TEST_F(TicketController, NewsTheSupportBringsMakesATicketUnread)
{
    SignIn();
    ReceiveList("7[$]0[$]3[$]1");
    _QNTicket* ticket = _controller->FindTicket(7);
    ASSERT_NE(ticket, nullptr);
    EXPECT_FALSE(ticket->_read);

    ticket->_read = true;
    // Ticket 7 is now held with status 0, so the list is asked for from 7 and no longer from 0.
    ReceiveList("7[$]0[$]3[$]1", 7);
    EXPECT_TRUE(ticket->_read) << "the same status keeps the flag";
    ReceiveList("7[$]1[$]3[$]1", 7);
    EXPECT_FALSE(ticket->_read) << "0 -> 1";

    // The player's own message keeps the flag, the support's clears it; each request asks from the
    // largest message id held.
    ticket->_read = true;
    // A message row is ticket id, message id, owner, date, text. Message 11 has owner 0, the
    // player.
    Serve("ticket_messages_get.php?userId=42&ticketId=7&messageId=0", "7[$]11[$]0[$]1700000100[$]Hello");
    _controller->RequestTicketMessages(ticket);
    ASSERT_TRUE(Idle());
    ASSERT_EQ(ticket->_messages.size(), 1u);
    EXPECT_TRUE(ticket->_read);
    // The ids arrive as 30, then 12. The next request must carry 30, the largest, where taking the
    // last message held would give 12.
    Serve("ticket_messages_get.php?userId=42&ticketId=7&messageId=11",
          "7[$]30[$]1[$]1700000200[$]Answer[!]7[$]12[$]1[$]1700000300[$]More");
    _controller->RequestTicketMessages(ticket);
    ASSERT_TRUE(Idle());
    ASSERT_EQ(ticket->_messages.size(), 3u);
    EXPECT_FALSE(ticket->_read);
    // Messages stay in the order of the replies and are not sorted by id: index 1 is message 30,
    // index 2 is message 12.
    EXPECT_EQ(ticket->_messages[1]->_text, "Answer");
    EXPECT_EQ(ticket->_messages[1]->_owner, 1);
    EXPECT_EQ(ticket->_messages[2]->_date, 1700000300);
    Serve("ticket_messages_get.php?userId=42&ticketId=7&messageId=30", "Error");
    _controller->RequestTicketMessages(ticket);
    // A null ticket must be tolerated, and the count below shows that it adds no second request to
    // this address.
    _controller->RequestTicketMessages(nullptr);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Hits("ticket_messages_get.php?userId=42&ticketId=7&messageId=30"), 1);
    EXPECT_EQ(ticket->_messages.size(), 3u) << "an Error reply changes nothing";
}

// Pins the file format: a change in the order or width of a field fails here, even if saving and
// loading still agree with each other.
TEST_F(TicketController, TheCacheOfOneTicketAndOfNoneByteForByte)
{
    SignIn();
    ReceiveList("7[$]1[$]3[$]1700000000");
    Serve("ticket_messages_get.php?userId=42&ticketId=7&messageId=0", "7[$]11[$]1[$]1700000100[$]Hi");
    _controller->RequestTicketMessages(_controller->FindTicket(7));
    ASSERT_TRUE(Idle());
    // Set by hand, since the support's message has just left the ticket unread and the image is
    // meant to hold a set flag.
    _controller->FindTicket(7)->_read = true;
    ASSERT_TRUE(_controller->SaveTickets());
    EXPECT_EQ(Hex(ReadCache()),
              "00 00 00 00 53 00 00 00 01 00 00 00 43 00 00 00 00 00 00 00 43 00 00 00 07 00 00 00 01 00 00 00 "
              "03 00 00 00 00 F1 53 65 00 00 00 00 01 01 00 00 00 1E 00 00 00 00 00 00 00 1E 00 00 00 0B 00 00 "
              "00 01 00 00 00 64 F1 53 65 00 00 00 00 02 00 00 00 48 69");

    // Saving an empty list still writes a file. If it were skipped, the ticket saved above would
    // come back with the next load.
    _controller->ClearTickets();
    ASSERT_TRUE(_controller->SaveTickets());
    EXPECT_EQ(Hex(ReadCache()), "00 00 00 00 0C 00 00 00 00 00 00 00");
}

TEST_F(TicketController, AMessageWithoutTextIsStoredAndReadBackAsASpace)
{
    SignIn();
    ReceiveList("7[$]1[$]3[$]1700000000");
    _controller->FindTicket(7)->_messages.push_back(std::make_unique<_QNTicketMessage>());
    ASSERT_TRUE(_controller->SaveTickets());
    // The length 5 is needed because the literal contains zero bytes; without it the string would
    // end after its first byte and match far too easily.
    EXPECT_NE(ReadCache().find(std::string("\x01\x00\x00\x00 ", 5)), std::string::npos);

    _QNHelpController reader;
    reader.LoadTickets();
    ASSERT_EQ(reader.GetTickets().size(), 1u);
    ASSERT_EQ(reader.GetTickets()[0]->_messages.size(), 1u);
    EXPECT_EQ(reader.GetTickets()[0]->_messages[0]->_text, " ");
}

// Each opening must replace the list in memory with the cached one. If loading only appended, the
// two tickets would be four after the first opening.
TEST_F(TicketController, OpeningTheHelpReadsTheCacheAfreshEveryTime)
{
    SignIn();
    ReceiveList("5[$]2[$]1[$]1[!]7[$]1[$]3[$]2");
    _web.Serve("/backgammon/help_en.json", "{\"cells\":[]}");
    // An empty list reply takes no ticket away, so the count is still two after the transfer.
    Serve("tickets_get.php?userId=42&ticketId=7", "");
    for (int open = 1; open <= 2; ++open)
    {
        _navigation.calls.clear();
        g_QNEventBus->Post(kEventHelpRequest, nullptr);
        // Checked before the queue is pumped: the cache is loaded while the event is being posted,
        // not when a reply arrives.
        EXPECT_EQ(_controller->GetTickets().size(), 2u) << "open " << open;
        ASSERT_TRUE(Idle());
        EXPECT_EQ(_controller->GetTickets().size(), 2u) << "open " << open;
        ASSERT_FALSE(_navigation.calls.empty());
        EXPECT_EQ(_navigation.calls[0], "engaged");
        EXPECT_EQ(_navigation.document, "{\"cells\":[]}");
    }
    EXPECT_EQ(_web.Hits("/backgammon/help_en.json"), 2);
    EXPECT_EQ(Hits("tickets_get.php?userId=42&ticketId=7"), 2);
}

// Language 1 has a document of its own; 0, 2 and 4 get the English one. Without a signed-in player
// the help still opens, but no ticket is requested, sent or saved.
TEST_F(TicketController, SignedOutOnlyTheHelpDocumentOfTheLanguageIsFetched)
{
    const struct
    {
        int language;
        const char* document;
    } cases[] = {{0, "help_en.json"}, {1, "help_ru.json"}, {2, "help_en.json"}, {4, "help_en.json"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.document);
        g_QNConfig->SetLanguage(c.language);
        _web.Serve(std::string("/backgammon/") + c.document, "{}");
        const std::size_t before = _web.Requests().size();
        g_QNEventBus->Post(kEventHelpRequest, nullptr);
        ASSERT_TRUE(Idle());
        const auto requests = _web.Requests();
        // Exactly one more request per opening, so the ticket list was not asked for beside the
        // document.
        ASSERT_EQ(requests.size(), before + 1);
        EXPECT_EQ(requests.back().target, std::string("/backgammon/") + c.document);
    }
    _controller->RequestTickets();
    _controller->CreateTicket("Hi", 1);
    EXPECT_FALSE(_controller->SaveTickets());
    ASSERT_TRUE(Idle());
    // The four requests are those of the four cases above; RequestTickets and CreateTicket added
    // none.
    EXPECT_EQ(_web.Requests().size(), 4u);
    // rfind with position 0 matches only at the start of the name, so this checks that no file
    // name begins with "tickets-".
    for (const auto& entry : std::filesystem::directory_iterator(_folder))
        EXPECT_EQ(entry.path().filename().string().rfind("tickets-", 0), std::string::npos) << entry.path();
}

// The event is handled while it is posted: the list is already empty without pumping the queue.
TEST_F(TicketController, ADisconnectEmptiesTheList)
{
    SignIn();
    ReceiveList("5[$]2[$]1[$]1[!]7[$]1[$]3[$]2");
    g_QNEventBus->Post(kEventDisconnected, nullptr);
    EXPECT_TRUE(_controller->GetTickets().empty());
}

// Runs both ways of sending, a new ticket and a message to an existing one, against the same four
// replies, since the pages must hear the same outcome from either.
TEST_F(TicketController, ASendIsReportedByItsReply)
{
    SignIn();
    ReceiveList("7[$]1[$]3[$]1");
    // A reply of "Error" or of nothing counts as refused although its status is 200, and status
    // 500 as a failed transfer. Only an accepted send asks for the list again, which brings the
    // "updated" after "sent".
    const struct
    {
        const char* name;
        std::string body;
        int status;
        std::vector<std::string> calls;
    } replies[] = {
        {"refused", "Error", 200, {"refused"}},
        {"empty", "", 200, {"refused"}},
        {"transport", "", 500, {"failedSent"}},
        {"accepted", "12", 200, {"sent", "updated"}},
    };
    const struct
    {
        std::string query;
        std::function<void()> send;
    } endpoints[] = {
        {"ticket_set.php?userId=42&type=3&owner=0&message=Hi", [&] { _controller->CreateTicket("Hi", 3); }},
        {"ticket_message_set.php?userId=42&ticketId=7&owner=0&message=Hi",
         [&] { _controller->SendTicketMessage(_controller->FindTicket(7), "Hi"); }},
    };
    for (const auto& endpoint : endpoints)
        for (const auto& reply : replies)
        {
            SCOPED_TRACE(endpoint.query + " " + reply.name);
            Serve(endpoint.query, reply.body, reply.status);
            // Served in each round, so that an unwanted list request would be counted as well. The
            // row repeats what is held, so ticket 7 stays open and the next round asks from 7
            // again.
            Serve("tickets_get.php?userId=42&ticketId=7", "7[$]1[$]3[$]1");
            // Hits add up over the rounds, so each round compares with the count it started from.
            const int lists = Hits("tickets_get.php?userId=42&ticketId=7");
            std::size_t liveAtSent = 0;
            // Counts the live queries inside the callback, because by the time Idle returns the
            // list request has finished too.
            _navigation.onSent = [&] { liveAtSent = g_QNHTTPManager->GetLiveQueryCount(); };
            _navigation.calls.clear();
            endpoint.send();
            ASSERT_TRUE(Idle());
            EXPECT_EQ(_navigation.calls, reply.calls);
            const bool accepted = reply.calls[0] == "sent";
            EXPECT_EQ(Hits("tickets_get.php?userId=42&ticketId=7"), lists + (accepted ? 1 : 0));
            if (accepted)
            {
                EXPECT_EQ(liveAtSent, 1u) << "the list request is on its way before the pages hear";
            }
        }
}

// The controller takes text that is already encoded and puts it into the query unchanged; it
// checks the encoding and does not encode again, which would turn %2F into %252F.
TEST_F(TicketController, AMessageGoesOutInTheOneEncodingAndNothingElseIsSent)
{
    SignIn();
    // The space becomes +, the slash %2F, and é its two UTF-8 bytes, %C3%A9.
    const std::string encoded = UrlEncode("a b/é");
    Serve("ticket_set.php?userId=42&type=3&owner=0&message=a+b%2F%C3%A9", "Error");
    _controller->CreateTicket(encoded.c_str(), 3);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Hits("ticket_set.php?userId=42&type=3&owner=0&message=a+b%2F%C3%A9"), 1);

    // Accepted are letters, digits, the marks - . _ ~, the plus sign, and a percent sign with two
    // hex digits of either case. The empty text passes as well.
    for (const char* text : {"a+b%2F%C3%A9", "", "Az09-._~", "%2f%AB", "+++"})
        EXPECT_TRUE(_QNHelpController::IsEncodedMessage(text)) << text;
    // Refused are characters that would split or end the query, raw spaces and raw UTF-8 bytes,
    // and a percent sign without two hex digits after it: "50%", "%2", "%G1".
    for (const char* text : {"a&userId=7", "a b", "50%", "%G1", "%2", "#x", "a=b", "\xC3\xA9", "a?b", "a;b"})
        EXPECT_FALSE(_QNHelpController::IsEncodedMessage(text)) << text;

    // Raw text would add query fields: refused before anything is sent.
    const std::size_t before = _web.Requests().size();
    // Cleared so that an entry from earlier cannot satisfy the check at the end.
    _QNLog::Instance().Clear();
    ReceiveList("7[$]1[$]3[$]1");
    _controller->CreateTicket("hi&userId=7", 3);
    _controller->SendTicketMessage(_controller->FindTicket(7), "hi#x");
    ASSERT_TRUE(Idle());
    // The one request more is the list that ReceiveList fetched to have a ticket 7; neither of the
    // two sends reached the server.
    EXPECT_EQ(_web.Requests().size(), before + 1);
    EXPECT_TRUE(_QNLog::Instance().Contains("not percent-encoded"));
}

// The counts in the file are only announcements: reading has to stop where the records end, and a
// count must not decide how much is read or set aside.
TEST_F(TicketController, ACacheWithForgedCountsAddsOnlyTheRecordsItHolds)
{
    SignIn();
    // 2^31 - 1 tickets announced, none there.
    _QNNetworkPacket forged(64);
    forged.WriteInt(0x7FFFFFFF);
    forged.Build(0, 0);
    WriteCache(Image(forged));
    _controller->LoadTickets();
    EXPECT_TRUE(_controller->GetTickets().empty());

    // Three tickets announced, one there, whose record announces 2^31 - 1 messages and holds one.
    _QNNetworkPacket message(64);
    // A message record is id, owner, date, text. A ticket record is id, status, type, date, read
    // flag, message count and then its messages; the file is a ticket count and then the tickets.
    message.WriteInt(11);
    message.WriteInt(1);
    message.WriteLong(5);
    message.WriteString("Hi");
    message.Build(0, 0);
    _QNNetworkPacket ticket(64);
    for (int32_t value : {7, 1, 3})
        ticket.WriteInt(value);
    ticket.WriteLong(1700000000);
    ticket.WriteBool(true);
    ticket.WriteInt(0x7FFFFFFF);
    ticket.WritePacket(&message);
    ticket.Build(0, 0);
    _QNNetworkPacket file(256);
    file.WriteInt(3);
    file.WritePacket(&ticket);
    file.Build(0, 0);
    WriteCache(Image(file));
    _controller->LoadTickets();
    // The ticket that is there is kept although two more were announced, and its message likewise;
    // the set read flag shows that the fields before the false count were read in place.
    ASSERT_EQ(_controller->GetTickets().size(), 1u);
    EXPECT_EQ(_controller->GetTickets()[0]->_messages.size(), 1u);
    EXPECT_TRUE(_controller->GetTickets()[0]->_read);

    // Another version, and a file that is no record at all.
    _controller->ClearTickets();
    _QNNetworkPacket other(64);
    // Count and ticket are valid this time, so the 1 given to Build is the only reason for the
    // file to be ignored. The list was cleared first, so a ticket found here could only come from
    // this file.
    other.WriteInt(1);
    other.WritePacket(&ticket);
    other.Build(1, 0);
    WriteCache(Image(other));
    _controller->LoadTickets();
    EXPECT_TRUE(_controller->GetTickets().empty());
    WriteCache("tickets");
    _controller->LoadTickets();
    EXPECT_TRUE(_controller->GetTickets().empty());
}

TEST_F(TicketController, ReplyRowsAreCutByPlainSearchAndRowsThatFailAreSkipped)
{
    SignIn();
    ReceiveList(std::string("7[$]1[$]3[$]1700000000") +
                "[!]8[$]1x[$]3[$]1"                       // not a number
                "[!]99999999999[$]0[$]1[$]1"               // an id beyond 32 bits
                "[!]9[$]0[$]1[$]99999999999999999999"      // a date beyond 64 bits
                "[!]+10[$]0[$]1[$]1"                       // a sign is no digit
                "[!][$][$]11[$]0[$]1[$]5[$]"               // empty pieces are left out
                "[!]12[$]-1[$]2[$]-5");
    std::vector<int32_t> ids;
    for (const auto& ticket : _controller->GetTickets())
        ids.push_back(ticket->_id);
    // Row 11 has four fields once its empty pieces are gone. Row 12 shows that a minus is accepted
    // in the status and the date, while the plus of +10 costs that row its place.
    EXPECT_EQ(ids, (std::vector<int32_t>{7, 11, 12}));

    // A text that ends in "[" right before the row separator, a field that ends in one, and a text
    // holding a field separator (so the row has six fields).
    Serve("ticket_messages_get.php?userId=42&ticketId=7&messageId=0",
          "7[$]11[$]1[$]1700000100[$]look at [[!]7[$]12[$]1[$]1700000200[$]b"
          "[!]7[$]13[$]1[$]17[[$]c[!]7[$]14[$]1[$]5[$]x[$]y");
    _controller->RequestTicketMessages(_controller->FindTicket(7));
    ASSERT_TRUE(Idle());
    const auto& messages = _controller->FindTicket(7)->_messages;
    // Two of the four rows remain: the date of message 13 is cut to "17[", which is no number, and
    // message 14 has six fields instead of five.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0]->_text, "look at [");
    EXPECT_EQ(messages[1]->_text, "b");

    // The reply ends at its first zero byte.
    ReceiveList(std::string("7[$]2[$]3[$]1\0[!]20[$]0[$]1[$]1", 29), 7);
    EXPECT_EQ(_controller->FindTicket(20), nullptr);
    EXPECT_EQ(_controller->FindTicket(7)->_status, 2);

    // The search goes left to right and does not look again at what it has passed: in "[[!]!]" the
    // separator is found at index 1, leaving "[" and "!]". Empty pieces are dropped, so a text of
    // separators alone gives an empty list.
    const struct
    {
        const char* text;
        std::vector<std::string_view> pieces;
    } splits[] = {
        {"", {}}, {"[!]", {}}, {"[!][!]a[!]", {"a"}}, {"x[[!]y", {"x[", "y"}}, {"[[!]!]", {"[", "!]"}}, {"a[!b", {"a[!b"}},
    };
    for (const auto& split : splits)
        EXPECT_EQ(_QNHelpController::Split(split.text, "[!]"), split.pieces) << split.text;
}

TEST_F(TicketController, AHugeReplyIsKeptWholeInItsOrder)
{
    SignIn();
    // Twenty thousand tickets, each named twice: the second row of an id updates the first.
    std::string rows;
    // The first pass gives status 0 and date 5, the second status 2 and date 6, so the last ticket
    // shows which of its rows won.
    for (int32_t id = 1; id <= 20000; ++id)
        rows += std::to_string(id) + "[$]0[$]1[$]5[!]";
    for (int32_t id = 1; id <= 20000; ++id)
        rows += std::to_string(id) + "[$]2[$]1[$]6[!]";
    ReceiveList(rows);
    const auto& tickets = _controller->GetTickets();
    // Forty thousand rows make twenty thousand tickets, and an update leaves a ticket at the place
    // of its first row.
    ASSERT_EQ(tickets.size(), 20000u);
    EXPECT_EQ(tickets.front()->_id, 1);
    EXPECT_EQ(tickets.back()->_id, 20000);
    EXPECT_EQ(tickets.back()->_status, 2);
    EXPECT_EQ(tickets.back()->_date, 6);
}

// A save that fails must leave the file as it was, so the old image may not be cut short or
// overwritten before the new one is complete.
TEST_F(TicketController, AFailedSaveKeepsTheOldCacheAndIsLogged)
{
    SignIn();
    ReceiveList("7[$]1[$]3[$]1");
    const std::string old = ReadCache();
    ASSERT_FALSE(old.empty());
    // The text of 300 characters alone takes the new image past the limit of 200 bytes set below.
    Serve("ticket_messages_get.php?userId=42&ticketId=7&messageId=0",
          "7[$]11[$]1[$]1700000100[$]" + std::string(300, 'x'));
    _QNLog::Instance().Clear();
    // Files may not grow past 200 bytes now: the new image cannot be written whole.
    bool idle = false;
    {
        // The limit has a block of its own, and the result of Idle is carried out of it, so that
        // the checks run after the limit object is gone.
        const FileSizeLimit limit(200);
        ASSERT_TRUE(limit.IsSet());
        _controller->RequestTicketMessages(_controller->FindTicket(7));
        idle = Idle();
    }
    ASSERT_TRUE(idle);
    // The message stays in memory although it could not be saved: a failed save does not undo the
    // reply.
    EXPECT_EQ(_controller->FindTicket(7)->_messages.size(), 1u);
    EXPECT_EQ(ReadCache(), old);
    EXPECT_TRUE(_QNLog::Instance().Contains("Cannot save the ticket cache"));
}

TEST_F(TicketController, HostsAreHttpsOrOnThisMachine)
{
    const struct
    {
        const char* base;
        const char* url;  // empty: refused
    } cases[] = {
        {"https://files.velmora.example", "https://files.velmora.example/backgammon/help_en.json"},
        {"https://files.velmora.example/", "https://files.velmora.example/backgammon/help_en.json"},
        {"HTTPS://files.velmora.example/base", "HTTPS://files.velmora.example/base/backgammon/help_en.json"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/backgammon/help_en.json"},
        {"http://localhost/", "http://localhost/backgammon/help_en.json"},
        {"http://[::1]:9000", "http://[::1]:9000/backgammon/help_en.json"},
        {"http://files.velmora.example", ""},
        {"http://127.0.0.1@files.velmora.example", ""},
        {"http://10.0.0.1/", ""},
        {"ftp://127.0.0.1/", ""},
        {"javascript:alert(1)", ""},
        {"https://files velmora.example", ""},
        {"", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.base);
        WriteSources(c.base, c.base);
        EXPECT_EQ(_QNHelpController::EndpointUrl(_QNHelpController::kFileHostEntry, "help_en.json"), c.url);
    }
    // A refused host fetches nothing and shows the document's failure.
    WriteSources("http://files.velmora.example", "http://www.velmora.example");
    g_QNEventBus->Post(kEventHelpRequest, nullptr);
    // Checked without pumping the queue: the refusal comes while the event is posted, before a
    // query exists.
    EXPECT_EQ(g_QNHTTPManager->GetLiveQueryCount(), 0u);
    EXPECT_EQ(_navigation.calls, (std::vector<std::string>{"engaged", "failedHelp"}));
    EXPECT_TRUE(_QNLog::Instance().Contains("FileHostUrl is refused"));
}

TEST_F(TicketController, ARequestStillOnItsWayIsNotMadeTwice)
{
    SignIn();
    ReceiveList("7[$]1[$]3[$]1");
    // Both would share one transfer, and its reply would be applied twice.
    Serve("ticket_messages_get.php?userId=42&ticketId=7&messageId=0", "7[$]11[$]1[$]5[$]Hi");
    _controller->RequestTicketMessages(_controller->FindTicket(7));
    // Called before the queue is pumped, so the first request is still unanswered. One message in
    // the list afterwards shows that the reply was applied once.
    _controller->RequestTicketMessages(_controller->FindTicket(7));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(_controller->FindTicket(7)->_messages.size(), 1u);
    // Once answered, the same request goes out again.
    _controller->RequestTickets();
    ASSERT_TRUE(Idle());
    // The request from 0 is the one ReceiveList made; with ticket 7 held and open, the new one
    // asks from 7.
    EXPECT_EQ(Hits("tickets_get.php?userId=42&ticketId=0"), 1);
    EXPECT_EQ(_web.Requests().back().target, Target("tickets_get.php?userId=42&ticketId=7"));
}

// The reply arrives when its controller is already destroyed. A callback that still used the
// controller would touch freed memory or call the pages.
TEST_F(TicketController, RepliesAfterTheControllerWentReachNothing)
{
    SignIn();
    _web.Stall(Target("tickets_get.php?userId=42&ticketId=0"));
    _controller->RequestTickets();
    // Waits until the server has seen the request. Without this the controller could be gone
    // before anything was sent, and no late reply would be tested.
    ASSERT_TRUE(_queue.PumpUntil([&] { return _web.Hits(Target("tickets_get.php?userId=42&ticketId=0")) > 0; }));
    // The global pointer is cleared before the object is destroyed, so that it does not dangle
    // while the queue is pumped below.
    g_QNHelpController = nullptr;
    _controller.reset();
    _web.Release();
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(_navigation.calls.empty());
}

}  // namespace
