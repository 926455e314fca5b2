#pragma once

#include <csignal>
#include <sys/resource.h>

// While it lives, files this process writes may not grow past `bytes`: a write beyond fails with
// EFBIG instead of raising SIGXFSZ, so a save that cannot be written whole fails as on a full disk.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        _set = getrlimit(RLIMIT_FSIZE, &_saved) == 0;
        _previous = std::signal(SIGXFSZ, SIG_IGN);
        if (_set) {
            rlimit small = _saved;
            small.rlim_cur = bytes;
            _set = setrlimit(RLIMIT_FSIZE, &small) == 0;
        }
    }

    ~FileSizeLimit()
    {
        if (_set)
            setrlimit(RLIMIT_FSIZE, &_saved);
        std::signal(SIGXFSZ, _previous);
    }

    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // False when the limit could not be set: the test cannot show what it means to.
    bool IsSet() const { return _set; }

private:
    rlimit _saved{};
    bool _set = false;
    void (*_previous)(int) = SIG_DFL;
};
