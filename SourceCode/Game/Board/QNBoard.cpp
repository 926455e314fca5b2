/*
 * Builds the whole scene of one board for a match and lays positions out on it. The constructor
 * settles skin, style and point positions, then runs the build steps, which add the halves,
 * numbers, dice, buttons, checkers and lights as subviews. A new position goes to ShowPosition,
 * which compares it with where the checkers stand now, frees the surplus ones, hands them to the
 * places that lack some and restacks just the changed places through StackCheckers. That pass
 * works on shared state: the groups per side and place, the changed groups, the free flag of each
 * checker and the longest stack allowed per point.
 */
#include "QNBoard.h"

#include "QNBaseContentInfo.h"
#include "QNBoardChip.h"
#include "QNBoardContentInfo.h"
#include "QNBoardCubeBet.h"
#include "QNBoardDice.h"
#include "QNBoardGeometry.h"
#include "QNBoardStyle.h"
#include "QNConfig.h"
#include "QNContentCatalog.h"
#include "QNDiceContentInfo.h"
#include "QNGUIButton.h"
#include "QNGUIImage.h"
#include "QNGUIMoveAnimation.h"
#include "QNGUIRotateAnimation.h"
#include "QNGUISpriteAnimation.h"
#include "QNGUITextBox.h"
#include "QNGame.h"
#include "QNGameMode.h"
#include "QNGameRound.h"
#include "QNGameServices.h"
#include "QNGameTime.h"
#include "QNGreenButton.h"
#include "QNFormat.h"
#include "QNLog.h"
#include "QNMatch.h"
#include "QNMoveLight.h"
#include "QNTurnTimer.h"
#include "QNVariant.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Content ids that DiceContentId falls back to: 3001 for side 0 and 3002 for side 1.
constexpr int kDefaultDice[2] = {3001, 3002};
// Length of the cube's slide in and out, before GetUnscaledAnimationTime converts it.
constexpr float kCubeSlide = 1.0f;

// The colour of the point numbers per board skin 1..6.
constexpr float kNumberColors[6][4] = {{92, 46, 24, 200},    {227, 223, 214, 255}, {254, 226, 152, 240},
                                       {255, 255, 255, 100}, {236, 234, 219, 127}, {124, 123, 104, 255}};

// The built-in styles, for a board whose skin the catalog does not know (or without a catalog).
const _QNBoardStyle& FallbackStyle()
{
    // A function static, so the style handed out stays valid for boards that keep a pointer to it
    // in _style.
    static const _QNContentCatalog builtIn;
    return *builtIn.GetBoardStyle(1);
}

// A picture named by a localised text: a plain name with an optional ".png" or ".jpg", nothing
// that could leave the images folder.
std::string PictureFromText(const char* key)
{
    const char* text = LookupText(key);
    std::string name = text != nullptr ? text : "";
    std::string stem = name;
    for (const char* extension : {".png", ".jpg"}) {
        // The size test leaves at least one character of the name once the extension is cut off.
        if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, extension) == 0)
            stem.resize(stem.size() - 4);
    }
    // The check sees the name without its extension. On failure the result is an empty string, so
    // callers get no picture name rather than an unchecked one.
    if (!_QNBaseContentInfo::IsSafeName(stem.c_str())) {
        _QNLog::Instance().WriteFormat(_QNLog::Error, "The picture named by the text of %s is not a plain name", key);
        return {};
    }
    // Equal sizes mean that no extension was cut off, so ".png" is added: "tap" becomes "tap.png",
    // while "tap.jpg" is returned as it came.
    return name.size() == stem.size() ? name + ".png" : name;
}

const char* Text(const char* key)
{
    return LookupText(key);
}

// Can be null. The callers then show the optional parts (custom halves, numbers, tips, shine) and
// leave the checker colours uninverted.
_QNConfig* Options()
{
    return g_QNConfig;
}

} // namespace

