#pragma once

#include "QNGUIComponent.h"

#include <cstdint>

class _QNGUIImage;
class _QNGUITextBox;
class _QNSmokeEffect;
class _QNSpeckEffect;

// One card of a chest: it flies out of the chest turning over as it goes, lands in the middle of
// the screen showing the won item (or the gold amount), and later flies on to where the reward is
// collected. Its id is the item id (negative: gold worth the absolute value); its kind, the card
// kind, colours its shine.
class _QNChestCard : public _QNGUIComponent
{
public:
    static constexpr int kFrontFaces = 2;  // faces 0 and 1 show the front, 2 and 3 the back
    static constexpr int kFinalFace = 4;
    static constexpr std::int64_t kLastPictureId = 9998;

    _QNChestCard(std::int64_t id, std::int64_t kind);
    ~_QNChestCard() override;

    void Update(float seconds) override;

    // A flight along the quadratic curve start-control-end (centres, in the parent's units) that
    // starts after the delay; `face` -1 turns the card over on the way, 4 keeps its front.
    void Fly(const float start[2], const float control[2], const float end[2], float duration, float delay, int face);
    // Put aside: stops pulsing, hides its rainbow, stops its particles and fades out.
    void PutAside();
    // The laid-out card fades in after the delay and pulses.
    void ShowLaidOut(float delay);

    // The picture of a face: the item's card, the gold card, or the back.
    static const char* BackPicture() { return "card_default.jpg"; }
    static const char* GoldPicture() { return "card_gold.jpg"; }
    // The shine colour of a card kind (RGB).
    static void KindColor(std::int64_t kind, float rgb[3]);

    std::int64_t GetItemId() const { return _itemId; }
    std::int64_t GetCardKind() const { return _cardKind; }
    bool IsGold() const { return _itemId < 0; }
    std::int64_t GetGoldAmount() const { return IsGold() ? -_itemId : 0; }
    int GetFace() const { return _face; }
    bool IsFlying() const { return _flying; }
    const float* GetEndPoint() const { return _end; }
    _QNGUIImage* GetPicture() const { return _picture; }
    _QNGUIImage* GetShine() const { return _shine; }
    _QNGUITextBox* GetAmount() const { return _amount; }
    _QNGUIImage* GetRainbow() const { return _rainbow; }
    _QNSmokeEffect* GetSmoke() const { return _smoke; }

private:
    void ShowFace(int face);
    void Land();
    void Place(float e, float turn);

    std::int64_t _itemId;
    std::int64_t _cardKind;
    float _elapsed = 0.0f;
    float _duration = 0.0f;
    float _flipTimer = 0.0f;
    float _flipPeriod = 1.0f / 15.0f;
    int _face = -1;
    bool _flying = false;
    float _start[2] = {0.0f, 0.0f};
    float _control[2] = {0.0f, 0.0f};
    float _end[2] = {0.0f, 0.0f};
    float _delay = 0.0f;
    bool _shineShown = false;

    _QNSmokeEffect* _smoke = nullptr;
    _QNSpeckEffect* _speck = nullptr;
    _QNGUIImage* _rainbow = nullptr;
    _QNGUIImage* _shine = nullptr;
    _QNGUIImage* _picture = nullptr;
    _QNGUITextBox* _amount = nullptr;
};
