#pragma once

#include "QNGUIComponent.h"

class _QNGUITextBox;

// The score block of the finish notification: the own score, the match length under its caption,
// and the opponent's score.
class _QNMatchCounter : public _QNGUIComponent
{
public:
    // A match of this length has no end: it shows "∞".
    static constexpr int kEndless = 255;

    _QNMatchCounter();
    ~_QNMatchCounter() override = default;

    // The current match's scores.
    void Refresh();

    _QNGUITextBox* GetOwnScore() const { return _ownScore; }
    _QNGUITextBox* GetCaption() const { return _caption; }
    _QNGUITextBox* GetLength() const { return _length; }
    _QNGUITextBox* GetOpponentScore() const { return _opponentScore; }

private:
    _QNGUITextBox* _ownScore = nullptr;
    _QNGUITextBox* _caption = nullptr;
    _QNGUITextBox* _length = nullptr;
    _QNGUITextBox* _opponentScore = nullptr;
};
