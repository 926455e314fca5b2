#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class _QNHTTPQuery;
class _QNTicket;

// The engine side of the help and ticket screens: fetches the help document for the help screen
// and keeps the signed-in player's support tickets, which live on the product's web service and
// are cached per player in "tickets-%i.bin". It tells the navigation controller what arrived, was
// sent or failed. One exists, made by the application root. Main thread only.
class _QNHelpController
{
public:
    static constexpr int32_t kCacheVersion = 0;
    // The path of the documents and the endpoints on both hosts.
    static constexpr const char* kPath = "backgammon/";
    // The settings entries holding the two hosts' base addresses.
    static constexpr const char* kFileHostEntry = "FileHostUrl";
    static constexpr const char* kWebHostEntry = "WebHostUrl";

    // Empty; listens for bus 48 (help requested) and 39 (disconnected).
    _QNHelpController();
    _QNHelpController(const _QNHelpController&) = delete;
    _QNHelpController& operator=(const _QNHelpController&) = delete;
    ~_QNHelpController();

    void OnHelpOpened(void* argument);
    void OnDisconnected(void* argument);

    void RequestHelpJSON();
    void LoadTickets();
    // False (and logged) when the file could not be replaced; the old one stays.
    bool SaveTickets();
    void RequestTickets();
    // `message` must be percent-encoded already (UrlEncode); anything else is refused.
    void CreateTicket(const char* message, int32_t type);
    void SendTicketMessage(_QNTicket* ticket, const char* message);
    void RequestTicketMessages(_QNTicket* ticket);
    _QNTicket* FindTicket(int32_t id) const;
    void ClearTickets();

    void OnTicketReply(_QNHTTPQuery* query, int status);
    void OnHelpJSON(_QNHTTPQuery* query, int status);

    const std::vector<std::unique_ptr<_QNTicket>>& GetTickets() const { return _tickets; }

    // Only unreserved characters, "+" and "%" with two hexadecimal digits: nothing that could end
    // the query value or add a field.
    static bool IsEncodedMessage(std::string_view text);
    // The pieces between separators, found by plain search; empty pieces are left out.
    static std::vector<std::string_view> Split(std::string_view text, std::string_view separator);
    // "<base>/backgammon/<name>" for the settings entry's base address; empty (and logged) when
    // there is none or it is neither https nor http on a loopback host.
    static std::string EndpointUrl(const char* entry, const std::string& name);

private:
    // The signed-in player's id; false when nobody is signed in.
    static bool GetPlayerId(int32_t& id);
    std::string CachePath(int32_t id) const;
    // A GET of the URL for the reply handler; a URL already on its way is not asked twice, so
    // one reply is never applied twice.
    void Get(const std::string& url, void (_QNHelpController::*handler)(_QNHTTPQuery*, int));
    void ForgetQuery(const _QNHTTPQuery* query);
    // A reply row of exactly `count` fields led by three 32-bit numbers and a 64-bit date, each
    // field a whole decimal number that fits.
    static bool ReadRow(std::string_view row, std::size_t count, int32_t (&numbers)[3], int64_t& date,
                        std::vector<std::string_view>& fields);
    std::unordered_map<int32_t, _QNTicket*> IndexTickets() const;
    void ApplyTicketRows(std::string_view reply);
    void ApplyMessageRows(std::string_view reply);
    void Updated();

    std::vector<std::unique_ptr<_QNTicket>> _tickets;
    std::map<std::string, int64_t> _pending;  // URL -> callback id
};

// The application root's controller; null outside its life.
extern _QNHelpController* g_QNHelpController;
