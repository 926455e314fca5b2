/*
 * Gives tests a running engine root on an off-screen GL surface, with helpers to observe it and to
 * change its surroundings. Each test gets its own home folder, surface and root, and a restart
 * within a test replaces only the root. Events and timer ticks land in one recorder, in the order
 * they happen. The root is ended before its surface, so its clean-up still has a GL context.
 */
#pragma once

#include "DeviceClass.h"
#include "HeadlessSurface.h"
#include "QNCallback.h"
#include "QNCore.h"
#include "QNEventId.h"
#include "QNTimerManager.h"
#include "RootTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Runs during static initialisation, before a test can open OpenAL. The last argument 0 keeps a
// driver the environment already names.
inline const bool kNullOutput = [] {
    setenv("ALSOFT_DRIVERS", "null", 0);
    return true;
}();

struct Recorder
{
    std::vector<std::string> events;
    std::function<void(int)> onEvent;
    void Background(void*) { Note(kEventEnteredBackground); }
    void Foreground(void*) { Note(kEventEnteredForeground); }
    void Tick(void*) { events.push_back("tick"); }
    // The event is stored before the hook runs, so a hook that reads the list finds its own event
    // there. An empty hook is skipped.
    void Note(int id)
    {
        events.push_back(std::to_string(id));
        if (onEvent)
            onEvent(id);
    }
};

// A started engine root on a small headless GL context.
class CoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failure here leaves SetUp before a root exists; gtest then skips the test body but
        // still calls TearDown, where resetting the null root does nothing.
        ASSERT_TRUE(surface.Create(64, 32)) << surface.Error();
        surface.MakeCurrent();
        surface.Bind();
        SetDeviceProfile(DefaultDeviceProfile());  // the packaged pack list of a 2x phone
        ClassifyDevice();
        Start();
    }
    // A new root, as the platform makes one at launch and after a language change.
    void Start()
    {
        // The assignment builds the new root before deleting an old one. A test that restarts must
        // therefore call core.reset() first, or two roots overlap and share the global slots.
        core = std::make_unique<_QNCore>();
        // The size is in points: 32 by 16 at scale 2 matches the 64 by 32 pixels of the surface.
        core->width = 32.0f;
        core->height = 16.0f;
        core->contentScale = 2.0f;
        core->Init();
    }
    void TearDown() override
    {
        core.reset();
        surface.Destroy();
    }
    void Schedule(float interval)
    {
        g_QNTimerManager->Schedule(new _QNDefaultCallback<Recorder>(&recorder, &Recorder::Tick), nullptr, false, interval);
    }
    int Ticks() const { return static_cast<int>(std::count(recorder.events.begin(), recorder.events.end(), "tick")); }

    TempHome home;
    HeadlessSurface surface;
    std::unique_ptr<_QNCore> core;
    Recorder recorder;
};

// Sets the device's preferred language for the scope; the locale variables are put back after.
class DeviceLanguage
{
public:
    explicit DeviceLanguage(const char* code)
    {
        // All four variables are cleared, so a locale from the machine running the tests cannot
        // compete with the requested code. An unset variable is saved as nullopt, apart from one
        // set to empty text, and the destructor unsets it again.
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            _saved.emplace_back(value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
        setenv("LANGUAGE", code, 1);
    }
    ~DeviceLanguage()
    {
        for (size_t i = 0; i < kNames.size(); ++i) {
            if (_saved[i])
                setenv(kNames[i], _saved[i]->c_str(), 1);
            else
                unsetenv(kNames[i]);
        }
    }

private:
    static constexpr std::array<const char*, 4> kNames{"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    // Entry i belongs to kNames[i]; the destructor relies on that order.
    std::vector<std::optional<std::string>> _saved;
};
