// Nothing is lost or doubled when the client dies: a client process buys the pack and is killed
// (SIGKILL) after the announcement, after the acceptance, after the payment, after the paid record
// was saved but before the store's transaction was finished, and after the report; each time a new
// process on the same folders signs in. The fake server plays the game server's part: it accepts
// announcements, takes reports and acknowledges paid records.

#include "DataUtils.h"
#include "FakeGameServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// What the game server knows of the purchases.
struct ServerBook
{
    int announcements = 0;
    int32_t nextRecord = 100;
    std::set<int32_t> accepted;
    std::map<int32_t, std::string> paid;  // record -> transaction id of its receipt
    std::set<int32_t> acknowledged;
    int receipts = 0;  // reports that carried a receipt
};

class ClientProcess
{
public:
    ClientProcess(int port, const std::string& step, bool buy)
    {
        const std::string portText = std::to_string(port);
        const char* argv[] = {VELMORA_PURCHASE_CLIENT, portText.c_str(), step.c_str(), buy ? "1" : "0", nullptr};
        _running = posix_spawn(&_pid, VELMORA_PURCHASE_CLIENT, nullptr, nullptr, const_cast<char* const*>(argv),
                               environ) == 0;
    }
    ~ClientProcess() { Kill(); }
    bool Running() const { return _running; }
    // Whether it ended by itself (with the signal that ended it).
    bool Ended(int& signal)
    {
        if (!_running)
            return true;
        int status = 0;
        if (waitpid(_pid, &status, WNOHANG) != _pid)
            return false;
        _running = false;
        signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        return true;
    }
    void Kill()
    {
        if (!_running)
            return;
        kill(_pid, SIGKILL);
        int status = 0;
        waitpid(_pid, &status, 0);
        _running = false;
    }

private:
    pid_t _pid = -1;
    bool _running = false;
};

class PurchaseKill : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-kill-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        setenv("VELMORA_DATA_DIR", folder.c_str(), 1);
        setenv("VELMORA_KEYCHAIN_DIR", (folder + "/keychain").c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("VELMORA_DATA_DIR");
        unsetenv("VELMORA_KEYCHAIN_DIR");
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    static RecordBody LoginSuccess()
    {
        RecordBody body;
        body.Int(1).Int(1700000000).Int(4242).String("Ann").String("photo1").Byte(3).Byte(12);
        body.Int(77).Int(1500).Int(900).Int(31).Bool(true);
        body.Int(0).Byte(1).Int(0).Int(3001).Int(2002).Int(17).Byte(0);
        return body;
    }

    // The server's side of one connection, until `done` holds or the time is up. `kill` is asked
    // about every frame the client wrote and ends the client when it says so.
    void Serve(ClientProcess& client, const std::function<bool(const Bytes&)>& kill, const std::function<bool()>& done,
               int seconds = 60)
    {
        int32_t sequence = 0;
        int32_t lastReceived = 0;
        int connections = server.Connections();
        const auto end = Clock::now() + std::chrono::seconds(seconds);
        auto send = [&](int32_t type, const RecordBody& body) { server.SendFrame(type, ++sequence, body); };
        const FakeGameServer::Pump idle = [] {};
        while (Clock::now() < end && !done()) {
            int signal = 0;
            if (client.Ended(signal)) {
                ended = signal;
                return;
            }
            server.Poll(5);
            if (server.Connections() != connections) {
                connections = server.Connections();
                sequence = 0;
                server.SendFrame(1000, 0, RecordBody().String("S"));
            }
            while (server.PendingFrames() > 0) {
                const Bytes frame = server.NextFrame(idle, 0);
                FrameReader read(frame, true);
                if (read.Type() != 999 && read.Type() != 1010 && frame.size() >= 12)
                    lastReceived = read.Sequence();
                if (IsAnnouncement(frame))
                    ++book.announcements;
                if (kill(frame)) {
                    client.Kill();
                    ended = SIGKILL;
                    return;
                }
                Answer(frame, send, lastReceived, sequence);
            }
        }
    }

    void Answer(const Bytes& frame, const std::function<void(int32_t, const RecordBody&)>& send, int32_t lastReceived,
                int32_t sequence)
    {
        FrameReader read(frame, true);
        switch (read.Type()) {
        case 1010: {  // ping: the pong keeps the client's watchdog quiet
            FrameReader ping(frame, false);
            server.SendFrame(1011, 0, RecordBody().Byte(ping.Byte()).Int(lastReceived).Int(sequence).Int(0));
            break;
        }
        case 1:
            send(2, LoginSuccess());
            break;
        case 97:
            send(98, RecordBody().Byte(1).Nested(4, RecordBody().String(" ").String("Big").String("").Long(0).Int(0)));
            break;
        case 90:
            if (read.Bool()) {
                const int32_t product = read.Byte();
                const int32_t record = book.nextRecord++;
                book.accepted.insert(record);
                send(91, RecordBody().Bool(true).Bool(true).Int(record).Byte(product));
                break;
            }
            for (int32_t n = read.Int(); n > 0; --n) {
                const int32_t record = read.Int();
                const int state = read.Byte();
                const std::string receipt = read.Bool() ? read.String() : std::string();
                const std::string transaction = read.String();
                if (state != 1)
                    continue;
                // The receipt is the simulated store's and names the transaction reported with it.
                const auto bytes = DataWithBase64EncodedString(receipt.c_str());
                ASSERT_TRUE(bytes);
                const nlohmann::json decoded = nlohmann::json::parse(bytes->begin(), bytes->end());
                EXPECT_EQ(decoded["simulated"], true);
                EXPECT_EQ(decoded["in_app"][0]["transaction_id"], transaction);
                ASSERT_EQ(book.accepted.count(record), 1u) << "a report of a record the server never made";
                ++book.receipts;
                // One paid transaction per record and one record per paid transaction.
                if (book.paid.count(record) != 0)
                    EXPECT_EQ(book.paid[record], transaction);
                for (const auto& [other, id] : book.paid)
                    if (other != record)
                        EXPECT_NE(id, transaction) << "one payment on two records";
                book.paid[record] = transaction;
                book.acknowledged.insert(record);
                send(91, RecordBody().Bool(false).Int(record));
            }
            break;
        default:
            break;
        }
    }

    static bool IsAnnouncement(const Bytes& frame)
    {
        FrameReader read(frame, true);
        return read.Type() == 90 && read.Bool();
    }
    static bool IsPaidReport(const Bytes& frame)
    {
        FrameReader read(frame, true);
        if (read.Type() != 90 || read.Bool() || read.Int() < 1)
            return false;
        read.Int();
        return read.Byte() == 1;
    }

    nlohmann::json Queue() const
    {
        std::ifstream in(folder + "/simulated_store.json");
        std::stringstream text;
        text << in.rdbuf();
        return nlohmann::json::parse(text.str(), nullptr, false);
    }
    bool StoreQueueEmpty() const
    {
        if (!std::filesystem::exists(folder + "/simulated_store.json"))
            return true;  // nothing was ever paid
        const nlohmann::json queue = Queue();
        return queue.is_object() && queue["transactions"].empty();
    }

    std::string folder;
    FakeGameServer server;
    ServerBook book;
    int ended = 0;
};

