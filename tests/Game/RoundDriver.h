#pragma once

#include "QNBaseGameEvent.h"
#include "QNEventQueue.h"
#include "QNRandom.h"
#include "QNRound.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fixtures {

// A round that keeps what it reports.
class RecordingRound : public _QNRound
{
public:
    using _QNRound::_QNRound;
    void ReportError(const char* text) override { errors.emplace_back(text); }
    // Sets the position as the rules would have left it (tests only).
    void Place(const _QNBoardPosition& position) { _position = position; }
    std::vector<std::string> errors;
};

// Stands in for the match: owns the generator, the queue and the round, and applies due events
// frame by frame the way the match does.
struct RoundDriver {
    explicit RoundDriver(int variant, uint32_t seed = 5489u, int mode = 1) : random(seed)
    {
        _QNBaseGameEvent::ResetSequenceCounter();
        round = std::make_unique<RecordingRound>(mode, variant, &random);
        round->SetEventQueue(&queue);
    }

    // Runs frames until no event is pending or ready; `afterEach` sees every applied event.
    void Pump(const std::function<void(_QNBaseGameEvent&)>& afterEach = {})
    {
        while (!queue.GetPending().empty() || !queue.GetReady().empty()) {
            clock += 1.0f / 60.0f;
            queue.PromoteDue(clock);
            const size_t n = queue.GetReady().size();
            for (size_t k = 0; k < n; ++k) {
                _QNBaseGameEvent* event = queue.PopReady();
                round->SetCurrentEvent(event);
                event->Apply(*round);
                round->SetCurrentEvent(nullptr);
                if (afterEach)
                    afterEach(*event);
            }
        }
    }

    // Queues an event made by the test and applies everything due.
    template <typename Event>
    Event& Push(Event* event)
    {
        queue.Push(event);
        Pump();
        return *event;
    }

    // Events of a kind in the history, oldest first.
    template <typename Event>
    std::vector<Event*> History(int kind) const
    {
        std::vector<Event*> found;
        for (const auto& event : queue.GetHistory())
            if (event->_kind == kind)
                found.push_back(static_cast<Event*>(event.get()));
        return found;
    }

    _QNRandom random;
    _QNEventQueue queue;
    std::unique_ptr<RecordingRound> round;
    float clock = 0.0f;
};

} // namespace fixtures
