/*
 * Builds a resizable image from three or nine pieces of one picture, so that the ends and corners
 * keep their size while the middles fill the rest. Apply creates the pieces hidden, sets flips,
 * hue and colour, then calls Place for each piece that the open side leaves in view. Place stores
 * every piece's texture rectangle unflipped, and SetFlips can therefore recompute the coordinates
 * later without a new layout.
 */
#include "QNGUIStretchedImage.h"

#include "QNGUIImage.h"

_QNGUIImage* _QNGUIStretchedImage::GetPiece(int index) const
{
    // Null both for an index out of range and for a slot that has no piece.
    return index >= 0 && index < kMaxPieces ? _pieces[index] : nullptr;
}

void _QNGUIStretchedImage::SetPartsColor(float r, float g, float b, float a)
{
    for (_QNGUIImage* piece : _pieces)
        if (piece)
            piece->SetColor(r, g, b, a);
}

void _QNGUIStretchedImage::SetPartsHue(float hue)
{
    for (_QNGUIImage* piece : _pieces)
        if (piece)
        {
            piece->_hue = hue;
            // A new hue needs the piece's shader chosen again, which a plain colour change does
            // not ask for.
            piece->_shaderPending = true;
        }
}

void _QNGUIStretchedImage::SetOpenSide(int openSide)
{
    _openSide = openSide;
}

// Mirrors about the whole texture, not within the piece. With an extent of 1, a left piece
// covering u 0 to 0.25 gets 1 to 0.75, so it shows the right end of the picture reversed. The
// index must name an existing piece.
void _QNGUIStretchedImage::SetPartTextureCoords(int index, float u0, float v0, float u1, float v1)
{
    if (_flippedVertically)
    {
        v0 = _textureExtent[1] - v0;
        v1 = _textureExtent[1] - v1;
    }
    if (_flippedHorizontally)
    {
        u0 = _textureExtent[0] - u0;
        u1 = _textureExtent[0] - u1;
    }
    _pieces[index]->SetTextureCoords(u0, v0, u1, v1);
}

void _QNGUIStretchedImage::SetFlips(bool horizontally, bool vertically)
{
    if (horizontally == _flippedHorizontally && vertically == _flippedVertically)
        return;
    // Both flags must be set before the refresh, which reads them for every piece.
    _flippedHorizontally = horizontally;
    _flippedVertically = vertically;
    RefreshTextureCoords();
}

void _QNGUIStretchedImage::RefreshTextureCoords()
{
    // Apply fills the slots from 0 without gaps, so the first null ends the list; a three-piece
    // image stops at index 3.
    for (int i = 0; i < kMaxPieces && _pieces[i]; ++i)
        SetPartTextureCoords(i, _pieceRects[i][0], _pieceRects[i][1], _pieceRects[i][2], _pieceRects[i][3]);
}

// Gives one piece its rectangle, anchors, margins and size, then shows it. A size of 0 is passed
// along an axis anchored on both sides, where the margins decide the length.
void _QNGUIStretchedImage::Place(int index, int flags, float l, float t, float r, float b, float w, float h,
                                 float tileW, float tileH, bool stretched, const float rect[4], bool tile)
{
    _QNGUIImage* piece = _pieces[index];
    for (int i = 0; i < 4; ++i)
        _pieceRects[index][i] = rect[i];
    SetPartTextureCoords(index, rect[0], rect[1], rect[2], rect[3]);
    piece->SetLayout(flags, l, t, r, b);
    piece->SetSize(w, h);
    // Only middles can tile, and they repeat at the size the middle has in the description instead
    // of stretching. Ends and corners ignore the flag.
    if (stretched && tile)
    {
        piece->_tiling = true;
        piece->_tileBySize = true;
        piece->_tileSize[0] = tileW;
        piece->_tileSize[1] = tileH;
        piece->_shaderPending = true;
    }
    piece->_visible = true;
}

