// Links handed from a second start to the running game over the data folder's socket.

#include "IncomingLinks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Tests the handing over of a link between two starts of the game, with both sides in one process.
// The fixture gives each test a private runtime folder for the socket and a data folder that
// determines the socket's name. The receiver is served by the main loop on the test's thread,
// while the sender runs on another thread and waits for a one-byte answer, '1' for taken or '0'
// for refused. Links that are taken end up in heard.
class IncomingLinks : public ::testing::Test
{
public:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-links-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's, so it needs the string's own writable
        // buffer.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        runtime = folder + "/run";
        // Mode 0700 is required: with a runtime folder open to others, no socket path is given and
        // nothing starts.
        ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        data = folder + "/data";
        std::filesystem::create_directories(data);
    }
    void TearDown() override
    {
        // The receiver stops first, while the main loop that serves it and the list its callback
        // writes to still exist.
        receiver.Stop();
        MainLoop::dispose();
        unsetenv("XDG_RUNTIME_DIR");
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    bool Start()
    {
        // The callback keeps a pointer to the fixture, so the receiver must not go on serving
        // after TearDown.
        return receiver.Start(data, [this](const std::string& url) { heard.push_back(url); });
    }
    // The loop keeps turning while the other side waits for its answer.
    template <class T>
    T WhileServing(std::future<T> result)
    {
        // Waiting with get() at once would lock up: the sender waits for an answer that only this
        // thread's loop can give. The future must come from std::launch::async, since a deferred
        // one would never become ready here.
        while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
            MainLoop::sharedInstance()->RunOnce(0.01);
        return result.get();
    }
    bool HandOver(const std::string& url, const std::string& dataFolder)
    {
        // The strings are captured by value, so the sender's thread shares nothing with the
        // fixture.
        return WhileServing(std::async(std::launch::async, [url, dataFolder] { return HandOverLink(url, dataFolder); }));
    }
    // Raw bytes, as a hostile peer would send them; the one-byte answer, or 0 when none came.
    char SendRaw(const std::string& bytes)
    {
        // Needs a valid runtime folder, as the optional path is dereferenced unchecked.
        const std::string path = *IncomingLinkSocketPath(data);
        return WhileServing(std::async(std::launch::async, [path, bytes] {
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
            char reply = 0;
            if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
            {
                // The result is ignored because the receiver may refuse and close before
                // everything is sent; MSG_NOSIGNAL keeps that from ending the process with
                // SIGPIPE.
                [[maybe_unused]] ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
                // Marks the end of the bytes, so input without a newline ends too, while the
                // answer can still be read.
                shutdown(fd, SHUT_WR);
                if (recv(fd, &reply, 1, 0) != 1)
                    reply = 0;
            }
            close(fd);
            return reply;
        }));
    }

    std::string folder, runtime, data;
    IncomingLinkReceiver receiver;
    std::vector<std::string> heard;
};

}  // namespace

