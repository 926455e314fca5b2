#pragma once

#include "QNGUIImage.h"

#include <cstdint>
#include <string>

// An image that flips through frames at a fixed rate: the cells of a sprite sheet cut into a grid
// (grid mode), or images named by a printf-style format with one integer conversion for the frame
// number. Without loop it stays on its last frame.
class _QNGUISpriteAnimation : public _QNGUIImage
{
public:
    // Name mode from frame 0; an empty format keeps the previous one.
    void SetFrames(const char* nameFormat, int frameCount, bool loop, float frameTime);
    // Back to frame 0, shown at once.
    void Rewind();
    // Shows the current frame; nothing past the last one.
    void ShowFrame();

    void Update(float seconds) override;

    int GetFrame() const { return _frame; }
    const std::string& GetNameFormat() const { return _nameFormat; }

    // Set directly by creators: a sprite sheet sets the grid and switches grid mode on. The frame
    // time must be positive for anything to move.
    std::int32_t _columns = 0;
    std::int32_t _rows = 0;
    float _frameTime = 0.0f;
    bool _gridMode = false;
    bool _loop = false;

private:
    static constexpr std::size_t kMaxNameLength = 127;

    std::int32_t _frameCount = 0;
    std::int32_t _frame = 0;
    float _elapsed = 0.0f;
    std::string _nameFormat;
};
