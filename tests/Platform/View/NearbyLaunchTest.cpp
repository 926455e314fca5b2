#include "AppDelegate.h"
#include "DeviceClass.h"
#include "MultipeerConectivity.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Notes whether the nearby link exists while the engine root is built and destroyed.
struct LinkSeen
{
    bool atStart = false;
    bool atEnd = false;
    bool started = false;
};

class WatchingRoot : public EngineRoot
{
public:
    explicit WatchingRoot(LinkSeen& seen) : _seen(seen)
    {
        MultipeerConectivity* link = MultipeerConectivity::sharedInstanceIfAny();
        _seen.atStart = link != nullptr;
        // The game searches: the link's sockets are open when the program ends.
        if (link != nullptr)
        {
            link->start();
            _seen.started = link->GetSessionPort() != 0;
        }
    }
    ~WatchingRoot() override { _seen.atEnd = MultipeerConectivity::sharedInstanceIfAny() != nullptr; }
    void Update(float) override {}
    void Draw() override {}

private:
    LinkSeen& _seen;
};

TEST(NearbyLaunch, TheLinkExistsFromLaunchAndIsDisposedAtExit)
{
    setenv("VELMORA_NEARBY_PORT", "0", 1);
    setenv("VELMORA_NEARBY_BEACONS", "127.0.0.1:9", 1);
    AppDelegate::Options options;
    options.headless = true;
    options.frames = 2;
    LinkSeen seen;
    AppDelegate app;
    EXPECT_EQ(app.Run(options, [&seen](const EngineSetup&) { return std::make_unique<WatchingRoot>(seen); }), 0);
    EXPECT_TRUE(seen.atStart);
    EXPECT_TRUE(seen.started);
    EXPECT_TRUE(seen.atEnd);  // the root goes first, the link after it
    EXPECT_EQ(MultipeerConectivity::sharedInstanceIfAny(), nullptr);
    SetDeviceProfile(DefaultDeviceProfile());
    unsetenv("VELMORA_NEARBY_PORT");
    unsetenv("VELMORA_NEARBY_BEACONS");
}

}  // namespace
