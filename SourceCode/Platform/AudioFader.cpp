/*
 * Steps all queued fades on one thread, which sleeps while the queue is empty. Each round copies
 * the queue, steps the copy without the queue's lock, then removes what has finished or was
 * cancelled.
 */
#include "AudioFader.h"

#include "AudioFadeOperation.h"

#include <algorithm>
#include <chrono>

namespace {
constexpr auto kStep = std::chrono::milliseconds(10);
}

// The thread is the last member declared, so the lock, the queue and the flag exist before Run
// uses them.
AudioFader::AudioFader() : _thread([this] { Run(); }) {}

AudioFader::~AudioFader()
{
    {
        std::lock_guard<std::mutex> guard(_lock);
        _quit = true;
        for (auto& operation : _operations)
            operation->Cancel();
        _operations.clear();
    }
    _wake.notify_all();
    _thread.join();
}

void AudioFader::Add(std::shared_ptr<AudioFadeOperation> operation)
{
    {
        std::lock_guard<std::mutex> guard(_lock);
        if (_quit)
            return;
        _operations.push_back(std::move(operation));
    }
    _wake.notify_all();
}

void AudioFader::CancelAll()
{
    std::lock_guard<std::mutex> guard(_lock);
    for (auto& operation : _operations)
        operation->Cancel();
    _operations.clear();
}

bool AudioFader::IsIdle()
{
    std::lock_guard<std::mutex> guard(_lock);
    return _operations.empty();
}

void AudioFader::Run()
{
    std::vector<std::shared_ptr<AudioFadeOperation>> running;
    std::vector<AudioFadeOperation*> finished;
    for (;;) {
        {
            std::unique_lock<std::mutex> guard(_lock);
            _wake.wait(guard, [this] { return _quit || !_operations.empty(); });
            if (_quit)
                return;
            // Step takes a sound's lock, and a sound calls Add while holding that same lock;
            // stepping under _lock could therefore deadlock.
            running = _operations;
        }
        auto now = std::chrono::steady_clock::now();
        finished.clear();
        for (auto& operation : running)
            if (operation->Step(now))
                finished.push_back(operation.get());
        {
            std::lock_guard<std::mutex> guard(_lock);
            // Fades added during the round stay queued. The raw pointers in finished are valid
            // because running still owns the operations.
            std::erase_if(_operations, [&](const std::shared_ptr<AudioFadeOperation>& operation) {
                return operation->IsCancelled() ||
                       std::find(finished.begin(), finished.end(), operation.get()) != finished.end();
            });
        }
        // Dropped before the sleep, so finished fades and their players are not kept alive through
        // it.
        running.clear();
        std::this_thread::sleep_until(now + kStep);
    }
}
