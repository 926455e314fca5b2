#pragma once

#include <string>
#include <vector>

// Test and development input for headless runs: mouse presses, moves and releases at window
// pixels, keys and screenshots, each at a frame offset after a sync point, so start-up or download
// time shifts nothing. One step per line:
//
//   # a comment
//   screen N [within SECONDS]   sync point: frames run until screen kind N is shown (at most 120 s
//                               of the virtual clock unless told); the offsets below count from here
//   until STATE [within SECONDS]
//                               sync point: frames run until the application reports the named
//                               state (EngineRoot::IsReady), as when another program's moves come
//   F down X Y                  F frames after the sync point: left button pressed at (X, Y)
//   F move X Y                  the mouse moved (with the button held)
//   F up X Y                    left button released
//   F key NAME                  escape, return, f5, left, right or c, as the window's keys
//   F text WORDS                the keyboard's text: the rest of the line, spaces inside kept (no "#")
//   F shot FILE.png             the frame drawn then, as a PNG
//   F quit                      ends the run here
//
// Offsets never go back within a block; several steps may share a frame, in the order written.
class ScriptedInput
{
public:
    struct Step
    {
        enum Kind
        {
            kScreen,
            kUntil,
            kDown,
            kMove,
            kUp,
            kKey,
            kText,
            kShot,
            kQuit
        };
        Kind kind = kScreen;
        int frame = 0;       // after the last sync point
        int x = 0, y = 0;    // window pixels
        int screen = 0;      // kScreen: the kind waited for
        int waitFrames = 0;  // kScreen, kUntil: the most frames waited
        std::string text;    // kKey: the key's name; kText: the text; kShot: the file; kUntil: the state
        int line = 0;
    };

    // What running a script needs of the application.
    class Host
    {
    public:
        virtual ~Host() = default;
        // Draws one frame on the virtual clock.
        virtual void Frame() = 0;
        // The screen kind the player sees once its switch has ended; -1 otherwise.
        virtual int ShownScreen() = 0;
        // phase 0 press, 1 move, 2 release, at window pixels.
        virtual void Mouse(int phase, int x, int y) = 0;
        virtual void Key(const std::string& name) = 0;
        // Text typed on the keyboard (UTF-8), as the window's text input brings it.
        virtual void Text(const std::string& text) = 0;
        virtual bool Screenshot(const std::string& file) = 0;
        // Whether the application is in the named state (sync points "until").
        virtual bool IsReady(const std::string& state)
        {
            (void)state;
            return false;
        }
        // Between the frames of an "until" wait: the other program moves in real time, so the
        // waiting one keeps its clock to real time, neither ahead of it nor behind.
        virtual void Pause() {}
        // The run was ended from outside (SIGINT, SIGTERM): no more frames come.
        virtual bool Ended() { return false; }
    };

    // Decides the steps as the frames go, in place of a file: the tools that write scripts run the
    // game with one and note what it did.
    class Driver
    {
    public:
        virtual ~Driver() = default;
        // Runs its steps through the host; false with the reason when it could not go on.
        virtual bool Drive(Host& host, std::string& error) = 0;
    };

    static constexpr int kFramesPerSecond = 60;
    static constexpr int kDefaultWaitSeconds = 120;

    // False with "NAME:LINE: what is wrong".
    bool Parse(const std::string& text, const std::string& name, std::string& error);
    bool Load(const std::string& path, std::string& error);

    // Runs every step; false with the reason when a sync point never came or a shot failed. A run
    // the host reports ended stops there, as a quit step would.
    bool Run(Host& host, std::string& error) const;

    const std::vector<Step>& Steps() const { return _steps; }

    static bool IsKeyName(const std::string& name);

private:
    std::vector<Step> _steps;
    std::string _name;
};
