#pragma once

#include <memory>
#include <string>

class _QNNetworkServices;

// The application root: creates every engine and game service in a fixed order, runs the second
// start-up phase, drives the per-frame update and draw, saves the persistent data when the
// application leaves the foreground or ends, and destroys the services in a fixed order.
// Exactly one exists at a time; the platform layer owns it.
class _QNCore
{
public:
    _QNCore();
    _QNCore(const _QNCore&) = delete;
    _QNCore& operator=(const _QNCore&) = delete;
    ~_QNCore();

    // A null or empty text keeps the old value.
    void SetAppName(const char* name);
    void SetVersion(const char* version);
    const std::string& GetAppName() const { return _appName; }
    const std::string& GetVersion() const { return _version; }

    void Init();
    void FinishInit();
    void Update(float dt);
    void Draw();
    void OnEnterBackground();
    void OnEnterForeground();
    void SaveState();
    void OnMemoryWarning() {}

    // Written by the platform after construction.
    float width = 100.0f;
    float height = 100.0f;
    float contentScale = 1.0f;

    // Set while a screen switch runs: the frame step is capped.
    bool IsClamped() const { return _clamp; }
    void SetClamped(bool clamp) { _clamp = clamp; }
    // Clear while the application is inactive or a full-screen advertisement shows.
    bool IsActive() const { return _active; }
    void SetActive(bool active) { _active = active; }
    // Re-armed by the launch screen once the packs are downloaded.
    void ArmFinishInit() { _finishInitPending = true; }
    bool IsFinishInitPending() const { return _finishInitPending; }

    float GetBackgroundStamp() const { return _backgroundStamp; }

    // Language ids of the options and the variants a first run sets for them.
    static constexpr int kLanguageRussian = 1;
    static constexpr int kLanguageTurkish = 3;
    static constexpr int kVariantNarde = 0;
    static constexpr int kVariantTavla = 4;

    static constexpr float kMaxClampedStep = 0.05f;
    static constexpr float kSessionKeepAlive = 300.0f;

private:
    // The options hold no language yet: take the device's, and its first-run defaults.
    void ApplyLanguageDefaults();

    std::unique_ptr<_QNNetworkServices> _networkServices;
    std::string _appName;
    std::string _version;
    float _backgroundStamp = 0.0f;
    bool _clamp = true;
    bool _active = true;
    bool _finishInitPending = true;
};

// The platform layer creates and deletes the root; null outside its life.
extern _QNCore* g_QNCore;

// Used by the platform when the application resigns or regains active state and around
// full-screen advertisements; nothing happens without a sound manager.
void MuteSound();
void UnmuteSound();
