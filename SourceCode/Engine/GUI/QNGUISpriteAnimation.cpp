#include "QNGUISpriteAnimation.h"

#include "QNCheckedFormat.h"

void _QNGUISpriteAnimation::SetFrames(const char* nameFormat, int frameCount, bool loop, float frameTime)
{
    _gridMode = false;
    _frame = 0;
    _elapsed = 0.0f;
    _frameCount = frameCount;
    if (nameFormat && *nameFormat)
        _nameFormat = nameFormat;
    _loop = loop;
    _frameTime = frameTime;
    ShowFrame();
}

void _QNGUISpriteAnimation::Rewind()
{
    _elapsed = 0.0f;
    _frame = 0;
    ShowFrame();
}

void _QNGUISpriteAnimation::ShowFrame()
{
    if (_frame >= _frameCount)
        return;
    if (_gridMode)
    {
        if (_columns <= 0 || _rows <= 0)
            return;
        const int column = _frame % _columns, row = _frame / _columns;
        const float columns = static_cast<float>(_columns), rows = static_cast<float>(_rows);
        SetTextureCoords(column / columns, row / rows, (column + 1) / columns, (row + 1) / rows);
        return;
    }
    if (_nameFormat.empty())
        return;
    // A format that does not take exactly an integer shows nothing rather than reading garbage.
    std::optional<std::string> name = _QNCheckedFormat::Fill(_nameFormat.c_str(), {_frame});
    if (!name)
        return;
    if (name->size() > kMaxNameLength)
        name->resize(kMaxNameLength);
    SetImage(name->c_str(), 0);
}

void _QNGUISpriteAnimation::Update(float seconds)
{
    _elapsed += seconds;
    // A frame time of 0 or less (before SetFrames) would never leave the loop: it advances nothing.
    if (_frameTime > 0.0f && _elapsed >= _frameTime)
    {
        const int before = _frame;
        // A long step skips frames rather than slowing the animation down.
        while (_elapsed >= _frameTime)
        {
            ++_frame;
            if (_frame >= _frameCount && _loop)
                _frame = 0;
            _elapsed -= _frameTime;
        }
        if (_frame != before)
            ShowFrame();
    }
    _QNGUIImage::Update(seconds);
}
