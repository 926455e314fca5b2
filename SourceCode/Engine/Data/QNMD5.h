#pragma once

#include <cstddef>
#include <cstdint>

typedef struct evp_md_ctx_st EVP_MD_CTX;

// An MD5 digest (RFC 1321) in three steps, computed by libcrypto.
class _QNMD5
{
public:
    static constexpr size_t kDigestSize = 16;

    _QNMD5();
    _QNMD5(const _QNMD5&) = delete;
    _QNMD5& operator=(const _QNMD5&) = delete;
    ~_QNMD5();

    // Starts over.
    void Start();
    void Add(const void* bytes, size_t length);
    void Finish(uint8_t digest[kDigestSize]);

    // 32 lower-case hexadecimal digits and a terminating zero into `text`.
    static void ToHex(const uint8_t digest[kDigestSize], char text[2 * kDigestSize + 1]);

private:
    EVP_MD_CTX* _context;
};
