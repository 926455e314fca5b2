// OAuth 1.0a signing of the microblog sign-in: known vectors, the three headers' orders and the
// nonce's alphabet.

#include "DataUtils.h"
#include "OAuth1.h"
#include "SocialFixture.h"
#include "TwitterController.h"

#include <set>

namespace {

// Checks the signing against fixed values: with the nonce and time held constant, a signature can
// be compared exactly. The header builders of the controller are compared with OAuthSignature
// called directly on the expected parameter set, which shows what is signed, what is only sent and
// which secrets form the key. Names takes a header apart where only the order of its pairs
// matters. The nonce generator is tested apart, by drawing many.
const char* kNonce = "abcdefghijklmnopqrstuvwxyz012345";
constexpr int64_t kTime = 1700000000;

// The names of a header's pairs, in order.
std::vector<std::string> Names(const std::string& header)
{
    std::vector<std::string> names;
    // Skips the scheme word "OAuth" and its space.
    size_t at = header.find(' ') + 1;
    while (at < header.size())
    {
        const size_t equals = header.find('=', at);
        names.push_back(header.substr(at, equals - at));
        // The inner find gives the opening quote and the outer one the closing quote; values must
        // hold no bare quote themselves.
        const size_t close = header.find('"', header.find('"', equals) + 1);
        // Steps over the quote and the comma. In OAuth a="1",b="2" the first value closes at 10,
        // so b is read from 12; the second closes at 16, and 18 is past the end.
        at = close + 2;
    }
    return names;
}

}  // namespace

TEST_F(SocialTest, RequestTokenSignatureAndHeaderMatchTheKnownVector)
{
    const std::string url = "https://api.example.test/oauth/request_token";
    // The parameters are not in alphabetical order, because OAuth 1.0a sorts them before signing.
    // The token secret is empty, as no token exists yet at this step.
    EXPECT_EQ(OAuthSignature("POST", url,
                             {{"oauth_version", "1.0"},
                              {"oauth_callback", "velmora://"},
                              {"oauth_consumer_key", "CK123"},
                              {"oauth_timestamp", "1700000000"},
                              {"oauth_nonce", kNonce},
                              {"oauth_signature_method", "HMAC-SHA1"}},
                             "CS456", ""),
              "vyWLNncDWnAnf+wZr5lEOZKEQHY=");
    // The header carries the same signature percent-encoded: its "+" becomes %2B and its "="
    // becomes %3D. The callback, signed from its plain form above, is encoded likewise.
    EXPECT_EQ(TwitterController::RequestTokenHeader(url, kNonce, kTime),
              "OAuth oauth_nonce=\"abcdefghijklmnopqrstuvwxyz012345\",oauth_callback=\"velmora%3A%2F%2F\","
              "oauth_signature_method=\"HMAC-SHA1\",oauth_timestamp=\"1700000000\",oauth_consumer_key=\"CK123\","
              "oauth_signature=\"vyWLNncDWnAnf%2BwZr5lEOZKEQHY%3D\",oauth_version=\"1.0\"");
}

TEST_F(SocialTest, AccessTokenAndCredentialHeadersKeepTheirOrdersAndSigningKeys)
{
    const std::string access = "https://api.example.test/oauth/access_token";
    // The verifier has a space so that its encoding shows in the header.
    const std::string header = TwitterController::AccessTokenHeader(access, kNonce, kTime, "RT", "V 1");
    EXPECT_EQ(Names(header), (std::vector<std::string>{"oauth_nonce", "oauth_signature_method", "oauth_timestamp",
                                                       "oauth_consumer_key", "oauth_signature", "oauth_token",
                                                       "oauth_verifier", "oauth_version"}));
    // The verifier is sent (a space as "+") but not signed, and no token secret is in the key.
    EXPECT_NE(header.find("oauth_verifier=\"V+1\""), std::string::npos) << header;
    // The expected signature is built without oauth_verifier; if the header's signature covered
    // it, the search below would find nothing.
    const std::string unsignedVerifier = OAuthSignature("POST", access,
                                                        {{"oauth_consumer_key", "CK123"},
                                                         {"oauth_nonce", kNonce},
                                                         {"oauth_signature_method", "HMAC-SHA1"},
                                                         {"oauth_timestamp", "1700000000"},
                                                         {"oauth_token", "RT"},
                                                         {"oauth_version", "1.0"}},
                                                        "CS456", "");
    EXPECT_NE(header.find("oauth_signature=\"" + UrlEncode(unsignedVerifier) + "\""), std::string::npos) << header;

    const std::string verify = "https://api.example.test/1.1/account/verify_credentials.json";
    // Unlike the access token request, this one is a GET made with the token's own secret, ATS.
    const std::string check = TwitterController::CredentialsHeader(verify, kNonce, kTime, "AT", "ATS");
    EXPECT_EQ(Names(check), (std::vector<std::string>{"oauth_consumer_key", "oauth_nonce", "oauth_signature",
                                                      "oauth_signature_method", "oauth_timestamp", "oauth_token",
                                                      "oauth_version"}));
    // Holds what the header sends, apart from the signature itself.
    const OAuthParameters signedSet = {{"oauth_consumer_key", "CK123"},     {"oauth_nonce", kNonce},
                                       {"oauth_signature_method", "HMAC-SHA1"}, {"oauth_timestamp", "1700000000"},
                                       {"oauth_token", "AT"},               {"oauth_version", "1.0"}};
    // The credential check alone has the token secret in its key.
    EXPECT_NE(check.find(UrlEncode(OAuthSignature("GET", verify, signedSet, "CS456", "ATS"))), std::string::npos);
    // The same set signed without the token secret must not appear, so a header that left the
    // secret out would fail here.
    EXPECT_EQ(check.find(UrlEncode(OAuthSignature("GET", verify, signedSet, "CS456", ""))), std::string::npos);
}

// 2000 nonces of 32 characters give 64000 draws, so with an even choice a missing character is
// practically ruled out.
TEST(OAuthNonce, ThirtyTwoCharactersCoveringAllSixtyTwo)
{
    std::set<char> seen;
    std::set<std::string> nonces;
    for (int i = 0; i < 2000; ++i)
    {
        const std::string nonce = OAuthNonce();
        ASSERT_EQ(nonce.size(), 32u);
        for (char c : nonce)
        {
            // The cast is needed because isalnum is undefined for negative char values.
            ASSERT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << nonce;
            seen.insert(c);
        }
        nonces.insert(nonce);
    }
    // 26 + 26 + 10 letters and digits: as each character seen is one of these, 62 means all of
    // them occur.
    EXPECT_EQ(seen.size(), 62u);
    // A set drops duplicates, so the full count means that no nonce came twice.
    EXPECT_EQ(nonces.size(), 2000u);
}
