#pragma once

#include "QNGUIComponent.h"
#include "QNTimer.h"

#include <array>
#include <string>

class _QNCallback;
class _QNGUIButton;
class _QNGUITextBox;
class _QNGUIVBox;

// The panel behind the chat's smile button: on tablets nine categories (the player's animated
// emotes, then eight of emoji) in one scrolling list with a column of category tabs; on phones
// only the emotes. A picked emoji goes to the emoji callback as its UTF-8 text, a picked emote
// to the emote callback as its id (in the pointer); emotes then rest 2.7 s.
class _QNSmilePanel : public _QNGUIComponent
{
public:
    static constexpr int kCategories = 9;
    static constexpr float kCooldownSeconds = 2.7f;
    // A tap farther than this from every glyph's centre picks nothing.
    static constexpr float kPickDistance = 20.0f;

    // The emoji of categories 1 to 8, one user-perceived character after another; empty until
    // loaded. Read from a UTF-8 file of eight lines; false (nothing changed) when it is not.
    static bool LoadCategories(const std::string& path);
    static void SetCategories(const std::array<std::string, 8>& categories);
    static const std::string& GetCategory(int category);
    // Shared by every panel and kept across them.
    static int GetSelectedCategory();
    static void SetSelectedCategory(int category);

    _QNSmilePanel();
    ~_QNSmilePanel() override;
    _QNSmilePanel(const _QNSmilePanel&) = delete;
    _QNSmilePanel& operator=(const _QNSmilePanel&) = delete;

    // Owned; set once by the chat.
    void SetEmojiCallback(_QNCallback* callback);
    void SetEmoteCallback(_QNCallback* callback);
    // The owner's pointer to the panel, cleared when a popover deletes the panel with itself.
    void SetOwnerSlot(_QNSmilePanel** slot) { _ownerSlot = slot; }
    // Each time the panel is shown.
    void Refresh();

    // The pick at (x, y) in the text box of the category; whether the text had glyphs.
    bool PickEmojiAt(int category, float x, float y);
    void PickEmote(int id);
    // The category whose title lies nearest the top of the view becomes the selected one.
    void OnScrolled(void* unused = nullptr);

    bool IsCoolingDown() const { return _cooldown.IsActive(); }
    _QNGUIButton* GetTab(int category) const { return _tabs[size_t(category)]; }
    _QNGUIComponent* GetContent(int category) const { return _contents[size_t(category)]; }
    _QNGUITextBox* GetTitle(int category) const { return _titles[size_t(category)]; }
    _QNGUIVBox* GetList() const { return _list; }
    _QNGUIComponent* GetGrid() const { return _contents[0]; }

private:
    void BuildGrid(float listWidth);
    void UpdateTabAlphas();
    bool OnTabTapped(_QNGUIComponent* sender);
    bool OnEmojiTapped(_QNGUIComponent* sender);
    bool OnEmoteTapped(_QNGUIComponent* sender);
    void OnCooldownEnded(void* unused);

    std::array<_QNGUIButton*, kCategories> _tabs{};
    std::array<_QNGUIComponent*, kCategories> _contents{};
    std::array<_QNGUITextBox*, kCategories> _titles{};
    _QNGUIVBox* _list = nullptr;
    _QNCallback* _emojiCallback = nullptr;
    _QNCallback* _emoteCallback = nullptr;
    _QNTimer _cooldown;
    _QNSmilePanel** _ownerSlot = nullptr;
};