// The match may be null even after the fallback to the current one, so the build steps test _match
// before they use it.
_QNBoard::_QNBoard(_QNMatch* match) : _match(match != nullptr ? match : GetCurrentMatch())
{
    // Set first because HalfCentre and the build steps choose their sizes and coordinates by it.
    _tablet = IsBoardTablet();
    const _QNBoardMetrics& m = _QNBoardMetrics::Current();
    SetSize(m.width, m.height);
    _touchable = _match == nullptr || !_match->_viewOnly;
    _enabled = true;
    _swallowTouches = false;
    if (_match != nullptr) {
        _variant = _match->_variant;
        _skin = _match->GetBoardSkin();
    }
    _style = g_QNContentCatalog != nullptr ? g_QNContentCatalog->GetBoardStyle(_skin) : nullptr;
    if (_style == nullptr) {
        _QNLog::Instance().WriteFormat(_QNLog::Warning, "Board skin %d has no style: skin 1 is shown", _skin);
        // The skin number is reset together with the style, because the board picture, the cube
        // picture, the number colours and the checker skins are chosen by _skin and must match the
        // style in use.
        _skin = 1;
        // Skin 1 of the loaded catalog is preferred; the built-in one serves when there is no
        // catalog or it lacks skin 1 too. From here on _style is not null, and the build steps use
        // it without a test.
        _style = g_QNContentCatalog != nullptr && g_QNContentCatalog->GetBoardStyle(1) != nullptr
                     ? g_QNContentCatalog->GetBoardStyle(1)
                     : &FallbackStyle();
    }
    ComputeBoardPointPositions(_variant, *_style);
    std::fill(std::begin(_pointMaxLength), std::end(_pointMaxLength), m.pointMaxLength);

    _boardPicture = new _QNGUIImage();
    char name[32];
    std::snprintf(name, sizeof name, "board_%d.jpg", _skin);
    _boardPicture->SetImage(name);
    _boardPicture->FillParent();
    AddSubview(_boardPicture);

    // The order matters. BuildDice makes the throw animations that BuildLights adds to the view,
    // and BuildEditor makes the finished dice touchable. It is also the order in which the
    // subviews are added.
    BuildCustomHalves();
    BuildNumbersAndMarkers();
    BuildDice();
    BuildButtons();
    BuildCheckers();
    BuildLights();
    BuildBadges();
    BuildEditor();
    ConnectRoundEvents();
}

// The counterpart of ConnectRoundEvents at the end of the constructor.
_QNBoard::~_QNBoard() { DisconnectRoundEvents(); }

// ---------------------------------------------------------------------------------------------
// Construction

void _QNBoard::BuildCustomHalves()
{
    if (_match == nullptr || g_QNContentCatalog == nullptr)
        return;
    const bool shown = Options() == nullptr || Options()->_showCustomBoard;
    const _QNPoint centres[2] = {HalfCentre(0), HalfCentre(1)};
    for (int side = 0; side < 2; ++side) {
        const int item = _match->_boardItems[side];
        // Item 0 means no custom half. The lower limit keeps the content id positive: -1999 gives
        // id 1, while -2000 would give 0.
        if (item == 0 || item < -1999)
            continue;
        // The cast gives null for an id that belongs to another kind of content, and that side
        // then keeps the plain board.
        const auto* board = dynamic_cast<const _QNBoardContentInfo*>(g_QNContentCatalog->FindContent(item + 2000));
        if (board == nullptr || board->_source.empty())
            continue;
        auto* half = new _QNGUIImage();
        half->SetImage((board->_source + ".png").c_str());
        half->SizeToImage();
        if (board->_colorful) {
            half->SetAlpha(170.0f);
        } else {
            half->SetAlpha(220.0f);
            if (_style->_flag == 1) {
                // The effect is written straight into the field, so the shader has to be marked as
                // pending along with it; BuildDice does the same for the hue.
                half->_colorEffect = 1;
                half->_shaderPending = true;
            }
        }
        // On a phone a wide picture is scaled down to 188: one 235 wide gets the scale 0.8.
        // Narrower ones are not enlarged.
        if (!_tablet && half->GetWidth() > 188.0f)
            half->SetScale(188.0f / half->GetWidth());
        if (side == 0 && board->_flipable)
            half->SetFlipX(true);
        half->SetCenter(centres[side].x, centres[side].y);
        // A half is created even when the option is off; the option decides just its visibility.
        half->_visible = shown;
        _customHalves[side] = half;
        AddSubview(half);
    }
}

