#pragma once

#include "QNGUI.h"
#include "QNGUIComponent.h"
#include "QNInputManager.h"
#include "SceneHost.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

// A component that writes every touch, key, gesture and timer event reaching its own handlers
// into a shared log as "name:event"; `answer` is what its callbacks return.
class Probe : public _QNGUIComponent
{
public:
    Probe(std::vector<std::string>& log, std::string name, float x, float y, float w, float h)
        : _log(log), _name(std::move(name))
    {
        SetPosition(x, y);
        SetSize(w, h);
        _enabled = true;
        _touchable = true;
        SetTouchDownCallback(new _QNDefaultTouchCallback<Probe>(this, &Probe::Down));
        SetTouchUpInsideCallback(new _QNDefaultTouchCallback<Probe>(this, &Probe::UpInside));
        SetTouchUpOutsideCallback(new _QNDefaultTouchCallback<Probe>(this, &Probe::UpOutside));
        SetKeyPressCallback(new _QNDefaultKeyPressCallback<Probe>(this, &Probe::Key));
        _touchMovedInsideCallback = new _QNDefaultTouchCallback<Probe>(this, &Probe::MovedInside);
        _touchMovedOutsideCallback = new _QNDefaultTouchCallback<Probe>(this, &Probe::MovedOutside);
    }

    void HoldTimer(float interval, bool oneShot)
    {
        SetTimerCallback(new _QNDefaultTouchCallback<Probe>(this, &Probe::Timer), interval, oneShot);
    }

    bool OnGesture(int state, float, float, float tx, float ty) override
    {
        std::ostringstream text;
        text << _name << ":gesture " << state << " " << tx << " " << ty;
        _log.push_back(text.str());
        return gestureAnswer;
    }

    const std::string& Name() const { return _name; }

    bool answer = false;
    bool gestureAnswer = false;

private:
    bool Note(const char* event)
    {
        _log.push_back(_name + ":" + event);
        return answer;
    }
    bool Down(_QNGUIComponent*) { return Note("down"); }
    bool UpInside(_QNGUIComponent*) { return Note("up-in"); }
    bool UpOutside(_QNGUIComponent*) { return Note("up-out"); }
    bool MovedInside(_QNGUIComponent*) { return Note("moved-in"); }
    bool MovedOutside(_QNGUIComponent*) { return Note("moved-out"); }
    bool Timer(_QNGUIComponent*) { return Note("timer"); }
    bool Key(int code, _QNGUIComponent*) { return Note(("key " + std::to_string(code)).c_str()); }

    std::vector<std::string>& _log;
    std::string _name;
};

// A started GUI root over a headless 320 x 200 screen, with its input manager. Layer 0 holds a
// touchable "floor" filling the screen, so what falls through every layer shows in the log.
class InputScene : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.Ok()) << host.Error();
        g_QNInputManager = &input;
        g_QNGUI = &gui;
        gui.Start(320, 200, 1);
        floor = new Probe(log, "floor", 0, 0, 320, 200);
        gui.Append(floor, kLayerScreen);
    }
    void TearDown() override
    {
        g_QNGUI = nullptr;
        g_QNInputManager = nullptr;
    }

    Probe* Add(const std::string& name, float x, float y, float w, float h, _QNGUIComponent* parent = nullptr)
    {
        auto* probe = new Probe(log, name, x, y, w, h);
        if (parent)
            parent->AddSubview(probe);
        else
            gui.Append(probe, kLayerDialog);
        return probe;
    }

    // Runs a script of steps, one dispatch or wait each:
    //   "b1 x y", "m1 x y", "e1" (several may share a step: one batch), "c" (cancel),
    //   "hold s" (frames of 1/60 s), "key n", "pan state x y tx ty".
    // Touches the input manager refuses log "refused".
    void Run(const std::vector<std::string>& steps)
    {
        gui.Update(0);
        for (const std::string& step : steps)
        {
            std::istringstream in(step);
            std::string op;
            int phase = -1;
            bool accepted = false;
            while (in >> op)
            {
                if (op == "hold")
                {
                    float seconds;
                    in >> seconds;
                    for (int frames = static_cast<int>(seconds * 60 + 0.5f); frames > 0; --frames)
                        gui.Update(1.0f / 60.0f);
                }
                else if (op == "key")
                {
                    int code;
                    in >> code;
                    input.OnKey(code);
                }
                else if (op == "pan")
                {
                    int state;
                    float x, y, tx, ty;
                    in >> state >> x >> y >> tx >> ty;
                    input.OnGesture(state, x, y, tx, ty);
                }
                else if (op == "c")
                {
                    input.OnTouch(kTouchCancelled, nullptr, 0, 0);
                    phase = kTouchEnded;
                    accepted = true;
                }
                else
                {
                    phase = op[0] == 'b' ? kTouchBegan : op[0] == 'm' ? kTouchMoved : kTouchEnded;
                    const void* finger = &fingers[op[1] - '0'];
                    float x = 0, y = 0;
                    if (phase != kTouchEnded)
                        in >> x >> y;
                    if (input.OnTouch(phase, finger, x, y))
                        accepted = true;
                    else
                        log.push_back("refused");
                }
            }
            if (accepted)
                input.DispatchTouches(phase);
        }
    }

    std::string Log() const
    {
        std::string text;
        for (const std::string& entry : log)
            text += (text.empty() ? "" : ", ") + entry;
        return text;
    }

    SceneHost host{320, 200};
    _QNInputManager input;
    _QNGUI gui;
    std::vector<std::string> log;
    Probe* floor = nullptr;
    char fingers[10] = {};
};
