#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class AudioFadeOperation;

// The fade queue of the audio back end: one thread that steps every running fade every few
// milliseconds, so any number of fades run side by side.
class AudioFader
{
public:
    AudioFader();
    ~AudioFader();  // cancels every fade and waits for the thread

    void Add(std::shared_ptr<AudioFadeOperation> operation);
    void CancelAll();
    bool IsIdle();

private:
    void Run();

    std::mutex _lock;
    std::condition_variable _wake;
    std::vector<std::shared_ptr<AudioFadeOperation>> _operations;
    bool _quit = false;
    std::thread _thread;
};