void _QNBoard::BuildNumbersAndMarkers()
{
    const _QNBoardStyleBlock& block = _style->Block(_tablet);
    const float half = _tablet ? 33.0f : 15.0f;
    _numbersLayer = new _QNGUIComponent();
    _numbersLayer->FillParent();
    _numbersLayer->_visible = Options() == nullptr || Options()->_fieldsNumeration;
    AddSubview(_numbersLayer);
    // Skins outside 1 to 6 have no entry in the table, and their numbers get a colour of four
    // zeros below.
    const float* colour = _skin >= 1 && _skin <= 6 ? kNumberColors[_skin - 1] : nullptr;
    for (int i = 0; i < 24; ++i) {
        auto* number = new _QNGUITextBox();
        number->SetFont("2", _tablet ? 18 : 14);
        const std::string text = std::to_string(i + 1);
        number->SetText(text.c_str());
        // Has to follow the font and the text and precede the alignment, which centres the number
        // by its fitted width.
        number->FitToBox(9999.0f, 9999.0f);
        if (colour != nullptr)
            number->SetColor(colour[0], colour[1], colour[2], colour[3]);
        else
            number->SetColor(0, 0, 0, 0);
        // Points 0 to 11 are aligned to the bottom edge and 12 to 23 to the top edge, so the same
        // numbersY serves as the margin for both rows.
        const int flags = kLayoutLeft | (i >= 12 ? kLayoutTop : kLayoutBottom);
        // Entry 1 + i of the anchor table belongs to point i. The number is centred half a column
        // from the anchor: on a tablet, with an anchor at 100 and a text 25 wide, x is 100 + 33 -
        // 12 = 121.
        number->SetAlignment(flags, g_boardAnchorTable[1 + i].x + half - std::trunc(number->GetWidth() / 2.0f),
                             block.numbersY);
        _numbers[i] = number;
        _numbersLayer->AddSubview(number);
    }

    _markersLayer = new _QNGUIComponent();
    _markersLayer->FillParent();
    _markersLayer->_visible = Options() == nullptr || Options()->_tips;
    AddSubview(_markersLayer);
    const float size = _tablet ? 15.0f : 10.0f;
    // One marker for each of the 24 points and a last one for the bar. All start hidden until
    // ShowMovableMarkers picks some.
    for (int i = 0; i < 25; ++i) {
        auto* marker = new _QNGUIImage();
        marker->SetImage("marker_active_stroke.png");
        marker->SetSize(size, size);
        marker->_visible = false;
        if (i < 24) {
            // The marker takes the alignment of the point's number and is centred on its height,
            // because it replaces the number when shown. A number 25 high and a marker of 15 give
            // a shift of 5.
            const _QNGUITextBox* number = _numbers[i];
            marker->SetAlignment(number->GetLayoutFlags(),
                                 g_boardAnchorTable[1 + i].x + half - std::trunc(size / 2.0f),
                                 block.numbersY + std::trunc((number->GetHeight() - size) / 2.0f));
        } else {
            const _QNPoint bar = g_boardAnchorTable[25];
            marker->SetCenter(bar.x + (_tablet ? 33.0f : 15.0f), bar.y + (_tablet ? 75.0f : 39.0f));
        }
        _markers[i] = marker;
        _markersLayer->AddSubview(marker);
    }
}

int32_t _QNBoard::DiceContentId(int side) const
{
    // An item number counts from 3000, so item 5 is content 3005. Item 0, like a missing match,
    // means the default of the side.
    const int item = _match != nullptr ? _match->_diceItems[side] : 0;
    const int32_t id = item != 0 ? item + 3000 : kDefaultDice[side];
    // An item this catalog does not know would leave the dice invisible: the side's default shows.
    if (g_QNContentCatalog != nullptr && dynamic_cast<const _QNDiceContentInfo*>(g_QNContentCatalog->FindContent(id)))
        return id;
    return kDefaultDice[side];
}

void _QNBoard::BuildDice()
{
    const float animWidth = _tablet ? 492.0f : 253.0f;
    const float animHeight = _tablet ? 270.0f : 140.0f;
    const _QNPoint centres[2] = {_tablet ? _QNPoint{780, 374} : _QNPoint{373, 160},
                                 _tablet ? _QNPoint{247, 374} : _QNPoint{109, 160}};
    const _QNPoint offsets[2] = {_tablet ? _QNPoint{96, 105} : _QNPoint{49, 54},
                                 _tablet ? _QNPoint{197, 133} : _QNPoint{101, 69}};
    const float rotations[2] = {-12.0f, 2.8f};
    // The outer loop goes over the two dice of a throw. For each, both sides' animations come
    // first, because the resting dice are positioned from the animations' margins.
    for (int k = 0; k < 2; ++k) {
        for (int side = 0; side < 2; ++side) {
            auto* animation = new _QNGUISpriteAnimation();
            animation->SetSize(animWidth, animHeight);
            animation->SetCenter(centres[side].x, centres[side].y);
            animation->SetFlipX(side == 1);
            animation->_visible = false;
            // Still null when there is no catalog or it lacks the default dice; the animation
            // object is created all the same but gets no frames.
            const auto* dice = g_QNContentCatalog != nullptr ? dynamic_cast<const _QNDiceContentInfo*>(
                                                                   g_QNContentCatalog->FindContent(DiceContentId(side)))
                                                             : nullptr;
            if (dice != nullptr && !dice->_anim.empty()) {
                // Joined from texts: the catalog's name is never used as a format.
                const std::string frames = dice->_anim + "_" + std::to_string(k) + "_%d.png";
                animation->SetFrames(frames.c_str(), 36, false, 1.0f / 45.0f);
                animation->SetBrightness(dice->_brightness);
                animation->SetContrast(dice->_contrast);
                animation->SetSaturation(dice->_saturation);
                animation->_hue = dice->_hue;
                animation->_shaderPending = true;
            }
            // Only stored here, not added to the view: BuildLights adds the animations after the
            // checker layer and the drag layer.
            _throwAnimations[side][k] = animation;
        }
        for (int side = 0; side < 2; ++side) {
            auto* die = new _QNBoardDice();
            die->SetFlipX(side == 1);
            die->SetSkin(DiceContentId(side));
            const _QNGUISpriteAnimation* animation = _throwAnimations[side][k];
            // Side 1 mirrors side 0, so its offset is measured from the right edge of the
            // animation. On a tablet the first die of side 0 starts 96 from the left; a die 60
            // wide on side 1 starts at 492 - 96 - 60 = 336, which leaves 96 on the right.
            const float x = side == 0 ? animation->GetMarginX() + offsets[k].x
                                      : animation->GetMarginX() + animWidth - offsets[k].x - die->GetWidth();
            die->SetPosition(x, animation->GetMarginY() + offsets[k].y);
            // The tilt is mirrored too, hence the opposite sign for side 1.
            die->SetRotation(side == 0 ? rotations[k] : -rotations[k]);
            die->_tag = k;
            _dice[side][k] = die;
            AddSubview(die);
        }
    }
}

