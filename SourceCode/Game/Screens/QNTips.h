#pragma once

#include "QNGUIComponent.h"

#include <vector>

class _QNGUITextBox;

// The game tips shown while the packs download: "Tip0" first, then tips 1 to 17 in a random order
// without repeats, one every 20 s once started.
class _QNTips : public _QNGUIComponent
{
public:
    static constexpr int kTipCount = 17;
    static constexpr float kPeriod = 20.0f;
    static constexpr float kFade = 0.15f;

    // The draw of a position in the pool of that size; the C library's generator by default.
    using Draw = int (*)(int poolSize);
    static void SetDraw(Draw draw);

    _QNTips();
    ~_QNTips() override;

    void Start();
    void Update(float seconds) override;

    _QNGUITextBox* GetText() const { return _text; }
    const std::vector<int>& GetPool() const { return _pool; }

private:
    void FillPool();
    void OnFadedOut(void* animation);
    void ShowNextTip();

    _QNGUITextBox* _text;
    std::vector<int> _pool;
    float _countdown = 0.0f;
};