void _QNGUIStretchedImage::Apply(const _QNStretchedImageDescription& d)
{
    // The pieces are built once: a second call changes nothing, not even colour or flips.
    if (_pieces[0])
        return;
    int count = d.kind == _QNStretchedImageDescription::kNinePiece ? 9 : 3;
    for (int i = 0; i < count; ++i)
    {
        _QNGUIImage* piece = new _QNGUIImage();
        piece->SetImage(d.image.c_str(), d.location);
        // Stays hidden until Place shows it, which is how the pieces of an open side are left out.
        piece->_visible = false;
        _pieces[i] = piece;
        AddSubview(piece);
    }
    if (d.flipVertically != _flippedVertically)
    {
        _flippedVertically = d.flipVertically;
        RefreshTextureCoords();
    }
    if (d.flipHorizontally != _flippedHorizontally)
    {
        _flippedHorizontally = d.flipHorizontally;
        RefreshTextureCoords();
    }
    SetPartsHue(d.hue);
    SetPartsColor(d.color[0], d.color[1], d.color[2], d.color[3]);
    SetOpenSide(d.openSide);

    // With 0 the pieces exist but all stay hidden.
    int open = _openSide;
    if (open == 0)
        return;
    // Only a single side can be open. Any other non-zero value, such as 3, opens none and shows
    // every piece.
    bool known = open == 1 || open == 2 || open == 4 || open == 8;
    bool openLeft = known && open == 1, openTop = known && open == 2;
    bool openRight = known && open == 4, openBottom = known && open == 8;
    bool tile = d.tileMiddle;
    const int L = kLayoutLeft, T = kLayoutTop, R = kLayoutRight, B = kLayoutBottom;

    if (d.kind == _QNStretchedImageDescription::kVertical)
    {
        float W = d.width, top = d.topHeight, mid = d.middleHeight, bottom = d.bottomHeight;
        // The heights give the cuts in the texture: 10, 20 and 10 sum to 40, so the middle runs
        // from v 0.25 to 0.75.
        float S = top + mid + bottom;
        float v1 = SafeRatio(top, S), v2 = SafeRatio(top + mid, S);
        // An open end has no piece, so its margin drops to 0 and the middle reaches that edge.
        float topMargin = openTop ? 0.0f : top, bottomMargin = openBottom ? 0.0f : bottom;
        if (!openTop)
        {
            const float rect[4] = {0, 0, 1, v1};
            Place(0, T | L, 0, 0, 0, 0, W, top, 0, 0, false, rect, tile);
        }
        const float middle[4] = {0, v1, 1, v2};
        Place(1, T | B | L, 0, topMargin, 0, bottomMargin, W, 0, W, mid, true, middle, tile);
        if (!openBottom)
        {
            const float rect[4] = {0, v2, 1, 1};
            Place(2, L | B, 0, 0, 0, 0, W, bottom, 0, 0, false, rect, tile);
        }
    }
    else if (d.kind == _QNStretchedImageDescription::kHorizontal)
    {
        // The same scheme along the width; here only an open left or right side has an effect.
        float left = d.leftWidth, mid = d.middleWidth, right = d.rightWidth, H = d.height;
        float S = left + mid + right;
        float u1 = SafeRatio(left, S), u2 = SafeRatio(left + mid, S);
        float leftMargin = openLeft ? 0.0f : left, rightMargin = openRight ? 0.0f : right;
        if (!openLeft)
        {
            const float rect[4] = {0, 0, u1, 1};
            Place(0, L | T, 0, 0, 0, 0, left, H, 0, 0, false, rect, tile);
        }
        const float middle[4] = {u1, 0, u2, 1};
        Place(1, L | R | T, leftMargin, 0, rightMargin, 0, 0, H, mid, H, true, middle, tile);
        if (!openRight)
        {
            const float rect[4] = {u2, 0, 1, 1};
            Place(2, T | R, 0, 0, 0, 0, right, H, 0, 0, false, rect, tile);
        }
    }
    else
    {
        float lw = d.leftWidth, mw = d.middleWidth, rw = d.rightWidth;
        float th = d.topHeight, mh = d.middleHeight, bh = d.bottomHeight;
        // Each axis is cut on its own: widths of 16, 8 and 16 put the cuts at u 0.4 and 0.6,
        // whatever the heights are.
        float SW = lw + mw + rw, SH = th + mh + bh;
        float u1 = SafeRatio(lw, SW), u2 = SafeRatio(lw + mw, SW);
        float v1 = SafeRatio(th, SH), v2 = SafeRatio(th + mh, SH);
        float ml = openLeft ? 0.0f : lw, mt = openTop ? 0.0f : th;
        float mr = openRight ? 0.0f : rw, mb = openBottom ? 0.0f : bh;
        // Pieces are numbered clockwise from the top left corner, 0 to 7, with the centre as 8. A
        // corner needs both of its sides closed: an open right side leaves out 2, 3 and 4, and
        // with its margin at 0 the top, bottom and centre pieces run to the right edge.
        bool showLeft = !openLeft, showTop = !openTop, showRight = !openRight, showBottom = !openBottom;
        if (showLeft && showTop)
        {
            const float rect[4] = {0, 0, u1, v1};
            Place(0, L | T, 0, 0, 0, 0, lw, th, 0, 0, false, rect, tile);
        }
        if (showTop)
        {
            const float rect[4] = {u1, 0, u2, v1};
            Place(1, L | R | T, ml, 0, mr, 0, 0, th, mw, th, true, rect, tile);
        }
        if (showTop && showRight)
        {
            const float rect[4] = {u2, 0, 1, v1};
            Place(2, T | R, 0, 0, 0, 0, rw, th, 0, 0, false, rect, tile);
        }
        if (showRight)
        {
            const float rect[4] = {u2, v1, 1, v2};
            // Side pieces keep their width and are held between the top and bottom margins, so
            // only their height follows the component.
            Place(3, R | T | B, 0, mt, 0, mb, rw, 0, rw, mh, true, rect, tile);
        }
        if (showRight && showBottom)
        {
            const float rect[4] = {u2, v2, 1, 1};
            Place(4, R | B, 0, 0, 0, 0, rw, bh, 0, 0, false, rect, tile);
        }
        if (showBottom)
        {
            const float rect[4] = {u1, v2, u2, 1};
            Place(5, L | R | B, ml, 0, mr, 0, 0, bh, mw, bh, true, rect, tile);
        }
        if (showLeft && showBottom)
        {
            const float rect[4] = {0, v2, u1, 1};
            Place(6, L | B, 0, 0, 0, 0, lw, bh, 0, 0, false, rect, tile);
        }
        if (showLeft)
        {
            const float rect[4] = {0, v1, u1, v2};
            Place(7, L | T | B, 0, mt, 0, mb, lw, 0, lw, mh, true, rect, tile);
        }
        const float centre[4] = {u1, v1, u2, v2};
        // The centre is placed whichever side is open, and its margins match the pieces actually
        // shown around it.
        Place(8, kLayoutFill, ml, mt, mr, mb, 0, 0, mw, mh, true, centre, tile);
    }
}
