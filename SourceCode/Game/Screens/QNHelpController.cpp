/*
 * Fetches the help pages and keeps the signed-in player's support tickets in step with the web
 * host. A help request event starts the download of the help JSON, loads the tickets cached on
 * disk and then asks the host for changes; replies are split into rows, merged into _tickets,
 * saved and announced through NavigationController. Every request goes through Get, which records
 * its URL in _pending until the final reply, so the same request is not sent twice at a time and
 * the destructor can cancel what is left. Tickets belong to one session: they are cleared on
 * disconnect and before each load.
 */
#include "QNHelpController.h"

#include "LinkOpener.h"
#include "NavigationController.h"
#include "QNAtomicFile.h"
#include "QNCallback.h"
#include "QNConfig.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNFileManager.h"
#include "QNHTTPManager.h"
#include "QNHTTPQuery.h"
#include "QNHTTPQueryCallback.h"
#include "QNLog.h"
#include "QNMyPlayer.h"
#include "QNNetworkClient.h"
#include "QNNetworkPacket.h"
#include "QNSettings.h"
#include "QNTicket.h"
#include "SocialSignIn.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <unordered_map>

_QNHelpController* g_QNHelpController = nullptr;

namespace {

constexpr int32_t kLanguageRussian = 1;
constexpr std::string_view kError = "Error";
// A reply is a flat text in which "[!]" parts the rows and "[$]" the fields, as in
// "7[$]1[$]2[$]1700000000[!]8[$]1[$]2[$]1700000500" for two tickets.
constexpr std::string_view kRows = "[!]";
constexpr std::string_view kFields = "[$]";
// Id, status, type and date.
constexpr std::size_t kTicketFields = 4;
// Ticket id, message id, owner, date and text.
constexpr std::size_t kMessageFields = 5;
constexpr uint64_t kRecordCapacity = 256;
// A ticket's nested record less its messages, and a message's less its text (lengths and headers included).
constexpr uint64_t kTicketBytes = 4 + 8 + 4 + 4 + 4 + 8 + 1 + 4;
// 32 bytes; a ticket's fixed part above is 37. SaveTickets sizes its buffers with both, so a field
// added to the file must be added here too.
constexpr uint64_t kMessageBytes = 4 + 8 + 4 + 4 + 8 + 4;

// A whole field as a decimal number of the type; false when anything else is in it or it does not fit.
template <typename T>
bool ParseNumber(std::string_view field, T& value)
{
    // from_chars skips no blanks and takes no plus sign. An empty field or an overflow sets the
    // error, and "12x" stops before the end, so all of these are refused.
    const char* end = field.data() + field.size();
    const auto [stop, error] = std::from_chars(field.data(), end, value);
    return error == std::errc() && stop == end;
}

// The reply as one text: up to its first zero byte, never beyond its length.
std::string_view ReplyText(const _QNHTTPQuery* query)
{
    // The view points into the query's own bytes and may be used only while the query lives.
    const char* bytes = query->GetResponseBytes();
    const int64_t length = query->GetResponseLength();
    if (!bytes || length <= 0)
        return {};
    const void* zero = std::memchr(bytes, 0, static_cast<std::size_t>(length));
    return std::string_view(bytes, zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - bytes)
                                        : static_cast<std::size_t>(length));
}

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// The host of "scheme://host[:port]/...": false for a user part or an unclosed IPv6 bracket.
bool HostOf(const std::string& url, std::size_t start, std::string& host)
{
    // The start is the position right after "//". The host part ends at the first slash, question
    // mark or hash, or at the end of the text.
    const std::size_t end = url.find_first_of("/?#", start);
    const std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // With a user part the cut at the first ':' below could return the user name instead of the
    // host.
    if (authority.find('@') != std::string::npos)
        return false;
    if (!authority.empty() && authority[0] == '[')
    {
        const std::size_t close = authority.find(']');
        if (close == std::string::npos)
            return false;
        host = authority.substr(1, close - 1);
        return true;
    }
    // The port is cut off, so "host:8080" gives "host". An empty name is a failure.
    host = authority.substr(0, authority.find(':'));
    return !host.empty();
}

// Only the text is lowered, so the prefix must be given in lower case.
bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    const std::size_t n = std::strlen(prefix);
    if (text.size() < n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

}  // namespace