TEST_F(PurchaseKill, NothingIsLostOrDoubledWhereverTheClientDies)
{
    struct Step
    {
        const char* name;
        const char* clientStep;           // where the client ends itself
        bool killAtAnnouncement;          // where the server side ends it
        bool killAtReport;
        int payments;                      // paid transactions at the end
    };
    const std::vector<Step> steps = {
        {"after the announcement", "none", true, false, 0},
        {"after the acceptance", "acceptance", false, false, 1},
        {"after the payment", "payment", false, false, 1},
        {"after the record was saved, before the store finished", "saved", false, false, 1},
        {"after the report", "none", false, true, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        TearDown();
        SetUp();
        book = ServerBook();
        {
            ClientProcess first(server.Port(), step.clientStep, true);
            ASSERT_TRUE(first.Running());
            ended = 0;
            Serve(first,
                  [&](const Bytes& frame) {
                      return (step.killAtAnnouncement && IsAnnouncement(frame)) ||
                             (step.killAtReport && IsPaidReport(frame));
                  },
                  [] { return false; });
            ASSERT_EQ(ended, SIGKILL) << "the first client did not die where it should";
        }
        EXPECT_EQ(book.announcements, 1);
        const int receiptsBefore = book.receipts;
        // A new process on the same folders signs in and settles what is left.
        {
            ClientProcess second(server.Port(), "none", false);
            ASSERT_TRUE(second.Running());
            ended = 0;
            Serve(second, [](const Bytes&) { return false; },
                  [&] { return int(book.acknowledged.size()) == step.payments && StoreQueueEmpty(); });
            // A little longer: nothing more may happen.
            const auto settled = Clock::now() + std::chrono::milliseconds(700);
            Serve(second, [](const Bytes&) { return false; }, [&] { return Clock::now() > settled; });
            EXPECT_EQ(ended, 0) << "the second client ended by itself";
        }
        EXPECT_EQ(book.announcements, 1) << "the purchase was announced again";
        EXPECT_EQ(int(book.paid.size()), step.payments);
        EXPECT_EQ(book.acknowledged.size(), book.paid.size());
        EXPECT_TRUE(StoreQueueEmpty()) << Queue().dump();
        if (step.killAtReport)
            EXPECT_GT(book.receipts, receiptsBefore) << "the receipt was not sent again";
        // Nothing is kept in the secret store.
        std::ifstream keychain(folder + "/keychain/keychain.json");
        std::stringstream secrets;
        secrets << keychain.rdbuf();
        EXPECT_EQ(secrets.str().find("transaction_"), std::string::npos) << secrets.str();
    }
}

}  // namespace
