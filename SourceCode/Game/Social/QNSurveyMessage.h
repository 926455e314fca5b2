#pragma once

#include "QNNewsMessage.h"

#include <string>
#include <vector>

// A survey of the news channel (kind 2): its answers and the player's vote.
class _QNSurveyMessage : public _QNNewsMessage
{
public:
    _QNSurveyMessage();

    // From the news reply; shown by the bulletin board.
    int32_t GetDuration() const { return _duration; }
    void SetDuration(int32_t duration) { _duration = duration; }
    bool IsVoted() const { return _voted; }
    void SetVoted(bool voted) { _voted = voted; }
    // The chosen answer's index; -1 when none.
    int32_t GetAnswer() const { return _answer; }
    void SetAnswer(int32_t answer) { _answer = answer; }
    std::vector<std::string>& GetAnswers() { return _answers; }
    const std::vector<std::string>& GetAnswers() const { return _answers; }

    // Then Int duration, Bool voted, Int chosen answer, Int answer count and the answers.
    void Write(_QNPacket& record) const override;
    void Read(_QNPacket& record, int version) override;

private:
    int32_t _duration = 0;
    bool _voted = false;
    int32_t _answer = -1;
    std::vector<std::string> _answers;
};