_QNHelpController::_QNHelpController()
{
    // The bus must exist before this controller, or it will never hear of help requests and
    // disconnects.
    if (!g_QNEventBus)
        return;
    g_QNEventBus->Subscribe(kEventHelpRequest,
                            new _QNDefaultCallback<_QNHelpController>(this, &_QNHelpController::OnHelpOpened));
    g_QNEventBus->Subscribe(kEventDisconnected,
                            new _QNDefaultCallback<_QNHelpController>(this, &_QNHelpController::OnDisconnected));
}

_QNHelpController::~_QNHelpController()
{
    ClearTickets();
    if (g_QNEventBus)
    {
        g_QNEventBus->Unsubscribe(kEventHelpRequest, this);
        g_QNEventBus->Unsubscribe(kEventDisconnected, this);
    }
    // Replies still on their way must not reach this controller.
    if (g_QNHTTPManager)
        for (const auto& [url, id] : _pending)
            g_QNHTTPManager->Cancel(id, false);
}

// ---- opening ----

void _QNHelpController::OnHelpOpened(void*)
{
    // The help pages are requested even without a session; tickets need a player id and are
    // skipped without one.
    NavigationController::sharedInstance()->engagedHelpController();
    RequestHelpJSON();
    // LoadTickets appends, so without this a second opening would double the list, and another
    // player's tickets would remain in it.
    ClearTickets();
    int32_t id = 0;
    if (!GetPlayerId(id))
        return;
    // The cache comes first because RequestTickets works out from the loaded tickets where to
    // start asking.
    LoadTickets();
    RequestTickets();
}

void _QNHelpController::OnDisconnected(void*)
{
    // Only the list in memory goes; the player's cache file stays for the next opening.
    ClearTickets();
}

// False without a client or a session, and then the id is left untouched. Ticket requests and the
// cache both depend on this check.
bool _QNHelpController::GetPlayerId(int32_t& id)
{
    if (!g_QNNetworkClient || !g_QNNetworkClient->_session)
        return false;
    id = static_cast<int32_t>(g_QNNetworkClient->_session->GetId());
    return true;
}

// ---- requests ----

std::string _QNHelpController::EndpointUrl(const char* entry, const std::string& name)
{
    // An empty result means that the setting is missing or refused. Callers must test for it and
    // report the failure, since no request is made then.
    const char* base = g_QNSettings ? g_QNSettings->GetValue(_QNSettings::kSources, entry, "path") : nullptr;
    if (!base || !IsWebLink(base))
    {
        _QNLog::Instance().WriteFormat(_QNLog::Error, "No web address in the setting %s", entry);
        return {};
    }
    const std::string address = base;
    const bool secure = StartsWithNoCase(address, "https://");
    std::string host;
    if (!HostOf(address, secure ? 8 : 7, host) || (!secure && !IsLoopbackHost(host)))
    {
        // Pages the help sends the player to come from here: plain HTTP only on this machine.
        _QNLog::Instance().WriteFormat(_QNLog::Error, "The setting %s is refused: https, or http on a loopback host",
                                       entry);
        return {};
    }
    // The setting may end with a slash or not; exactly one is added when it is missing.
    return address + (address.back() == '/' ? "" : "/") + kPath + name;
}

void _QNHelpController::Get(const std::string& url, void (_QNHelpController::*handler)(_QNHTTPQuery*, int))
{
    // A URL still in flight is dropped silently, without a call to the handler. Sending the same
    // ticket text twice before the first reply therefore sends it once.
    if (!g_QNHTTPManager || _pending.count(url) != 0)
        return;
    // The entry is made before the request starts, so that a reply arriving during the call finds
    // it and can remove it. Writing the id unconditionally afterwards would bring the entry back,
    // and that URL would be blocked from then on.
    _pending[url] = 0;
    const int64_t id = g_QNHTTPManager->Get(url.c_str(), new _QNDefaultHTTPQueryCallback<_QNHelpController>(this, handler),
                                            true, 0);
    // A reply may already have come and gone.
    if (const auto it = _pending.find(url); it != _pending.end())
        it->second = id;
}

void _QNHelpController::ForgetQuery(const _QNHTTPQuery* query)
{
    // The entry is found by the query's URL, which has to be the same text that Get used as the
    // key.
    _pending.erase(query->GetUrl());
}