_QNPoint _QNBoard::HalfCentre(int side) const
{
    // Side 0 has the right half of the board and side 1 the left one.
    if (side == 0)
        return _tablet ? _QNPoint{730, 384} : _QNPoint{345, 160};
    return _tablet ? _QNPoint{300, 384} : _QNPoint{137, 160};
}

// Makes a button whose caption is a picture named by a localised text, so each language can bring
// its own. The caller still has to centre it, connect its callback and add it to the view.
_QNGUIButton* _QNBoard::MakeTextImageButton(const char* key, float imageWidth, float imageHeight)
{
    auto* button = new _QNGUIButton();
    button->SetTapThrottle(true);
    // The button is larger than its picture, so taps beside the picture count as well: on a tablet
    // 370 by 210 around a throw picture of 156 by 120.
    button->SetSize(_tablet ? 370.0f : 185.0f, _tablet ? 210.0f : 80.0f);
    _QNButtonStateDescription picture;
    picture.SetName(PictureFromText(key).c_str(), _QNGUIButton::kNormal);
    picture.width = imageWidth;
    picture.height = imageHeight;
    picture.layoutFlags = kLayoutCenterX | kLayoutCenterY;
    button->AddImageState(picture);
    // Transparent as well as hidden: whoever shows the button has to change both the alpha and the
    // visibility.
    button->SetAlpha(0.0f);
    button->_visible = false;
    button->_touchable = true;
    button->SetEnabled(true);
    return button;
}

void _QNBoard::BuildButtons()
{
    const _QNBoardStyleBlock& block = _style->Block(_tablet);
    _cube = new _QNBoardCubeBet();
    _cube->SetTapThrottle(true);
    _cube->_tag = -1;
    // The margins run from the right and top edges to the cube's own edges, so half its size is
    // taken off the anchor. PlaceCube computes the same resting place.
    _cube->SetAlignment(kLayoutRight | kLayoutTop, block.cubeAnchorX - std::trunc(_cube->GetWidth() / 2.0f),
                        block.cubeAnchorY - std::trunc(_cube->GetHeight() / 2.0f));
    _cube->_visible = false;
    char name[32];
    std::snprintf(name, sizeof name, "cube_%d.png", _skin);
    _cube->SetImage(name);
    _cube->SetValue(1);
    _cube->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNBoard>(this, &_QNBoard::OnCubeTap));
    AddSubview(_cube);

    const _QNPoint centres[2] = {HalfCentre(0), HalfCentre(1)};
    for (int side = 0; side < 2; ++side) {
        _throwButtons[side] = MakeTextImageButton("TapOrShake", _tablet ? 156.0f : 78.0f, _tablet ? 120.0f : 60.0f);
        _throwButtons[side]->SetCenter(centres[side].x, centres[side].y);
        _throwButtons[side]->SetTouchUpInsideCallback(
            new _QNDefaultTouchCallback<_QNBoard>(this, &_QNBoard::OnThrowTap));
        AddSubview(_throwButtons[side]);
    }

    _undoButton = new _QNGUIButton();
    _QNButtonStateDescription undo;
    undo.SetName("undo.png", _QNGUIButton::kNormal);
    undo.SetColor(_QNGUIButton::kPressed, 200.0f, 200.0f, 200.0f, 255.0f);
    _undoButton->SetSize(_tablet ? 85.0f : 42.5f, _tablet ? 80.0f : 40.0f);
    _undoButton->AddImageState(undo);
    _undoButton->SetAlignment(kLayoutCenterX | kLayoutCenterY, 0.0f, 0.0f);
    _undoButton->SetAlpha(0.0f);
    _undoButton->_visible = false;
    _undoButton->_touchable = true;
    _undoButton->SetEnabled(true);
    _undoButton->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNBoard>(this, &_QNBoard::OnUndoTap));
    AddSubview(_undoButton);

    _endTurnButton = MakeTextImageButton("EndTurn", _tablet ? 200.0f : 100.0f, _tablet ? 120.0f : 60.0f);
    // Shares its place with the throw button of side 0.
    _endTurnButton->SetCenter(centres[0].x, centres[0].y);
    _endTurnButton->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNBoard>(this, &_QNBoard::OnEndTurnTap));
    AddSubview(_endTurnButton);

    // Without a time limit no timer is created, so code that uses _turnTimer has to allow for its
    // absence.
    if (_match != nullptr && _match->HasTimeLimit()) {
        _turnTimer = new _QNTurnTimer(true);
        _turnTimer->SetScale(_tablet ? 0.49f : 0.55f);
        _turnTimer->SetCenter(block.timerAnchorX, block.timerAnchorY);
        _turnTimer->_visible = false;
        AddSubview(_turnTimer);
    }
}

