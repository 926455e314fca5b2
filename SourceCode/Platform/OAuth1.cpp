/*
 * Builds the parts of a signed OAuth 1.0a request: a random nonce, the signature and the header
 * text. The functions share no state, so the caller carries the nonce and signature between them
 * as parameters. An OpenSSL failure in the nonce or the signature comes back as an empty string,
 * which the caller has to check for.
 */
#include "OAuth1.h"

#include "DataUtils.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>

std::string OAuthNonce()
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static constexpr unsigned kCount = sizeof(kAlphabet) - 1;
    // Bytes of 248 and above are dropped so that every character is equally likely (248 = 4 * 62).
    static constexpr unsigned kLimit = 256 - 256 % kCount;
    std::string nonce;
    unsigned char bytes[64];
    while (nonce.size() < 32)
    {
        if (RAND_bytes(bytes, sizeof(bytes)) != 1)
            return std::string();
        for (unsigned char byte : bytes)
            if (byte < kLimit && nonce.size() < 32)
                nonce.push_back(kAlphabet[byte % kCount]);
    }
    return nonce;
}

std::string OAuthSignature(const std::string& method, const std::string& url, const OAuthParameters& parameters,
                           const std::string& consumerSecret, const std::string& tokenSecret)
{
    OAuthParameters sorted = parameters;
    // Sorts a copy, leaving the caller's order intact for OAuthHeader; the stable sort keeps
    // parameters of equal name in the order given.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string joined;
    for (const auto& [name, value] : sorted)
    {
        if (!joined.empty())
            joined += '&';
        joined += name + "=" + UrlEncode(value);
    }
    // Values are encoded a second time here as part of the joined string, which also encodes its
    // "=" and "&", leaving two bare "&" as separators.
    const std::string base = method + "&" + UrlEncode(url) + "&" + UrlEncode(joined);
    const std::string key = UrlEncode(consumerSecret) + "&" + UrlEncode(tokenSecret);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(base.data()),
              base.size(), digest, &length))
        return std::string();
    return Base64Encoding(digest, length, 0);
}

std::string OAuthHeader(const OAuthParameters& inOrder)
{
    std::string header = "OAuth ";
    for (size_t i = 0; i < inOrder.size(); ++i)
    {
        if (i)
            header += ',';
        header += inOrder[i].first + "=\"" + UrlEncode(inOrder[i].second) + "\"";
    }
    return header;
}
