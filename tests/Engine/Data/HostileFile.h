#pragma once

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// What a hostile user or a broken disk may leave where the game expects one of its files.
enum class Hostile {
    kHuge,       // 64 GiB of holes: costs no disk, but a reader that believes the size allocates it
    kFifo,       // an open for reading waits for a writer
    kLinkToZero, // reads never end
    kFolder,
};

inline const char* HostileName(Hostile kind)
{
    switch (kind) {
    case Hostile::kHuge: return "64 GiB file";
    case Hostile::kFifo: return "FIFO";
    case Hostile::kLinkToZero: return "link to the zero device";
    case Hostile::kFolder: return "folder";
    }
    return "?";
}

constexpr Hostile kEveryHostile[] = {Hostile::kHuge, Hostile::kFifo, Hostile::kLinkToZero, Hostile::kFolder};

// Puts that kind of thing at `path` (its folder must exist); false when it could not be made.
inline bool MakeHostile(const std::string& path, Hostile kind)
{
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
    switch (kind) {
    case Hostile::kHuge: {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const bool made = fd >= 0 && ::ftruncate(fd, off_t(64) << 30) == 0;
        if (fd >= 0)
            ::close(fd);
        return made;
    }
    case Hostile::kFifo:
        return ::mkfifo(path.c_str(), 0600) == 0;
    case Hostile::kLinkToZero:
        return ::symlink("/dev/zero", path.c_str()) == 0;
    case Hostile::kFolder:
        return ::mkdir(path.c_str(), 0700) == 0;
    }
    return false;
}

// Runs `work` on a thread of its own; false when it has not ended within the limit (the thread is
// then left behind, stuck, and the test fails instead of hanging).
inline bool EndsWithin(std::chrono::seconds limit, std::function<void()> work)
{
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ended = done->get_future();
    std::thread([done, work = std::move(work)] {
        work();
        done->set_value();
    }).detach();
    return ended.wait_for(limit) == std::future_status::ready;
}
