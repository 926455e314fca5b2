#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

// One way of letting the player pick a picture file on the desktop. Choose runs on the picker's
// worker thread and blocks until the player answers; Abandon, from any thread, makes a running
// Choose return kCancelled soon.
class FileChooser
{
public:
    enum Result
    {
        kChosen,       // `path` holds the file
        kCancelled,    // the player closed the chooser, or it was abandoned
        kUnavailable,  // this way does not exist here; the next one is tried
    };

    virtual ~FileChooser() = default;
    virtual const char* Name() const = 0;
    virtual Result Choose(const std::string& title, std::string& path) = 0;
    virtual void Abandon() = 0;
};

// The XDG desktop portal's FileChooser.OpenFile over the session bus (a private connection and a
// main context of the worker's own).
class PortalFileChooser : public FileChooser
{
public:
    PortalFileChooser();
    ~PortalFileChooser() override;
    const char* Name() const override { return "desktop portal"; }
    Result Choose(const std::string& title, std::string& path) override;
    void Abandon() override;

private:
    struct State;
    std::unique_ptr<State> _state;
};

// "zenity --file-selection", started by argument vector (no shell); its standard output is the path.
class ZenityFileChooser : public FileChooser
{
public:
    const char* Name() const override { return "zenity"; }
    Result Choose(const std::string& title, std::string& path) override;
    void Abandon() override;

private:
    std::mutex _mutex;
    pid_t _child = -1;
    bool _abandoned = false;
};

// The portal, else zenity.
std::vector<std::unique_ptr<FileChooser>> MakeDesktopFileChoosers();