void _QNHelpController::RequestHelpJSON()
{
    // Any other language, and a missing configuration, gets the English pages.
    const bool russian = g_QNConfig && g_QNConfig->GetLanguage() == kLanguageRussian;
    const std::string url = EndpointUrl(kFileHostEntry, russian ? "help_ru.json" : "help_en.json");
    if (url.empty())
    {
        NavigationController::sharedInstance()->failedHelpJSON();
        return;
    }
    Get(url, &_QNHelpController::OnHelpJSON);
}

void _QNHelpController::OnHelpJSON(_QNHTTPQuery* query, int status)
{
    // Only the two final states end the request; for any other the entry stays pending and nothing
    // is reported.
    if (status == _QNHTTPQuery::kDone)
    {
        ForgetQuery(query);
        const int64_t length = query->GetResponseLength();
        // The length is handed on as 32 bits, so a longer reply counts as a failure instead of
        // being cut by the cast.
        if (length > INT32_MAX)
        {
            NavigationController::sharedInstance()->failedHelpJSON();
            return;
        }
        NavigationController::sharedInstance()->downloadedHelpJSON(query->GetResponseBytes(),
                                                                   static_cast<int32_t>(length));
    }
    else if (status == _QNHTTPQuery::kFailed)
    {
        ForgetQuery(query);
        NavigationController::sharedInstance()->failedHelpJSON();
    }
}

void _QNHelpController::RequestTickets()
{
    int32_t id = 0;
    if (!GetPlayerId(id))
        return;
    // From the oldest ticket still open: closed ones change no more.
    int32_t from = 0;
    bool found = false;
    // Finds the smallest id among tickets that are not closed: with 4 closed and 9 and 7 open it
    // is 7. The flag lets the first open ticket replace the initial 0, which no positive id is
    // below. With none open the request starts from 0.
    for (const auto& ticket : _tickets)
        if (ticket->_status != _QNTicket::kClosed && (!found || ticket->_id < from))
        {
            from = ticket->_id;
            found = true;
        }
    const std::string url = EndpointUrl(kWebHostEntry, "tickets_get.php?userId=" + std::to_string(id) +
                                                           "&ticketId=" + std::to_string(from));
    if (url.empty())
    {
        NavigationController::sharedInstance()->failedSentTicket();
        return;
    }
    Get(url, &_QNHelpController::OnTicketReply);
}

// The message goes into the query string as it is, so only characters that cannot end or split a
// parameter pass: '&', '=', '#' and blanks are refused. An empty text is accepted.
bool _QNHelpController::IsEncodedMessage(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '+')
            continue;
        // Both digits must lie inside the text, so a '%' with fewer than two characters after it
        // is refused.
        if (c == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2])))
        {
            // Skips the two digits, and the loop steps past the last: in "a%20b" the index goes
            // from 1 to 3 and then to 4, the 'b'.
            i += 2;
            continue;
        }
        return false;
    }
    return true;
}

// The caller must encode the message first. Without a session, or with a message that is refused,
// nothing is sent and NavigationController is not told; a bad host setting is reported as a failed
// ticket.
void _QNHelpController::CreateTicket(const char* message, int32_t type)
{
    int32_t id = 0;
    if (!GetPlayerId(id))
        return;
    if (!message || !IsEncodedMessage(message))
    {
        _QNLog::Instance().Write(_QNLog::Error, "A ticket message that is not percent-encoded was refused");
        return;
    }
    const std::string url = EndpointUrl(kWebHostEntry, "ticket_set.php?userId=" + std::to_string(id) + "&type=" +
                                                           std::to_string(type) + "&owner=0&message=" + message);
    if (url.empty())
    {
        NavigationController::sharedInstance()->failedSentTicket();
        return;
    }
    Get(url, &_QNHelpController::OnTicketReply);
}

