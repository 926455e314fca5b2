#pragma once
// A stream whose reads rarely end on a frame boundary: back-to-back frames of one size and type,
// written in pieces of random sizes (a piece may end anywhere, inside a frame or its header).
// After each piece, and while the socket is full, the reader under test takes a turn (told the
// bytes written so far).

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

// False when the connection broke before every frame went out.
inline bool WriteUnaligned(int fd, int32_t type, int32_t frameBytes, int frames,
                           const std::function<void(uint64_t sent)>& turn)
{
    // Two frames in a row, so that a piece may run across the end of one into the next.
    std::vector<uint8_t> two(size_t(frameBytes) * 2, 0xAB);
    for (size_t start : {size_t(0), size_t(frameBytes)})
        for (int i = 0; i < 4; ++i)
        {
            two[start + size_t(i)] = uint8_t(uint32_t(type) >> (8 * i));
            two[start + 4 + size_t(i)] = uint8_t(uint32_t(frameBytes) >> (8 * i));
        }
    std::mt19937 random(7);
    const uint64_t total = uint64_t(frameBytes) * uint64_t(frames);
    uint64_t sent = 0;
    while (sent < total)
    {
        const size_t at = size_t(sent % uint64_t(frameBytes));
        const size_t piece = size_t(std::min<uint64_t>({1 + random() % 90000, total - sent, uint64_t(frameBytes)}));
        const ssize_t n = send(fd, two.data() + at, piece, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0)
            sent += uint64_t(n);
        else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return false;
        turn(sent);
    }
    return true;
}
