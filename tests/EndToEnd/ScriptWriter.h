#pragma once
// Drives the game in this process as a player would, by mouse at window pixels, and writes down
// every step as a script the real program can play again: frame offsets count from the last
// "screen N" sync point, exactly as the program's script runner counts them.

#include "AppDelegate.h"
#include "GLViewController.h"
#include "QNGUI.h"
#include "QNGUIButton.h"
#include "QNGUIComponent.h"
#include "QNGUIManager.h"
#include "QNFormat.h"
#include "QNGUITextBox.h"
#include "ScriptedInput.h"

#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

class ScriptWriter : public ScriptedInput::Driver
{
public:
    // Shots are written into `shotFolder` while the script names only the file.
    ScriptWriter(AppDelegate& app, std::string shotFolder) : _app(app), _shotFolder(std::move(shotFolder)) {}

    const std::string& Script() const { return _script; }
    const std::string& Failure() const { return _failure; }

protected:
    // The road itself; false (after Fail) when the game did not do what a player expects.
    virtual bool Walk() = 0;

    bool Drive(ScriptedInput::Host& host, std::string& error) override
    {
        _host = &host;
        const bool walked = Walk();
        Line(std::to_string(_sinceSync) + " quit");
        error = _failure;
        return walked;
    }

    bool Fail(const std::string& why)
    {
        if (_failure.empty())
            _failure = why;
        return false;
    }

    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            _host->Frame();
            AfterFrame();
            ++_sinceSync;
            TakeTheMoveOffer();
        }
    }

    // The offer to move the purchases, shown at every sign-in, is taken as a player would (its
    // "Continue"), so the roads of other features need not know of it; a road about the offer
    // itself clears this.
    bool _takeMoveOffer = true;

    // The offer to move the purchases, which comes at a pace of its own after the first sign-in,
    // taken from a sync on its button, so that a script played again taps it once it is there; a
    // writer that calls this clears _takeMoveOffer first.
    bool TakeTheMoveOfferOnceOpen()
    {
        Comment("the offer to move the purchases, shown at sign-in, taken");
        if (!TapWhenOpen("Continue", 120))
            return false;
        Frames(60);
        return true;
    }

    // Runs after every frame the writer draws: a server the test runs in this process answers here.
    virtual void AfterFrame() {}

    void Comment(const std::string& text) { Line("# " + text); }

    // A sync point: frames until the screen kind is shown, then offsets count from there.
    bool WaitScreen(int kind, int seconds = 120)
    {
        Line("screen " + std::to_string(kind) + " within " + std::to_string(seconds));
        for (int waited = 0; _host->ShownScreen() != kind; ++waited)
        {
            if (waited >= seconds * ScriptedInput::kFramesPerSecond)
                return Fail("screen " + std::to_string(kind) + " was not shown");
            _host->Frame();
            AfterFrame();
        }
        _sinceSync = 0;
        return true;
    }

    // A sync point on a state the application reports (EngineRoot::IsReady): frames until it holds,
    // then offsets count from there.
    bool WaitReady(const std::string& state, int seconds = 120)
    {
        Line("until " + state + " within " + std::to_string(seconds));
        for (int waited = 0; !_host->IsReady(state); ++waited)
        {
            if (waited >= seconds * ScriptedInput::kFramesPerSecond)
                return Fail("waited in vain for " + state);
            _host->Frame();
            AfterFrame();
            _host->Pause();
        }
        _sinceSync = 0;
        return true;
    }

    // Frames until the condition holds (checked before each frame), at most `seconds`.
    bool WaitUntil(const std::function<bool()>& condition, const std::string& what, int seconds = 60)
    {
        for (int waited = 0; !condition(); ++waited)
        {
            if (waited >= seconds * ScriptedInput::kFramesPerSecond)
                return Fail("waited in vain for " + what);
            Frames(1);
        }
        return true;
    }

    ScriptedInput::Host& Host() { return *_host; }

    // The topmost button showing the caption, tapped once its panel has opened, as a player's eye
    // waits for it: a sync on the button, half a second, the tap.
    bool TapWhenOpen(const std::string& caption, int seconds = 30)
    {
        std::string state = "button=" + caption;
        for (char& c : state)
            c = c == ' ' ? '_' : c;
        if (!WaitReady(state, seconds))
            return false;
        Frames(30);
        return Tap(FindButton(caption.c_str()), caption);
    }

    // A key by its script name (escape, return, ...).
    void Key(const std::string& name)
    {
        Line(std::to_string(_sinceSync) + " key " + name);
        _host->Key(name);
    }

    // Text typed on the keyboard, as a script's "text" step.
    void Type(const std::string& text)
    {
        Line(std::to_string(_sinceSync) + " text " + text);
        _host->Text(text);
    }

    void Press(float x, float y) { Mouse("down", 0, x, y); }
    void MoveTo(float x, float y) { Mouse("move", 1, x, y); }
    void Release(float x, float y) { Mouse("up", 2, x, y); }

    // A tap at a point of the logical screen, held for two frames.
    void Tap(float x, float y)
    {
        Press(x, y);
        Frames(2);
        Release(x, y);
    }
    bool Tap(_QNGUIComponent* component, const std::string& what)
    {
        if (!component)
            return Fail("nothing to tap for " + what);
        float x = 0, y = 0;
        Centre(component, x, y);
        Tap(x, y);
        return true;
    }
    // A drag between points of the logical screen, in even steps a frame apart, held still for
    // `hold` frames before the release.
    void Drag(float fromX, float fromY, float toX, float toY, int steps = 8, int hold = 0)
    {
        Press(fromX, fromY);
        Frames(1);
        for (int i = 1; i <= steps; ++i)
        {
            MoveTo(fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
            Frames(1);
        }
        Frames(hold);
        Release(toX, toY);
    }

    bool Shot(const std::string& name)
    {
        Line(std::to_string(_sinceSync) + " shot " + name + ".png");
        if (!_host->Screenshot(_shotFolder + "/" + name + ".png"))
            return Fail("cannot write the shot " + name);
        return true;
    }

    static void Centre(const _QNGUIComponent* component, float& x, float& y)
    {
        const _QNPoint* quad = component->GetQuad();
        x = (quad[0].x + quad[1].x + quad[2].x + quad[3].x) / 4.0f;
        y = (quad[0].y + quad[1].y + quad[2].y + quad[3].y) / 4.0f;
    }

    // Every component a player sees, bottom first, the way the GUI draws them.
    static void Visit(const std::function<void(_QNGUIComponent*)>& visit)
    {
        for (int layer = 0; layer < _QNGUI::kLayerCount; ++layer)
            VisitTree(g_QNGUI ? g_QNGUI->GetLayer(layer) : nullptr, visit);
    }
    template <class T>
    static T* FindTop(const std::function<bool(T*)>& match = nullptr)
    {
        T* found = nullptr;
        Visit([&](_QNGUIComponent* component) {
            if (auto* candidate = dynamic_cast<T*>(component); candidate && (!match || match(candidate)))
                found = candidate;
        });
        return found;
    }
    // The topmost button showing the caption that takes taps.
    static _QNGUIButton* FindButton(const char* caption)
    {
        return FindTop<_QNGUIButton>([caption](_QNGUIButton* button) {
            const _QNGUITextBox* text = button->GetCaptionLayer();
            return text && text->GetText() && std::strcmp(text->GetText(), caption) == 0;
        });
    }
    // The topmost text box showing the text.
    static _QNGUITextBox* FindText(const char* shown)
    {
        return FindTop<_QNGUITextBox>([shown](_QNGUITextBox* text) {
            return text->GetText() && std::strcmp(text->GetText(), shown) == 0;
        });
    }

private:
    static void VisitTree(_QNGUIComponent* component, const std::function<void(_QNGUIComponent*)>& visit)
    {
        if (!component || !component->_visible || component->IsCulled() || component->GetEffectiveAlpha() <= 0.0f)
            return;
        visit(component);
        for (int i = 0; i < component->GetSubviewCount(); ++i)
            VisitTree(component->GetSubview(i), visit);
    }

    void Line(const std::string& line) { _script += line + "\n"; }

    void TakeTheMoveOffer()
    {
        _QNGUIComponent* presenter = g_QNGUIManager ? g_QNGUIManager->GetPresenter() : nullptr;
        if (!presenter)
            _offerTaken = nullptr;
        if (!_takeMoveOffer || _takingOffer || !presenter || presenter == _offerTaken ||
            presenter->GetEffectiveAlpha() < 255.0f)
            return;
        _QNGUIButton* button = FindButton(LookupText("Continue"));
        if (!button || !IsInside(button, presenter))
            return;
        _takingOffer = true;
        _offerTaken = presenter;
        Comment("the offer to move the purchases, taken");
        Tap(button, "Continue");
        _takingOffer = false;
    }
    static bool IsInside(const _QNGUIComponent* component, const _QNGUIComponent* ancestor)
    {
        for (; component; component = component->GetParent())
            if (component == ancestor)
                return true;
        return false;
    }

    void Mouse(const char* word, int phase, float x, float y)
    {
        // Logical points to window pixels: the headless window is the frame itself.
        const float scale = static_cast<float>(_app.Controller()->PixelHeight()) / _QNGUIComponent::ScreenHeight();
        const int px = static_cast<int>(x * scale + 0.5f);
        const int py = static_cast<int>(y * scale + 0.5f);
        Line(std::to_string(_sinceSync) + " " + word + " " + std::to_string(px) + " " + std::to_string(py));
        _host->Mouse(phase, px, py);
    }

    AppDelegate& _app;
    std::string _shotFolder;
    ScriptedInput::Host* _host = nullptr;
    std::string _script;
    std::string _failure;
    int _sinceSync = 0;
    bool _takingOffer = false;
    const _QNGUIComponent* _offerTaken = nullptr;  // compared only, never followed
};

// The shots a written script takes, by name without ".png".
inline std::vector<std::string> ShotsOf(const std::string& script)
{
    std::vector<std::string> shots;
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);)
        if (const size_t at = line.find(" shot "); at != std::string::npos && line[0] != '#')
            shots.push_back(line.substr(at + 6, line.size() - at - 10));  // without ".png"
    return shots;
}