// Only the ticket's id goes into the request, so the ticket itself need not outlive it. The sent
// message is not added to the list here.
void _QNHelpController::SendTicketMessage(_QNTicket* ticket, const char* message)
{
    int32_t id = 0;
    if (!ticket || !GetPlayerId(id))
        return;
    if (!message || !IsEncodedMessage(message))
    {
        _QNLog::Instance().Write(_QNLog::Error, "A ticket message that is not percent-encoded was refused");
        return;
    }
    const std::string url =
        EndpointUrl(kWebHostEntry, "ticket_message_set.php?userId=" + std::to_string(id) + "&ticketId=" +
                                       std::to_string(ticket->_id) + "&owner=0&message=" + message);
    if (url.empty())
    {
        NavigationController::sharedInstance()->failedSentTicket();
        return;
    }
    Get(url, &_QNHelpController::OnTicketReply);
}

// Sends the largest message id already held, so the host can reply with later messages only.
// ApplyMessageRows relies on that, because it appends rows without looking for duplicates.
void _QNHelpController::RequestTicketMessages(_QNTicket* ticket)
{
    int32_t id = 0;
    if (!ticket || !GetPlayerId(id))
        return;
    const std::string url = EndpointUrl(kWebHostEntry, "ticket_messages_get.php?userId=" + std::to_string(id) +
                                                           "&ticketId=" + std::to_string(ticket->_id) + "&messageId=" +
                                                           std::to_string(ticket->GetLargestMessageId()));
    if (url.empty())
    {
        NavigationController::sharedInstance()->failedSentTicket();
        return;
    }
    Get(url, &_QNHelpController::OnTicketReply);
}

// ---- replies ----

std::vector<std::string_view> _QNHelpController::Split(std::string_view text, std::string_view separator)
{
    std::vector<std::string_view> pieces;
    // An empty separator would be found at every position without moving the start, and the loop
    // would never end.
    if (separator.empty())
        return pieces;
    std::size_t start = 0;
    while (start <= text.size())
    {
        const std::size_t at = text.find(separator, start);
        const std::size_t end = at == std::string_view::npos ? text.size() : at;
        // Empty pieces are dropped, so a trailing separator adds nothing. An empty field vanishes
        // as well, which leaves the row one short and makes ReadRow refuse it. The pieces are
        // views into the text and copy nothing.
        if (end > start)
            pieces.push_back(text.substr(start, end - start));
        if (at == std::string_view::npos)
            break;
        start = at + separator.size();
    }
    return pieces;
}

void _QNHelpController::OnTicketReply(_QNHTTPQuery* query, int status)
{
    if (status != _QNHTTPQuery::kDone && status != _QNHTTPQuery::kFailed)
        return;
    // Done before anything else, so that the code below can ask for the same URL again.
    ForgetQuery(query);
    if (status == _QNHTTPQuery::kFailed)
    {
        NavigationController::sharedInstance()->failedSentTicket();
        return;
    }
    const std::string& url = query->GetUrl();
    const std::string_view reply = ReplyText(query);
    // One handler serves four requests and tells them apart by the script name in the URL. The
    // sending scripts are tested first because their URLs carry the player's text, which might
    // itself contain the name of another script.
    if (Contains(url, "ticket_set.php") || Contains(url, "ticket_message_set.php"))
    {
        if (reply.empty() || reply == kError)
        {
            // The player is told in the form, which stays as it was.
            NavigationController::sharedInstance()->refusedSentTicket();
            return;
        }
        // What was sent reaches the list only through the host, so the tickets are asked for
        // again.
        RequestTickets();
        NavigationController::sharedInstance()->successfulSentTicket();
    }
    else if (Contains(url, "tickets_get.php"))
    {
        // An empty or refused reply leaves the list and the cache as they are, and nothing is
        // announced.
        if (reply.empty() || reply == kError)
            return;
        ApplyTicketRows(reply);
        Updated();
    }
    else if (Contains(url, "ticket_messages_get.php"))
    {
        if (reply.empty() || reply == kError)
            return;
        ApplyMessageRows(reply);
        Updated();
    }
}

// Succeeds only with the exact number of fields and four whole numbers in front. On failure some
// of the outputs may already be written, so callers must skip the row. A message text that
// contains the field separator gives too many fields and is refused too.
bool _QNHelpController::ReadRow(std::string_view row, std::size_t count, int32_t (&numbers)[3], int64_t& date,
                                std::vector<std::string_view>& fields)
{
    fields = Split(row, kFields);
    return fields.size() == count && ParseNumber(fields[0], numbers[0]) && ParseNumber(fields[1], numbers[1]) &&
           ParseNumber(fields[2], numbers[2]) && ParseNumber(fields[3], date);
}

