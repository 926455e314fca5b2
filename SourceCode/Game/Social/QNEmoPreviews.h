#pragma once

#include "QNGUIComponent.h"
#include "QNTimer.h"

#include <vector>

class _QNCallback;
class _QNGUISkeletalAnimation;

// The chat's emote and quick-phrase picker (emotes mode): the six emotes of the local player's
// slots and twenty phrases. A pick goes into the running online match, or onto the bus (56)
// elsewhere; after an emote, emotes are refused and grey for 2.7 s.
class _QNEmoPreviews : public _QNGUIComponent
{
public:
    static constexpr int kSlots = 6;
    static constexpr int kPhrases = 20;
    static constexpr int kPhraseBase = 1000;
    static constexpr float kCooldownSeconds = 2.7f;

    _QNEmoPreviews();
    ~_QNEmoPreviews() override;
    _QNEmoPreviews(const _QNEmoPreviews&) = delete;
    _QNEmoPreviews& operator=(const _QNEmoPreviews&) = delete;

    // Owned; replaces (deletes) the one before. Called with the picker after every pick.
    void SetCallback(_QNCallback* callback);
    // Takes the callback, makes the strip touchable and refreshes the figures.
    void Open(_QNCallback* callback);

    // A tap on emote slot 0..5, or on phrase 1..20.
    void PickEmote(int slot);
    void PickPhrase(int number);

    bool IsCoolingDown() const { return _cooldown.IsActive(); }
    _QNGUIComponent* GetStrip() const { return _strip; }
    const std::vector<_QNGUISkeletalAnimation*>& GetAnimations() const { return _animations; }
    _QNGUIComponent* GetEmoteCell(int slot) const;
    _QNGUIComponent* GetPhraseCell(int number) const;

private:
    void RefreshFigures();
    void OnCooldownEnded(void* unused);
    bool OnEmoteTapped(_QNGUIComponent* sender);
    bool OnPhraseTapped(_QNGUIComponent* sender);
    // The unmute step of both picks.
    static void Unmute();

    _QNGUIComponent* _strip = nullptr;
    _QNCallback* _callback = nullptr;
    _QNTimer _cooldown;
    std::vector<_QNGUISkeletalAnimation*> _animations;
    std::vector<_QNGUIComponent*> _emoteCells;
    std::vector<_QNGUIComponent*> _phraseCells;
};
