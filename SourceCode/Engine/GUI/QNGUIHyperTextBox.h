#pragma once

#include "QNGUITextBox.h"

#include <string>
#include <vector>

class _QNCallback;

// One link of a hyper text: its target in the marked-up text and its shown part in the plain text.
struct _QNHyperLink
{
    int targetStart = 0;
    int targetLength = 0;
    std::string target;
    int shownStart = 0;
    int shownLength = 0;
    _QNGUITextBox* overlay = nullptr;  // draws the shown part in the link colour; a child of the box
};

// A text with tappable links written "{target}shown text#". A target starting with "#" goes to the
// owner's link callback; a mail address opens the mail composer; a web link the browser.
class _QNGUIHyperTextBox : public _QNGUITextBox
{
public:
    _QNGUIHyperTextBox();
    ~_QNGUIHyperTextBox() override;

    void SetText(const char* text) override;
    bool OnTouchDown(_QNInputManager::Touch* touch) override;
    bool OnTouchUpInside(_QNInputManager::Touch* touch) override;
    bool OnTouchMovedInside(_QNInputManager::Touch* touch) override;
    bool OnTouchMovedOutside(_QNInputManager::Touch* touch) override;

    // For links made afterwards.
    void SetLinkColor(float r, float g, float b, float a) { _linkColor = {r, g, b, a}; }
    // Takes ownership; invoked with the box for a "#" target (the pressed link is set during the call).
    void SetLinkCallback(_QNCallback* callback);
    // Link index at a point of the box's local space, or -1.
    int FindLinkAt(float x, float y) const;

    // The text with its markup reduced to the shown parts; null for a null text or font, or an
    // empty result.
    static QNOwnedText GetPlainText(const char* text, const _QNFont* font);
    // The links of a text and its plain text.
    static std::vector<_QNHyperLink> ParseLinks(const char* text, const _QNFont* font, std::string& plain);

    const std::vector<_QNHyperLink>& GetLinks() const { return _links; }
    _QNGUITextBox* GetPressedLink() const { return _pressedLink; }

    bool _linksInFont2 = false;

private:
    void Release();

    std::string _rawText;
    bool _hasRaw = false;
    std::vector<_QNHyperLink> _links;
    _QNColor _linkColor{3, 138, 187.5f, 255};
    _QNColor _pressedLinkColor{255, 255, 255, 255};
    _QNGUITextBox* _pressedLink = nullptr;
    _QNCallback* _linkCallback = nullptr;
};