void _QNBoard::BuildCheckers()
{
    _checkerLayer = new _QNGUIComponent();
    _checkerLayer->SetSize(ScreenWidth(), ScreenHeight());
    _checkerLayer->_touchable = true;
    _checkerLayer->_enabled = true;
    _checkerLayer->_swallowTouches = false;
    // Checkers stay drawn even where they leave the bounds of the layer.
    _checkerLayer->_cullOutsideParent = false;
    AddSubview(_checkerLayer);
    _checkers.reserve(kCheckerCount);
    Group trays[2];
    for (int i = 0; i < kCheckerCount; ++i) {
        auto* checker = new _QNBoardChip();
        // The first 15 checkers belong to side 0 and the rest to side 1. The side has to be set
        // before the checker is sorted into a tray here and before ApplyCheckerSkins reads it.
        checker->_side = i < 15 ? 0 : 1;
        checker->SetTouchDownCallback(new _QNDefaultTouchCallback<_QNBoard>(this, &_QNBoard::OnCheckerTouchDown));
        checker->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNBoard>(this, &_QNBoard::OnCheckerTap));
        _checkerLayer->AddSubview(checker);
        _checkers.push_back(checker);
        trays[checker->_side].push_back(checker);
    }
    // The game starts with every checker borne off; ShowPosition later takes them from the trays.
    // Checkers still at kBoardUnplaced are put down at once, without an animation.
    StackCheckers(kBoardTray, trays[0]);
    StackCheckers(kBoardTray, trays[1]);
    // Works through _checkers, so it has to wait until the list is full.
    ApplyCheckerSkins();
}

void _QNBoard::BuildLights()
{
    _dragLayer = new _QNGUIComponent();
    _dragLayer->SetSize(GetWidth(), GetHeight());
    _dragLayer->_cullOutsideParent = false;
    AddSubview(_dragLayer);
    for (int k = 0; k < 2; ++k) {
        AddSubview(_throwAnimations[0][k]);
        AddSubview(_throwAnimations[1][k]);
    }
    _lightsLayer = new _QNGUIComponent();
    _lightsLayer->FillParent();
    _lightsLayer->_visible = Options() == nullptr || Options()->_tips;
    _dragLayer->AddSubview(_lightsLayer);
    _bearOffLight = new _QNGUIImage();
    _bearOffLight->SetImage("light3.png");
    _bearOffLight->SetSize(_tablet ? 118.0f : 59.0f, _tablet ? 296.0f : 142.0f);
    _bearOffLight->_visible = false;
    _lightsLayer->AddSubview(_bearOffLight);
    // A reference to the array's pointer, so that the assignment stores the new light in
    // _moveLights.
    for (_QNMoveLight*& light : _moveLights) {
        light = new _QNMoveLight();
        _lightsLayer->AddSubview(light);
    }
    _selectionRing = new _QNGUIImage();
    _selectionRing->SetImage("chip_selection_2.png");
    _selectionRing->SetSize(_tablet ? 160.0f : 80.0f, _tablet ? 160.0f : 80.0f);
    _selectionRing->SetAlpha(0.0f);
    _selectionRing->_visible = false;
    _dragLayer->AddSubview(_selectionRing);
    _selectionRing->RotateTo(nullptr, -1.0f)->_speed = 180.0f;
}

void _QNBoard::BuildEditor()
{
    // On other boards neither button is created and the dice do not become touchable.
    if (_match == nullptr || !(_match->_positionEditor || _variant == _QNVariant::FreeStyle))
        return;
    _startButton = new _QNGreenButton(8);
    _startButton->SetText(Text("Start"), 1, 1);
    _startButton->SetCenter(_tablet ? 730.0f : 345.0f, _tablet ? 384.0f : 160.0f);
    _startButton->_visible = false;
    AddSubview(_startButton);
    _editButton = new _QNGreenButton(8);
    _editButton->SetText(Text("Edit"), 1, 1);
    _editButton->_visible = false;
    AddSubview(_editButton);
    for (auto& pair : _dice)
        for (_QNBoardDice* die : pair) {
            die->_touchable = true;
            die->SetEnabled(true);
        }
}

// ---------------------------------------------------------------------------------------------
// Pieces

void _QNBoard::ApplyCheckerSkins()
{
    const bool invert = Options() != nullptr && Options()->_invertCheckers != 0;
    const bool shine = Options() == nullptr || Options()->_showCustomBoard;
    for (_QNBoardChip* checker : _checkers) {
        const int side = checker->_side;
        const int item = _match != nullptr ? _match->_checkerItems[side] : 0;
        // Inverting swaps the colours of the two sides: normally side 0 has index 0 and side 1 has
        // index 1, inverted it is the other way round.
        checker->_colorIndex = (side == 1) != invert ? 1 : 0;
        // Item 7 becomes content 1007, while 0 is passed on as 0 and not as 1000.
        checker->SetSkin(_skin, item != 0 ? item + 1000 : 0);
        checker->SetShineEnabled(shine);
    }
}

