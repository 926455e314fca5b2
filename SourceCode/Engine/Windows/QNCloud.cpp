/*
 * Builds a speech bubble from a nine-part frame, sized to one content component and placed by its
 * arrow. The constructor copies the metrics of the chosen frame and device class out of a table;
 * SetContent and FitToContent turn them into a size. PointAt reads that size and the arrow flags,
 * so content and arrow must be set before it.
 */
#include "QNCloud.h"

#include "DeviceClass.h"

#include <algorithm>
#include <cmath>

namespace {

struct FrameKind
{
    const char* image;
    float part[2];        // tablet, phone
    float offset[2][2];   // tablet (x, y), phone (x, y)
    float minimum[2];
    float extra[2][2];    // tablet (w, h), phone (w, h)
};

// Indexed by _QNCloud::Kind, so the rows must keep the order of that enum.
const FrameKind kFrames[] = {
    {"frame_plane_cloud.png", {29, 15}, {{1, 15}, {1, 7}}, {58, 30}, {{48, 48}, {28, 24}}},
    {"frame_grit_cloud.png", {33, 17}, {{4, 18}, {2, 9}}, {66, 34}, {{48, 48}, {28, 24}}},
    {"frame_anim_cloud.png", {33, 17}, {{4, 18}, {2, 9}}, {66, 34}, {{48, 48}, {28, 24}}},
};

}  // namespace

_QNCloud::_QNCloud(int frameKind) : _frameKind(std::clamp(frameKind, 0, 2))
{
    const FrameKind& frame = kFrames[_frameKind];
    const int device = (DeviceClassFlags & kDeviceClassTablet) ? 0 : 1;
    _arrowOffset[0] = frame.offset[device][0];
    _arrowOffset[1] = frame.offset[device][1];
    _minimum = frame.minimum[device];
    _extra[0] = frame.extra[device][0];
    _extra[1] = frame.extra[device][1];

    _QNStretchedImageDescription description;
    description.kind = _QNStretchedImageDescription::kNinePiece;
    description.SetImage(frame.image);
    const float part = frame.part[device];
    description.leftWidth = description.middleWidth = description.rightWidth = part;
    description.topHeight = description.middleHeight = description.bottomHeight = part;
    Apply(description);
    _enabled = true;
}

void _QNCloud::SetContent(_QNGUIComponent* content)
{
    // Setting the same content again does not refit; after that content changes size, FitToContent
    // has to be called directly.
    if (content == _content)
        return;
    if (_content)
    {
        _content->RemoveFromParent();
        delete _content;
    }
    _content = content;
    if (content)
        AddSubview(content);
    FitToContent();
}

void _QNCloud::SetPadding(float left, float top, float right, float bottom)
{
    // Only stored: the new padding counts from the next FitToContent.
    _padding[0] = left;
    _padding[1] = top;
    _padding[2] = right;
    _padding[3] = bottom;
}

void _QNCloud::FitToContent()
{
    if (!_content)
        return;
    const float w = _content->GetWidth(), h = _content->GetHeight();
    const float paddedW = w + _padding[0] + _padding[2];
    const float paddedH = h + _padding[1] + _padding[3];
    // Plane frame on a tablet, content 100 x 40, no padding: max(58, 148) by max(58, 88), so 148 x
    // 88 with the content at (24, 24).
    SetSize(std::max(_minimum, paddedW + _extra[0]), std::max(_minimum, paddedH + _extra[1]));
    // Padding grows the bubble without moving the content off its centre.
    _content->SetPosition(std::trunc((GetWidth() - w) / 2.0f), std::trunc((GetHeight() - h) / 2.0f));
}

void _QNCloud::SetArrow(int flags)
{
    _arrowFlags = flags;
    // Starts from the present flips, so an axis without a flag keeps its side; of two opposite
    // flags, right and bottom win.
    bool mirrorAcross = IsFlippedHorizontally(), mirrorDown = IsFlippedVertically();
    if (flags & kArrowLeft)
        mirrorAcross = true;
    if (flags & kArrowRight)
        mirrorAcross = false;
    if (flags & kArrowTop)
        mirrorDown = true;
    if (flags & kArrowBottom)
        mirrorDown = false;
    SetFlips(mirrorAcross, mirrorDown);
}

void _QNCloud::PointAt(float x, float y)
{
    const int layout = GetLayoutFlags();
    const float w = GetWidth(), h = GetHeight();
    const float ox = _arrowOffset[0], oy = _arrowOffset[1];
    // A bottom- or right-anchored cloud measures its position from the other edge.
    const bool fromBottom = layout & kLayoutBottom, fromRight = layout & kLayoutRight;
    // A 148 x 88 tablet plane cloud, arrow right and bottom, anchored top left, pointed at (500,
    // 300): y = 300 - (88 - 15) = 227, x = 500 - (148 - 1) = 353.
    if (_arrowFlags & kArrowTop)
        y -= fromBottom ? h - oy : oy;
    if (_arrowFlags & kArrowBottom)
        y -= fromBottom ? oy : h - oy;
    if (_arrowFlags & kArrowLeft)
        x -= fromRight ? w - ox : ox;
    if (_arrowFlags & kArrowRight)
        x -= fromRight ? ox : w - ox;
    SetPosition(x, y);
}
