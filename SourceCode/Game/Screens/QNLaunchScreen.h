#pragma once

#include "QNBaseScreen.h"
#include "QNTimer.h"

#include <string>

class _QNGUIButton;
class _QNGUIImage;
class _QNGUITextBox;
class _QNTips;

// What the launch screen needs of the pack downloads and the connection; the engine's resource
// manager by default, a script in tests.
class _QNDownloads
{
public:
    virtual ~_QNDownloads() = default;
    // A pack list of version 1 or more with no download pending.
    virtual bool IsComplete() const;
    virtual long long GetDone() const;
    virtual long long GetTotal() const;
    virtual int GetRetries() const;
    virtual void Start();
    virtual void Retry(bool fresh);
    virtual bool IsInternetAvailable() const;
};

// Screen kind 7: shown while resource packs are missing. It drives their downloads, shows the
// progress in megabytes with tips above, retries on failure, and switches to the menu once every
// pack is present.
class _QNLaunchScreen : public _QNBaseScreen
{
public:
    static constexpr float kRetryDelay = 3.0f;
    static constexpr float kMenuDelay = 0.1f;

    // Not owned; null brings back the engine's own.
    static void SetDownloads(_QNDownloads* downloads);

    _QNLaunchScreen();
    ~_QNLaunchScreen() override;

    void BuildUI() override;
    void OnShown() override;
    void HandleIntent(_QNIntent* intent) override;
    // Leaving the launch screen shows a plain black cover.
    bool HidesLoadingContent() override { return true; }

    void StartUpdate();
    void SetProgress(float fraction);

    // The status shown, 1 to 6.
    int GetStatus() const { return _status; }
    _QNGUITextBox* GetStatusText() const { return _statusText; }
    _QNGUIImage* GetBar() const { return _bar; }
    _QNGUIComponent* GetBarContainer() const { return _container; }
    _QNGUIComponent* GetProgressFrame() const { return _frame; }
    _QNGUIButton* GetRetryButton() const { return _retryButton; }
    _QNTips* GetTips() const { return _tips; }

private:
    void ShowStatus(int status, const std::string& text = {});
    void OnDownloadProgress(void* argument);
    void OnDownloadFailed(void* argument);
    void OnPacksReady(void* argument);
    void OnRetryTimer(void* argument);
    void OnMenuTimer(void* argument);
    bool OnRetry(_QNGUIComponent* sender);
    bool OnRetryKey(int keyCode, _QNGUIComponent* sender);

    _QNGUIImage* _bar = nullptr;
    _QNGUITextBox* _statusText = nullptr;
    _QNGUITextBox* _progressText = nullptr;
    _QNGUIComponent* _frame = nullptr;
    _QNGUIComponent* _container = nullptr;
    _QNGUIButton* _retryButton = nullptr;
    _QNTips* _tips = nullptr;
    _QNTimer _retryTimer;
    _QNTimer _menuTimer;
    int _status = 0;
};