void _QNBoard::ShowMovableMarkers(const std::vector<int>& points, int side)
{
    // Everything is reset first, so each call replaces the previous selection and an empty list
    // simply brings all the numbers back.
    for (_QNGUIImage* marker : _markers)
        marker->_visible = false;
    for (_QNGUITextBox* number : _numbers)
        number->_visible = true;
    for (int point : points) {
        // Converts the point from the side's own count to the index on the board. Results outside
        // the marker array are skipped.
        const int own = BoardPointForSide(point, side, _variant);
        if (own < 0 || own > kBarMarker)
            continue;
        _QNGUIImage* marker = _markers[own];
        // The bar has a single marker for both sides and no number to hide. On a point the marker
        // takes the number's place.
        if (own == kBarMarker) {
            const int flags = side == 1 ? (kLayoutLeft | kLayoutBottom) : (kLayoutLeft | kLayoutTop);
            const float x = marker->GetX();
            const float y = side == 1 ? GetHeight() - marker->GetY() - marker->GetHeight() : marker->GetY();
            if (marker->GetLayoutFlags() != flags)
                marker->SetAlignment(flags, x, y);
        } else {
            _numbers[own]->_visible = false;
        }
        marker->_visible = true;
    }
}

void _QNBoard::ShowCube()
{
    if (!_cube->_visible) {
        // A hidden cube is first parked just beyond the right edge, with a margin of minus its
        // width, so that PlaceCube slides it in from there. One that is still visible moves on
        // from where it is.
        _cube->SetAlignment(kLayoutRight | kLayoutTop, -_cube->GetWidth(),
                            _style->Block(_tablet).cubeAnchorY - std::trunc(_cube->GetHeight() / 2.0f));
        _cube->_visible = true;
    }
    // Has to be set before PlaceCube, which does nothing while the flag is false.
    _cubeShown = true;
    PlaceCube();
}

void _QNBoard::PlaceCube()
{
    // During the slide out the cube is still visible but _cubeShown is already false; the second
    // test keeps a call in that time from pulling it back.
    if (!_cube->_visible || !_cubeShown)
        return;
    const _QNBoardStyleBlock& block = _style->Block(_tablet);
    float shift = 0.0f;
    if (_tablet && _match != nullptr && _match->GetRound() != nullptr) {
        const int owner = _match->GetRound()->GetCube()._lastDoubler;
        // On a tablet the cube moves toward the side that doubled last. With an anchor at 384 and
        // a cube 80 high the top margin is 304 for side 0, 382 for side 1 and 344 when neither has
        // doubled.
        shift = owner == 0 ? -40.0f : owner == 1 ? 38.0f : 0.0f;
    }
    const float x = block.cubeAnchorX - std::trunc(_cube->GetWidth() / 2.0f);
    const float y = block.cubeAnchorY - std::trunc(_cube->GetHeight() / 2.0f) + shift;
    // A cube that already rests in place gets no new animation, so repeated calls cost nothing
    // visible.
    if (_cube->GetMarginX() != x || _cube->GetMarginY() != y)
        _cube->MoveTo(nullptr, x, y, GetUnscaledAnimationTime(kCubeSlide));
}

void _QNBoard::HideCube()
{
    // Cleared before the early return, so PlaceCube stays without effect even if there is nothing
    // to slide.
    _cubeShown = false;
    if (!_cube->_visible || _cube->GetMarginX() <= -_cube->GetWidth())
        return;
    _QNGUIMoveAnimation* slide =
        _cube->MoveTo(nullptr, -_cube->GetWidth(), _cube->GetMarginY(), GetUnscaledAnimationTime(kCubeSlide));
    slide->_easing = kEasingOut;
    // Once hidden, the cube is parked beyond the edge again by the next ShowCube.
    slide->_hideTargetAtEnd = true;
}

void _QNBoard::UpdateCubeLook()
{
    if (!_cube->_visible || _match == nullptr || _match->_replay || _match->GetRound() == nullptr)
        return;
    const _QNGameRound& round = *_match->GetRound();
    // With two players at one device the look follows the side to move; in other modes it follows
    // side 0.
    const int side = _match->_mode == _QNGameMode::Hotseat ? round.GetSideToMove() : 0;
    _cube->SetAlpha(round.GetDoublingRestriction(side) >= 2 ? 170.0f : 255.0f);
    const bool offered = round.GetCube()._offered;
    // Set on a change only, so a pulse that is already running is left alone.
    if (offered != _cube->IsPulsing())
        _cube->SetPulsing(offered);
}

// ---------------------------------------------------------------------------------------------
// Laying out a position

int _QNBoard::TargetCount(const _QNBoardPosition& position, int side, int place) const
{
    if (place == kBoardTray)
        return position.GetBorneOff(side);
    if (place == kBoardBar)
        return position.GetBar(side);
    return position.GetChips(side, place);
}

