#pragma once

#include "QNGUIComponent.h"

#include <cstdint>

// One entry's view in a table: a row, or a section's header (row -1). The table owns its cells
// and hands them out again for other entries once they scrolled away.
class _QNGUITableCell : public _QNGUIComponent
{
public:
    bool OnTouchDown(_QNInputManager::Touch* touch) override;
    bool OnTouchUpInside(_QNInputManager::Touch* touch) override;
    bool OnTouchUpOutside(_QNInputManager::Touch* touch) override;
    bool OnTouchMovedInside(_QNInputManager::Touch* touch) override;
    bool OnTouchMovedOutside(_QNInputManager::Touch* touch) override;

    void SetReuseId(std::int32_t id) { _reuseId = id; }
    void SetSection(std::int32_t section) { _section = section; }
    void SetRow(std::int32_t row) { _row = row; }
    void SetIndex(std::int32_t index) { _index = index; }
    // Placed at (x, y) with no scroll shift.
    void SetBasePosition(float x, float y);
    // Moved by scrolling.
    void MoveBy(float dx, float dy);

    std::int32_t GetReuseId() const { return _reuseId; }
    std::int32_t GetSection() const { return _section; }
    std::int32_t GetRow() const { return _row; }
    std::int32_t GetIndex() const { return _index; }
    bool IsHeader() const { return _header; }
    float GetShiftX() const { return _shift[0]; }
    float GetShiftY() const { return _shift[1]; }

    // Set by the owner: while not 0 a press darkens the cell.
    std::int32_t _highlight = 0;
    bool _header = false;
    // A header's section in content coordinates, recorded by the table.
    float _sectionTop = 0.0f;
    float _sectionBottom = 0.0f;

private:
    void Unpress();

    std::int32_t _reuseId = 0;
    std::int32_t _section = 0;
    std::int32_t _row = 0;
    std::int32_t _index = 0;
    float _shift[2] = {0.0f, 0.0f};
};
