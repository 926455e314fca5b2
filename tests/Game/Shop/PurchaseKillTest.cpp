// Nothing is lost or doubled when the client dies: a client process buys the pack and is killed
// (SIGKILL) after the announcement, after the acceptance, after the payment, after the paid record
// was saved but before the store's transaction was finished, and after the report; each time a new
// process on the same folders signs in. The fake server plays the game server's part: it accepts
// announcements, takes reports and acknowledges paid records.

#include "DataUtils.h"
#include "FakeGameServer.h"
#include "PurchaseDesk.h"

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

    // The server's side until `done` holds, the client ends or the time is up. `kill` is asked
    // about every frame the client wrote and ends the client when it says so.
    void Serve(ClientProcess& client, const std::function<bool(const Bytes&)>& kill, const std::function<bool()>& done,
               int seconds = 60)
    {
        const auto end = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < end && !done()) {
            int signal = 0;
            if (client.Ended(signal)) {
                ended = signal;
                return;
            }
            if (desk.Serve(kill, 5)) {
                client.Kill();
                ended = SIGKILL;
                return;
            }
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

    // Every receipt the server took is the simulated store's and names its transaction.
    void CheckReceipts() const
    {
        for (const auto& [record, payment] : desk.book.paid) {
            const auto bytes = DataWithBase64EncodedString(payment.receipt.c_str());
            ASSERT_TRUE(bytes);
            const nlohmann::json decoded = nlohmann::json::parse(bytes->begin(), bytes->end());
            EXPECT_EQ(decoded["simulated"], true);
            EXPECT_EQ(decoded["in_app"][0]["transaction_id"], payment.transaction);
        }
    }

    std::string folder;
    FakeGameServer server;
    PurchaseDesk desk{server};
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
        desk.book = PurchaseDesk::Book();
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
        EXPECT_EQ(desk.book.announcements, 1);
        const int receiptsBefore = desk.book.reportsWithReceipt;
        // A new process on the same folders signs in and settles what is left.
        {
            ClientProcess second(server.Port(), "none", false);
            ASSERT_TRUE(second.Running());
            ended = 0;
            Serve(second, [](const Bytes&) { return false; },
                  [&] { return int(desk.book.acknowledged.size()) == step.payments && StoreQueueEmpty(); });
            // A little longer: nothing more may happen.
            const auto settled = Clock::now() + std::chrono::milliseconds(700);
            Serve(second, [](const Bytes&) { return false; }, [&] { return Clock::now() > settled; });
            EXPECT_EQ(ended, 0) << "the second client ended by itself";
        }
        const PurchaseDesk::Book& book = desk.book;
        EXPECT_EQ(book.announcements, 1) << "the purchase was announced again";
        EXPECT_EQ(int(book.paid.size()), step.payments);
        EXPECT_EQ(book.acknowledged.size(), book.paid.size());
        EXPECT_EQ(book.doubledPayments, 0);
        EXPECT_EQ(book.unknownRecords, 0);
        CheckReceipts();
        EXPECT_TRUE(StoreQueueEmpty()) << Queue().dump();
        if (step.killAtReport)
        {
            EXPECT_GT(book.reportsWithReceipt, receiptsBefore) << "the receipt was not sent again";
        }
        // Nothing is kept in the secret store.
        std::ifstream keychain(folder + "/keychain/keychain.json");
        std::stringstream secrets;
        secrets << keychain.rdbuf();
        EXPECT_EQ(secrets.str().find("transaction_"), std::string::npos) << secrets.str();
    }
}

}  // namespace