// Returns the checkers that stay, from the bottom of the stack up, and marks the others as free.
// Picked ones always go, even beyond the surplus, so the result can be shorter than count: of 5
// checkers with 2 picked and a count of 4, 3 stay. ShowPosition fills such a gap in its shortage
// pass.
_QNBoard::Group _QNBoard::KeepCheckers(const Group& group, size_t count)
{
    Group kept;
    kept.reserve(group.size());
    for (_QNBoardChip* checker : group) {
        if (checker->_picked) {
            ReleaseChecker(checker);
            checker->_free = true;
        } else {
            kept.push_back(checker);
        }
    }
    // Taken from the end, which is the top of the stack, so the lower checkers keep their slots.
    while (kept.size() > count) {
        kept.back()->_free = true;
        kept.pop_back();
    }
    return kept;
}

_QNBoardChip* _QNBoard::TakeFreeChecker(int side, int place)
{
    const _QNPoint anchor = GetPointAnchor(0, place, 0.0f);
    _QNBoardChip* best = nullptr;
    float bestDistance = 0.0f;
    for (_QNBoardChip* checker : _checkers) {
        if (checker->_side != side || !checker->_free)
            continue;
        const float cx = std::trunc(checker->GetMarginX() + checker->GetWidth() / 2.0f);
        const float cy = std::trunc(checker->GetMarginY() + checker->GetHeight() / 2.0f);
        const float distance = std::hypot(cx - anchor.x, cy - anchor.y);
        // The strict comparison lets the earlier checker of the list win a tie, which makes the
        // choice repeatable.
        if (best == nullptr || distance < bestDistance) {
            best = checker;
            bestDistance = distance;
        }
    }
    // Taken out of the free ones at once, so the same checker cannot be given to two places. Null
    // tells the caller that the side has none left.
    if (best != nullptr)
        best->_free = false;
    return best;
}

void _QNBoard::ShowPosition(const _QNBoardPosition& position)
{
    for (int side = 0; side < 2; ++side) {
        // The lists are emptied but their map entries remain, so a place found below may have an
        // empty group.
        for (auto& entry : _groups[side])
            entry.second.clear();
        _changed[side].clear();
    }
    for (_QNBoardChip* checker : _checkers) {
        checker->_free = false;
        // The starting point is where the checkers stand now, not the position shown last, so a
        // checker moved by hand is taken into account.
        _groups[checker->_side][checker->GetPoint()].push_back(checker);
    }
    // A place lists its checkers from the bottom of the stack up (the checker list breaks ties), so
    // the checkers that leave are the top ones and the rest keep their slots.
    for (auto& groups : _groups)
        for (auto& entry : groups)
            std::stable_sort(entry.second.begin(), entry.second.end(),
                             [](const _QNBoardChip* a, const _QNBoardChip* b) {
                                 return a->GetStackOffset() < b->GetStackOffset();
                             });
    // Surplus: places that hold too many give up their last checkers (and any picked one).
    for (int place = kBoardTray; place <= kBoardBar; ++place) {
        // The surplus of all places has to be freed before the shortage pass starts, or a place
        // early in the loop could miss a checker that a later one gives up. Moving one of 5
        // checkers from point 5 to an empty point 3 frees the top one here, and the next pass puts
        // it on point 3.
        for (int side = 0; side < 2; ++side) {
            auto found = _groups[side].find(place);
            if (found == _groups[side].end())
                continue;
            const int target = TargetCount(position, side, place);
            if (static_cast<int>(found->second.size()) > target)
                _changed[side][place] = KeepCheckers(found->second, static_cast<size_t>(target));
        }
    }
    // Checkers that were never placed are free as well.
    for (int side = 0; side < 2; ++side) {
        auto unplaced = _groups[side].find(kBoardUnplaced);
        if (unplaced != _groups[side].end())
            for (_QNBoardChip* checker : unplaced->second)
                checker->_free = true;
    }
    // Shortage: each missing checker is the nearest free one of the side.
    bool shortOfCheckers = false;
    for (int place = kBoardTray; place <= kBoardBar; ++place) {
        for (int side = 0; side < 2; ++side) {
            const int target = TargetCount(position, side, place);
            auto changed = _changed[side].find(place);
            // A place trimmed above continues with its trimmed list, as the full group still holds
            // the checkers that were freed. The group is a copy, so _groups stays as collected.
            Group group = changed != _changed[side].end() ? changed->second : _groups[side][place];
            bool appended = false;
            while (static_cast<int>(group.size()) < target) {
                _QNBoardChip* checker = TakeFreeChecker(side, place);
                if (checker == nullptr) {
                    shortOfCheckers = true;
                    break;
                }
                group.push_back(checker);
                appended = true;
            }
            if (appended)
                _changed[side][place] = std::move(group);
        }
    }
    if (shortOfCheckers) {
        // Laid out as far as it goes; the model and the board disagree, which must be reported.
        _QNLog::Instance().Write(_QNLog::Error, "The board cannot show a position with more than 15 checkers a side");
        GameServices().WriteCrashReport("Board: a position asks a side for more checkers than it has");
    }

    const _QNBoardMetrics& m = _QNBoardMetrics::Current();
    // Starts from the normal length each time, so an extension from the previous position does not
    // linger.
    std::fill(std::begin(_pointMaxLength), std::end(_pointMaxLength), m.pointMaxLength);
    if (_QNVariant::IsNardeLike(_variant)) {
        // Points 11 and 12 share the left column, 23 and 0 the right one: a head stack may use the
        // length its neighbour leaves free.
        struct Column {
            int head, neighbour, headSide;
        };
        for (const Column& column : {Column{11, 12, 1}, Column{23, 0, 0}}) {
            const bool neighbourChanged = _changed[0].count(column.neighbour) != 0 || _changed[1].count(column.neighbour) != 0;
            // The head's own checkers may be the same, but the room for them depends on the
            // neighbour. It is therefore entered as changed, or it would keep its old spacing.
            if (neighbourChanged && _changed[column.headSide].count(column.head) == 0)
                _changed[column.headSide][column.head] = _groups[column.headSide][column.head];
            const int n = std::max(TargetCount(position, 0, column.neighbour), TargetCount(position, 1, column.neighbour));
            // With a full column of 600, a checker of 60 and a normal length of 300, a neighbour
            // of 3 leaves the head 600 - 120 = 480. A neighbour of 8 would leave 180, so the
            // normal 300 applies.
            _pointMaxLength[column.head] =
                std::max(m.pointMaxLength, m.fullColumn - m.checker * static_cast<float>(std::max(0, n - 1)));
        }
    }
    // Runs last because StackCheckers reads the lengths set above. Unchanged places are not
    // touched.
    for (int place = kBoardTray; place <= kBoardBar; ++place) {
        for (int side = 0; side < 2; ++side) {
            auto changed = _changed[side].find(place);
            if (changed != _changed[side].end())
                StackCheckers(place, changed->second);
        }
    }
}

