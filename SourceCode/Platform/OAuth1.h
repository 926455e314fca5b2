#pragma once
// OAuth 1.0a request signing (HMAC-SHA1) as the microblog sign-in speaks it: values are encoded
// form-style (a space becomes "+"), the parameter string is sorted by name, and the header lists
// the pairs in the order the caller gives.

#include <string>
#include <utility>
#include <vector>

using OAuthParameters = std::vector<std::pair<std::string, std::string>>;

// 32 characters drawn uniformly from the 62 letters and digits, from OpenSSL's random source.
// Empty only when that source fails (logged by the caller's request failing).
std::string OAuthNonce();

// Base64 of the HMAC-SHA1 of "METHOD&enc(url)&enc(sorted parameter string)" under
// "enc(consumerSecret)&" followed by enc(tokenSecret) when one is given.
std::string OAuthSignature(const std::string& method, const std::string& url, const OAuthParameters& parameters,
                           const std::string& consumerSecret, const std::string& tokenSecret);

// "OAuth " and name="enc(value)" joined by ",", in the given order.
std::string OAuthHeader(const OAuthParameters& inOrder);