// The raw pointers stay good while _tickets grows, because the vector moves only its unique_ptrs
// and not the tickets. Clearing the list ends them.
std::unordered_map<int32_t, _QNTicket*> _QNHelpController::IndexTickets() const
{
    // The first ticket of an id, as FindTicket finds it: a long reply costs no more than its rows.
    std::unordered_map<int32_t, _QNTicket*> index;
    for (const auto& ticket : _tickets)
        index.emplace(ticket->_id, ticket.get());
    return index;
}

// Updates known tickets and adds new ones. Tickets that the reply does not mention stay, and so do
// the messages of those it updates.
void _QNHelpController::ApplyTicketRows(std::string_view reply)
{
    std::unordered_map<int32_t, _QNTicket*> index = IndexTickets();
    std::vector<std::string_view> fields;
    for (std::string_view row : Split(reply, kRows))
    {
        int32_t numbers[3] = {0, 0, 0};
        int64_t date = 0;
        if (!ReadRow(row, kTicketFields, numbers, date, fields))
            continue;
        const auto [id, status, type] = numbers;
        // A reference into the index: for a new id the slot is null and is filled below, so a
        // second row with that id in the same reply updates the ticket instead of adding another.
        _QNTicket*& ticket = index[id];
        if (!ticket)
        {
            _tickets.push_back(std::make_unique<_QNTicket>());
            ticket = _tickets.back().get();
        }
        // Compared before the status is overwritten, so that a change marks the ticket unread.
        if (ticket->_status != status)
            ticket->_read = false;
        ticket->_id = id;
        ticket->_type = type;
        ticket->_status = status;
        ticket->_date = date;
    }
}

void _QNHelpController::ApplyMessageRows(std::string_view reply)
{
    const std::unordered_map<int32_t, _QNTicket*> index = IndexTickets();
    std::vector<std::string_view> fields;
    for (std::string_view row : Split(reply, kRows))
    {
        int32_t numbers[3] = {0, 0, 0};
        int64_t date = 0;
        if (!ReadRow(row, kMessageFields, numbers, date, fields))
            continue;
        const auto [ticketId, id, owner] = numbers;
        // A message whose ticket is not in the list is skipped; no ticket is made for it.
        const auto found = index.find(ticketId);
        if (found == index.end())
            continue;
        _QNTicket* ticket = found->second;
        auto message = std::make_unique<_QNTicketMessage>();
        message->_id = id;
        message->_owner = owner;
        message->_date = date;
        // The text is copied because the field only points into the reply, which goes with the
        // query.
        message->_text = std::string(fields[4]);
        // Only messages from support make the ticket unread, so the player's own leave the mark as
        // it is.
        if (owner == _QNTicketMessage::kSupport)
            ticket->_read = false;
        ticket->_messages.push_back(std::move(message));
    }
}

void _QNHelpController::Updated()
{
    // The result is not used: the views are refreshed from memory even when the file cannot be
    // written.
    SaveTickets();
    NavigationController::sharedInstance()->onUpdatesTickets();
}

_QNTicket* _QNHelpController::FindTicket(int32_t id) const
{
    for (const auto& ticket : _tickets)
        if (ticket->_id == id)
            return ticket.get();
    return nullptr;
}

void _QNHelpController::ClearTickets()
{
    // Frees the tickets with their messages; pointers got from FindTicket must not be used after
    // this.
    _tickets.clear();
}

// ---- the cache ----

std::string _QNHelpController::CachePath(int32_t id) const
{
    if (!g_QNFileManager)
        return {};
    // Each player has a file of their own, such as "tickets-42.bin" for id 42, so accounts on one
    // device do not mix.
    const std::string name = "tickets-" + std::to_string(id) + ".bin";
    const QNOwnedText path = g_QNFileManager->GetDocumentsPath(name.c_str());
    return path ? std::string(path.get()) : std::string();
}

