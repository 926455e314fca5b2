/*
 * Wraps libcrypto's MD5 context: the constructor allocates and starts it, Add feeds it any number
 * of times, and Finish closes the digest. Call Start before reusing the object after Finish.
 */
#include "QNMD5.h"

#include "QNAssert.h"

#include <new>
#include <openssl/evp.h>

_QNMD5::_QNMD5()
    : _context(EVP_MD_CTX_new())
{
    if (_context == nullptr)
        throw std::bad_alloc();
    Start();
}

_QNMD5::~_QNMD5()
{
    EVP_MD_CTX_free(_context);
}

void _QNMD5::Start()
{
    const int started = EVP_DigestInit_ex(_context, EVP_md5(), nullptr);
    QN_ASSERT(started == 1);
}

void _QNMD5::Add(const void* bytes, size_t length)
{
    if (length > 0)
        EVP_DigestUpdate(_context, bytes, length);
}

void _QNMD5::Finish(uint8_t digest[kDigestSize])
{
    unsigned int size = 0;
    EVP_DigestFinal_ex(_context, digest, &size);
    QN_ASSERT(size == kDigestSize);
}

void _QNMD5::ToHex(const uint8_t digest[kDigestSize], char text[2 * kDigestSize + 1])
{
    static const char kHex[] = "0123456789abcdef";
    for (size_t i = 0; i < kDigestSize; ++i) {
        // High half first: the byte 0x3a gives '3', then 'a'.
        text[2 * i] = kHex[digest[i] >> 4];
        text[2 * i + 1] = kHex[digest[i] & 15];
    }
    text[2 * kDigestSize] = '\0';
}
