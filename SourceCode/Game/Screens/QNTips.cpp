/*
 * Shows rotating game tips in one text box. When the countdown runs out the text fades out, and
 * the fade's callback takes the next number from a pool and fades its tip in. A drawn number
 * leaves the pool, so none repeats until the pool is empty and refilled. Nothing rotates until
 * Start sets the countdown.
 */
#include "QNTips.h"

#include "QNCallback.h"
#include "QNGUIColorAnimation.h"
#include "QNGUITextBox.h"
#include "QNScreensCommon.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

int DrawFromLibrary(int poolSize)
{
    return std::rand() % poolSize;
}

_QNTips::Draw s_draw = &DrawFromLibrary;
bool s_seedLibrary = true;

void ShowTip(_QNGUITextBox* text, int number)
{
    char key[16];
    std::snprintf(key, sizeof key, "Tip%d", number);
    text->SetText(screens::Text(key));
}

}  // namespace

void _QNTips::SetDraw(Draw draw)
{
    s_draw = draw ? draw : &DrawFromLibrary;
    // With a replaced draw, FillPool leaves the C library's generator unseeded.
    s_seedLibrary = !draw;
}

_QNTips::_QNTips()
{
    _text = new _QNGUITextBox();
    _text->SetFont("1", screens::ByDevice(18, 23));
    _text->SetColor(252, 230, 163, 255);
    _text->SetHorizontalAlignment(1);
    _text->SetVerticalAlignment(1);
    _text->SetMultiline(true);
    AddSubview(_text);
    _text->FillParent();
    ShowTip(_text, 0);
    FillPool();
}

_QNTips::~_QNTips()
{
    _countdown = 0.0f;
}

void _QNTips::FillPool()
{
    if (s_seedLibrary)
        std::srand(static_cast<unsigned>(std::time(nullptr)));
    _pool.clear();
    for (int number = 1; number <= kTipCount; ++number)
        _pool.push_back(number);
}

void _QNTips::Start()
{
    _countdown = kPeriod;
}

void _QNTips::Update(float seconds)
{
    _QNGUIComponent::Update(seconds);
    if (_countdown <= 0.0f)
        return;
    _countdown -= seconds;
    if (_countdown > 0.0f)
        return;
    // Restarted before the fade, so the period runs from one fade-out to the next.
    _countdown = kPeriod;
    _text->FadeOut(new _QNDefaultCallback<_QNTips>(this, &_QNTips::OnFadedOut), false, kFade);
}

void _QNTips::OnFadedOut(void*)
{
    ShowNextTip();
}

void _QNTips::ShowNextTip()
{
    if (_pool.empty())
        FillPool();
    const int size = static_cast<int>(_pool.size());
    int position = s_draw(size);
    // A replaced draw may answer outside the pool; the first entry is then used.
    if (position < 0 || position >= size)
        position = 0;
    ShowTip(_text, _pool[position]);
    _pool.erase(_pool.begin() + position);
    _text->FadeIn(nullptr, false, kFade);
}
