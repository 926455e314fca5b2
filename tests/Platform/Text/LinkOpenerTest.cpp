/*
 * Checks which links and mail addresses are handed to the system opener and which are refused. The
 * fixture swaps the launcher for one that records the argument vector and reports success, so no
 * browser or mail program starts. The address check is tested apart, as a plain function without
 * the fixture.
 */
#include "LinkOpener.h"
#include "QNLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Links : ::testing::Test
{
    std::vector<std::vector<std::string>> launched;
    void SetUp() override
    {
        SetLinkLauncher([this](const std::vector<std::string>& argv) {
            launched.push_back(argv);
            return true;
        });
    }
    // The recorder captures this fixture, so it must not stay installed after the test.
    void TearDown() override { SetLinkLauncher({}); }
};

TEST_F(Links, OnlyWebLinksAndPlainAddressesAreOpenedThroughAnArgumentVector)
{
    OpenUrl("https://velmora.example/help?q=a b");  // a blank: refused
    OpenUrl("https://velmora.example/help");
    OpenInAppBrowser("HTTP://velmora.example");
    OpenMail("player@velmora.example");
    OpenUrl("mailto:support@velmora.example");
    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "velmora://x", "www.example.com",
                                "ftp://x.org", "https://", "-x", ""})
        OpenUrl(refused);
    // An "@" alone does not make an address: this text has a scheme and is refused.
    OpenMail("https://x.org/@user");
    OpenMail("not an address");
    OpenUrl(nullptr);
    OpenMail(nullptr);
    OpenInAppBrowser(nullptr);
    // The order is that of the accepted calls. The upper-case scheme passes unchanged, and a bare
    // address gains "mailto:" while a full mailto link does not gain a second one.
    std::vector<std::vector<std::string>> expected = {{"xdg-open", "https://velmora.example/help"},
                                                      {"xdg-open", "HTTP://velmora.example"},
                                                      {"xdg-open", "mailto:player@velmora.example"},
                                                      {"xdg-open", "mailto:support@velmora.example"}};
    EXPECT_EQ(launched, expected);
    EXPECT_NE(_QNLog::Instance().Dump().find("Refused"), std::string::npos);
}

TEST(MailAddress, IsSchemeLessAndAddressShaped)
{
    struct Case
    {
        const char* text;
        bool address;
    } cases[] = {
        {"a@b.co", true},         {"first.last+tag@mail.example.org", true},
        {"https://x/@user", false}, {"mailto:a@b.co", false},
        {"a@b", false},           {"@b.co", false},
        {"a@@b.co", false},       {"a b@c.de", false},
        {"a@b.co.", false},       {nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsMailAddress(c.text), c.address) << (c.text ? c.text : "(null)");
}

}  // namespace