// Puts the checkers on one place in list order, the first at the bottom, and chooses for each how
// it travels there.
void _QNBoard::StackCheckers(int place, const std::vector<_QNBoardChip*>& checkers)
{
    if (checkers.empty())
        return;
    const _QNBoardMetrics& m = _QNBoardMetrics::Current();
    const float count = static_cast<float>(checkers.size());
    float spacing = m.checker;
    if (place == kBoardTray) {
        spacing = _style->Block(_tablet).trayStep;
    } else {
        const float length = _pointMaxLength[place == kBoardBar ? kBarMarker : place];
        // A stack that is too long is squeezed so that its last checker ends at the limit: 7
        // checkers of 60 on a length of 300 get a step of (300 - 60) / 6 = 40, and the top one
        // spans 240 to 300. The size test avoids a division by zero.
        if (m.checker * count > length && checkers.size() > 1)
            spacing = (length - m.checker) / (count - 1.0f);
    }
    const bool fastForward = IsFastForwarding();
    bool moved = false;
    for (size_t i = 0; i < checkers.size(); ++i) {
        _QNBoardChip* checker = checkers[i];
        const int from = checker->GetPoint();
        // The first matching case wins, so the order counts. A sent-back checker on its own point
        // must be caught before kRestack, or it would not count as moved. Within points 0 to 11 or
        // within 12 to 23 the path is an arc, as from 5 to 3; from 5 to 18, or from the bar, it is
        // straight.
        int kind;
        if (from == kBoardUnplaced || fastForward)
            kind = _QNBoardChip::kInstant;
        else if (place != kBoardTray && from == kBoardTray)
            kind = _QNBoardChip::kFromTray;
        else if (place == kBoardTray)
            kind = _QNBoardChip::kQuick;
        else if (checker->_moveMarker == _QNBoardChip::kMarkerDropped ||
                 (checker->_moveMarker == _QNBoardChip::kMarkerSentBack && from == place))
            kind = _QNBoardChip::kQuick;
        else if (from == place)
            kind = _QNBoardChip::kRestack;
        else if ((from >= 0 && from <= 11 && place >= 0 && place <= 11) ||
                 (from >= 12 && from <= 23 && place >= 12 && place <= 23))
            kind = _QNBoardChip::kArc;
        else
            kind = _QNBoardChip::kStraight;
        checker->PlaceOnPoint(place, kind, spacing * static_cast<float>(i));
        if (kind != _QNBoardChip::kRestack)
            moved = true;
    }
    // When checkers only shift within their stack, the drawing order is already right and is left
    // alone.
    if (!moved)
        return;
    // Each checker overlaps the one below it; side 0's tray shows its first checker on top.
    if (place == kBoardTray && checkers.front()->_side == 0) {
        for (auto it = checkers.rbegin(); it != checkers.rend(); ++it)
            (*it)->BringToFront();
    } else {
        for (_QNBoardChip* checker : checkers)
            checker->BringToFront();
    }
}