// The limit covers the whole link: "velmora:" is 8 characters, so 8 + 4088 = 4096 passes and 8 +
// 4089 = 4097 does not. The scheme's case is ignored. The link with a NUL is built with its
// length, 13, or the string would end before the NUL and look valid.
TEST(IncomingLinkText, OneVelmoraLinkOfAtMostFourKiBWithoutControls)
{
    struct Case
    {
        std::string url;
        bool accepted;
    };
    const Case cases[] = {
        {"velmora://?oauth_token=a&oauth_verifier=b", true},
        {"VELMORA://addlink?key=1", true},
        {"velmora:" + std::string(4088, 'x'), true},
        {"velmora:" + std::string(4089, 'x'), false},
        {"https://velmora.example/", false},
        {"velmora", false},
        {"xvelmora://", false},
        {"velmora://a\nb", false},
        {"velmora://a\rb", false},
        {std::string("velmora://a\0b", 13), false},
        {"velmora://a\x7f", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsHandOverLink(c.url), c.accepted) << c.url.substr(0, 40);
}

TEST_F(IncomingLinks, OneSocketPerDataFolderOnlyInAPrivateRuntimeFolder)
{
    const auto path = IncomingLinkSocketPath(data);
    ASSERT_TRUE(path);
    EXPECT_EQ(path->rfind(runtime + "/velmora-", 0), 0u);
    // Two spellings of one folder must give one socket, or a second start would miss the running
    // game.
    EXPECT_EQ(IncomingLinkSocketPath(data + "/."), path);
    EXPECT_NE(IncomingLinkSocketPath(folder + "/other"), path);

    chmod(runtime.c_str(), 0777);
    EXPECT_FALSE(IncomingLinkSocketPath(data));
    chmod(runtime.c_str(), 0700);
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_FALSE(IncomingLinkSocketPath(data));
    EXPECT_FALSE(Start());
    // Called directly, without turning the loop: with no socket path there is no peer to wait for.
    EXPECT_FALSE(HandOverLink("velmora://x", data));
}

TEST_F(IncomingLinks, AHandedOverLinkReachesTheRunningGameOnce)
{
    ASSERT_TRUE(Start());
    struct stat info{};
    ASSERT_EQ(stat(IncomingLinkSocketPath(data)->c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    // Only the owner may read or write the socket.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    EXPECT_TRUE(HandOver("velmora://?oauth_token=RT&oauth_verifier=V", data));
    // Checked without another turn of the loop, so the callback must have run by the time the
    // sender has its answer.
    EXPECT_EQ(heard, std::vector<std::string>{"velmora://?oauth_token=RT&oauth_verifier=V"});
    // Another data folder has no game running: nothing is handed over.
    EXPECT_FALSE(HandOver("velmora://x", folder + "/other"));
    // A link that may not go is not even sent.
    EXPECT_FALSE(HandOver("https://example.test/", data));
    EXPECT_EQ(heard.size(), 1u);

    // A second game on the same folder does not take the socket over.
    IncomingLinkReceiver second;
    // The hand-over that follows proves that the refused start left the first game's socket in
    // place.
    EXPECT_FALSE(second.Start(data, [](const std::string&) {}));
    EXPECT_TRUE(HandOver("velmora://again", data));
    EXPECT_EQ(heard.back(), "velmora://again");

    receiver.Stop();
    // Stopping also removes the socket file, so stat has to fail.
    EXPECT_NE(stat(IncomingLinkSocketPath(data)->c_str(), &info), 0);
}

TEST_F(IncomingLinks, HostilePeersAreRefused)
{
    ASSERT_TRUE(Start());
    // Covers a wrong scheme, 8 + 5000 = 5008 characters, a megabyte with no newline, a control
    // character, two links at once and no bytes. The literal is split after \x01 because the b
    // would otherwise be read as another hex digit.
    const std::string cases[] = {
        "https://example.test/\n",
        "velmora:" + std::string(5000, 'x') + "\n",
        "velmora:" + std::string(1 << 20, 'y'),
        "velmora://a\x01" "b\n",
        "velmora://one\nvelmora://two\n",
        "",
    };
    // '0' is an explicit refusal; SendRaw gives a zero byte if the connection ends without an
    // answer.
    for (const std::string& bytes : cases)
        EXPECT_EQ(SendRaw(bytes), '0') << bytes.substr(0, 30);
    EXPECT_TRUE(heard.empty());
    // Still serving.
    EXPECT_TRUE(HandOver("velmora://after", data));
    EXPECT_EQ(heard, std::vector<std::string>{"velmora://after"});
}

TEST_F(IncomingLinks, ALeftOverSocketIsReplacedAndAnotherUserRefused)
{
    // A socket file nobody listens on, left by a game that ended without cleaning up.
    const std::string path = *IncomingLinkSocketPath(data);
    const int stale = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
    // bind creates the file and close does not remove it, so the name stays taken with nobody
    // listening.
    ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    close(stale);
    ASSERT_TRUE(Start());

    // Changing to another user needs root. The replacement of the old socket has been checked by
    // now.
    if (geteuid() != 0)
        GTEST_SKIP() << "another user needs root to play";
    // Even with the file opened up, the peer's user decides.
    chmod(path.c_str(), 0666);
    // Search permission on both folders lets the other user reach the socket, so file modes cannot
    // be what stops it.
    chmod(folder.c_str(), 0711);
    chmod(runtime.c_str(), 0711);
    const char reply = WhileServing(std::async(std::launch::async, [path] {
        const pid_t child = fork();
        if (child == 0)
        {
            // The group goes first: once the user is no longer root, setgid would be refused.
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(3);
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un to{};
            to.sun_family = AF_UNIX;
            std::snprintf(to.sun_path, sizeof(to.sun_path), "%s", path.c_str());
            if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 0)
                _exit(4);
            // A well-formed link of 12 bytes with its newline, so the sender's user is the only
            // reason left to refuse it.
            [[maybe_unused]] ssize_t sent = send(fd, "velmora://x\n", 12, MSG_NOSIGNAL);
            shutdown(fd, SHUT_WR);
            char answer = 0;
            // 1 means the link was taken, 0 that it was not. _exit leaves without running the
            // parent's exit handlers in the child. The codes 3, 4 and 9 keep a failed user change,
            // a failed connect and a killed child from passing as a refusal.
            _exit(recv(fd, &answer, 1, 0) == 1 && answer == '1' ? 1 : 0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return static_cast<char>(WIFEXITED(status) ? WEXITSTATUS(status) : 9);
    }));
    EXPECT_EQ(reply, 0);
    EXPECT_TRUE(heard.empty());
}
