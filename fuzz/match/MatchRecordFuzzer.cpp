// Reads arbitrary bytes as a match record, in the mode the first byte chooses (0 against the
// computer, 1 two players, 2 the nearby guest, 3 online), and plays what came of it for a few
// seconds of frames: a record from a file, a peer or the server never crashes the game.
#include "QNConfig.h"
#include "QNEventBus.h"
#include "QNGame.h"
#include "QNGameTime.h"
#include "QNLog.h"
#include "QNMatch.h"
#include "QNNetworkPacket.h"
#include "QNPlatformClock.h"
#include "QNRandom.h"
#include "QNTimerManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

constexpr float kFrame = 1.0f / 30.0f;
constexpr int kFrames = 240;

void SetUpOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Archives of matches that end go to a scratch folder, never to the user's.
    char folder[] = "/tmp/velmora-fuzz-XXXXXX";
    if (mkdtemp(folder) != nullptr)
        setenv("VELMORA_DATA_DIR", folder, 1);
    PlatformEnableVirtualClock(1700000000);
    g_QNEventBus = new _QNEventBus;
    g_QNTimerManager = new _QNTimerManager;
    g_QNRandom = new _QNRandom(5489u);
    g_QNConfig = new _QNConfig;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    SetUpOnce();
    static constexpr int kModes[] = {0, 1, 2, 3};
    const int mode = kModes[data[0] % 4];
    auto record = std::make_unique<_QNNetworkPacket>(data + 1, size - 1);
    if (CreateGame([] { return std::make_unique<_QNGame>(); }, mode, std::move(record), false) != nullptr) {
        g_QNGame->GetMatch()->Start();
        for (int i = 0; i < kFrames && g_QNGame != nullptr; ++i) {
            PlatformAdvanceVirtualClock(kFrame);
            g_QNGame->Update();
            g_QNTimerManager->Update(kFrame);
        }
    }
    DestroyGame();
    _QNLog::Instance().Clear();
    return 0;
}
