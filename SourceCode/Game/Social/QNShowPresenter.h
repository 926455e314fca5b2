#pragma once

#include "QNGUIComponent.h"
#include "QNGUIHBox.h"
#include "QNPresenterPage.h"
#include "QNTimer.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class _QNBackButton;
class _QNCallback;
class _QNCheckBox;
class _QNGUIImage;
class _QNGreenButton;
class _QNHTTPQuery;
class _QNLoading;
class _QNShowPresenter;

// The presenter's horizontal pager: tells the presenter when a drag ends and offers it pan gestures.
class _QNPresenterCarousel : public _QNGUIHBox
{
public:
    explicit _QNPresenterCarousel(_QNShowPresenter* owner) : _owner(owner) {}
    void DragEnded(_QNInputManager::Touch* touch) override;
    // The horizontal amount of the pan under way.
    float GetGestureX() const { return _lastGesture[2]; }

private:
    _QNShowPresenter* _owner;
};

// The full-screen presenter of picture pages: a dimmed screen, a paged carousel of framed pictures
// fetched from the asset server, page dots, a close button and optionally one action button.
class _QNShowPresenter : public _QNGUIComponent
{
public:
    static constexpr float kFadeInSeconds = 0.5f;
    static constexpr float kFadeOutSeconds = 0.15f;
    static constexpr float kPageSeconds = 0.15f;
    // Page changes wait for the touch handling under way to finish.
    static constexpr float kPageDelay = 0.001f;
    static constexpr float kPanThreshold = 30.0f;
    static constexpr int kMaxFailures = 3;

    _QNShowPresenter();
    ~_QNShowPresenter() override;

    // Owned; replaces (and deletes) the previous one. Run once with null when the presenter closes.
    void SetCloseCallback(_QNCallback* callback);
    void SetPages(std::vector<_QNPresenterPage> pages);
    // Plays "notification", fades in and goes to page 0.
    void Show();
    void GoToPage(int index);
    // Hides the page spinner.
    void HideBusy();

    // The GUI manager's factory: made, given the pages and the close callback, and shown.
    static _QNGUIComponent* Create(std::vector<_QNPresenterPage> pages, _QNCallback* onClosed);
    // "~2x" on tablets above 1x and on 3x phones, else "~1x".
    static const char* PictureSuffix();
    // Flicks faster than this (points per second) turn a page.
    static float FlickSpeed();

    int GetCurrentPage() const { return _currentPage; }
    int GetPageCount() const { return static_cast<int>(_pictures.size()); }
    _QNPresenterCarousel* GetCarousel() const { return _carousel; }
    _QNLoading* GetSpinner() const { return _spinner; }
    _QNBackButton* GetCloseButton() const { return _closeButton; }
    _QNGreenButton* GetActionButton() const { return _actionButton; }
    const std::vector<_QNCheckBox*>& GetDots() const { return _dots; }
    _QNGUIImage* GetPicture(int page) const;
    bool IsPending(int page) const;
    int GetFailedDownloads() const { return _failedDownloads; }
    bool IsClosing() const { return _closing; }

    // From the carousel.
    void OnDragEnded();

private:
    void BuildPage(int index, const _QNPresenterPage& page, float x);
    void StartDownload(const std::string& url);
    void OnDownload(_QNHTTPQuery* query, int status);
    void ChangePageLater(int index);
    void OnPageTimer(void* argument);
    bool OnPageTapped(_QNGUIComponent* page);
    bool OnCarouselGesture(_QNGUIComponent* carousel);
    void OnScrollEnd(void* argument);
    void OnDotChanged(void* dot);
    bool OnDotVeto(_QNCheckBox* dot);
    bool OnCloseTapped(_QNGUIComponent* button);
    bool OnActionTapped(_QNGUIComponent* button);
    void Close();
    void OnFadedOut(void* argument);
    void UpdateSpinner();

    _QNBackButton* _closeButton = nullptr;
    _QNCallback* _closeCallback = nullptr;
    _QNPresenterCarousel* _carousel = nullptr;
    _QNLoading* _spinner = nullptr;
    _QNGreenButton* _actionButton = nullptr;
    std::map<std::string, _QNGUIImage*> _pendingImages;
    std::map<std::string, int64_t> _downloads;
    std::vector<_QNCheckBox*> _dots;
    int _failedDownloads = 0;
    int _currentPage = -1;
    std::unique_ptr<_QNCallback> _action;
    _QNTimer _pageTimer;
    int _targetPage = -1;
    // Per page: its picture and its picture's address (empty when the name was refused).
    std::vector<_QNGUIImage*> _pictures;
    std::vector<std::string> _addresses;
    std::map<std::string, std::string> _cacheFiles;
    float _pageWidth = 0.0f;
    bool _closing = false;
};