// Appends to the list, so the caller clears it first. A missing file or one of another version
// leaves it empty, and the tickets then come from the host alone.
void _QNHelpController::LoadTickets()
{
    int32_t id = 0;
    if (!GetPlayerId(id))
        return;
    const std::string path = CachePath(id);
    if (path.empty())
        return;
    _QNAtomicFile::RemoveStaleTemporaries(path);
    std::unique_ptr<_QNNetworkPacket> file(_QNNetworkPacket::LoadHeaderFile(path.c_str()));
    if (!file)
        return;
    // SaveTickets stores the version as the packet's type. A change to the order or kind of the
    // fields needs a new kCacheVersion, or old files would be read with the wrong layout.
    if (file->GetType() != kCacheVersion)
    {
        _QNLog::Instance().WriteFormat(_QNLog::Warning, "The ticket cache has version %d; it is ignored",
                                       file->GetType());
        return;
    }
    // The counts are the file's word: reading stops at the first record that is not there.
    const int32_t count = file->ReadInt();
    // A negative count skips the loop altogether.
    for (int32_t i = 0; i < count; ++i)
    {
        std::unique_ptr<_QNPacket> record(file->ReadPacket());
        if (!record)
            break;
        auto ticket = std::make_unique<_QNTicket>();
        // The reads must follow the order of the writes in SaveTickets, field by field.
        ticket->_id = record->ReadInt();
        ticket->_status = record->ReadInt();
        ticket->_type = record->ReadInt();
        ticket->_date = record->ReadLong();
        ticket->_read = record->ReadBool();
        const int32_t messages = record->ReadInt();
        for (int32_t m = 0; m < messages; ++m)
        {
            std::unique_ptr<_QNPacket> nested(record->ReadPacket());
            if (!nested)
                break;
            auto message = std::make_unique<_QNTicketMessage>();
            message->_id = nested->ReadInt();
            message->_owner = nested->ReadInt();
            message->_date = nested->ReadLong();
            // ReadString hands over an array that must be deleted here. Null leaves the text
            // empty.
            if (char* text = nested->ReadString())
            {
                message->_text = text;
                delete[] text;
            }
            ticket->_messages.push_back(std::move(message));
        }
        _tickets.push_back(std::move(ticket));
    }
}

bool _QNHelpController::SaveTickets()
{
    int32_t id = 0;
    if (!GetPlayerId(id))
        return false;
    const std::string path = CachePath(id);
    if (path.empty())
        return false;
    // Room for the whole image up front: a record grows by a little at a time.
    uint64_t total = kRecordCapacity;
    std::vector<uint64_t> sizes;
    sizes.reserve(_tickets.size());
    for (const auto& ticket : _tickets)
    {
        uint64_t size = kTicketBytes;
        for (const auto& message : ticket->_messages)
            size += kMessageBytes + std::max<uint64_t>(1, message->_text.size());
        sizes.push_back(size);
        total += size;
    }
    _QNNetworkPacket file(total);
    file.WriteInt(static_cast<int32_t>(_tickets.size()));
    // The sizes are found by position, so the list must keep its order between the two loops.
    for (std::size_t i = 0; i < _tickets.size(); ++i)
    {
        const auto& ticket = _tickets[i];
        _QNNetworkPacket record(sizes[i]);
        record.WriteInt(ticket->_id);
        record.WriteInt(ticket->_status);
        record.WriteInt(ticket->_type);
        record.WriteLong(ticket->_date);
        record.WriteBool(ticket->_read);
        record.WriteInt(static_cast<int32_t>(ticket->_messages.size()));
        for (const auto& message : ticket->_messages)
        {
            _QNNetworkPacket nested(kRecordCapacity);
            nested.WriteInt(message->_id);
            nested.WriteInt(message->_owner);
            nested.WriteLong(message->_date);
            // An empty text is passed as null, with the single blank as its substitute.
            nested.WriteString(message->_text.empty() ? nullptr : message->_text.c_str(), " ");
            // Packets are closed from the inside out: a message is built before it goes into its
            // ticket, and the ticket before it goes into the file. LoadTickets checks the version
            // of the outer packet only.
            nested.Build(kCacheVersion, 0);
            record.WritePacket(&nested);
        }
        record.Build(kCacheVersion, 0);
        file.WritePacket(&record);
    }
    file.Build(kCacheVersion, 0);
    if (file.SaveToFile(path.c_str()))
        return true;
    _QNLog::Instance().Write(_QNLog::Error, "Cannot save the ticket cache; the previous one is kept");
    return false;
}
