/*
 * Shows a full-screen row of picture pages with dots, a close button and at most one action
 * button. Create builds it, hands over the pages and then shows it; the pages must come first,
 * because Show goes to page 0 and an index without a page is ignored. Drags, gestures, scroll ends
 * and taps on pages or dots all go through ChangePageLater, whose single timer leads to GoToPage.
 * Pictures come from the cache or from downloads that are matched to their page by URL. Closing
 * fades out, tells the owner and deletes the object.
 */
#include "QNShowPresenter.h"

#include "DeviceClass.h"
#include "QNBackButton.h"
#include "QNBaseNotification.h"
#include "QNCallback.h"
#include "QNCheckBox.h"
#include "QNCheckCallback.h"
#include "QNFileManager.h"
#include "QNGUIImage.h"
#include "QNGUIStretchedImage.h"
#include "QNGreenButton.h"
#include "QNHTTPManager.h"
#include "QNHTTPQuery.h"
#include "QNHTTPQueryCallback.h"
#include "QNLoading.h"
#include "QNLog.h"
#include "QNPhoto.h"
#include "QNSoundManager.h"
#include "QNTimerManager.h"
#include "QNTouchCallback.h"

#include <cmath>
#include <utility>

namespace
{
bool Tablet()
{
    return (DeviceClassFlags & kDeviceClassTablet) != 0;
}
float Pick(float tablet, float phone)
{
    return Tablet() ? tablet : phone;
}
void Play(const char* sound)
{
    if (g_QNSoundManager != nullptr)
        g_QNSoundManager->PlaySound(sound, 1.0f, 1.0f);
}
} // namespace

void _QNPresenterCarousel::DragEnded(_QNInputManager::Touch* touch)
{
    // The box finishes its own handling first; the presenter then reads the drag speed and may
    // plan a page change.
    _QNGUIHBox::DragEnded(touch);
    _owner->OnDragEnded();
}

_QNShowPresenter::_QNShowPresenter()
{
    _enabled = true;
    _touchable = true;
    SetSize(ScreenWidth(), ScreenHeight());

    _QNBaseNotification::AddDimLayer(this);

    _carousel = new _QNPresenterCarousel(this);
    _carousel->SetHorizontalScroll(true);
    _carousel->SetVerticalScroll(false);
    _carousel->SetSize(ScreenWidth(), Pick(482.0f, 241.0f));
    _carousel->SetPosition(0.0f, std::round((ScreenHeight() - _carousel->GetHeight()) / 2.0f));
    _carousel->SetGestureCallback(new _QNDefaultTouchCallback<_QNShowPresenter>(this, &_QNShowPresenter::OnCarouselGesture));
    _carousel->SetScrollEndCallback(new _QNDefaultCallback<_QNShowPresenter>(this, &_QNShowPresenter::OnScrollEnd));
    AddSubview(_carousel);

    _closeButton = new _QNBackButton();
    _closeButton->SetTouchUpInsideCallback(
        new _QNDefaultTouchCallback<_QNShowPresenter>(this, &_QNShowPresenter::OnCloseTapped));
    AddSubview(_closeButton);
}

_QNShowPresenter::~_QNShowPresenter()
{
    // The timer and the downloads call back into this object, so both are cancelled before it
    // goes.
    _pageTimer.Cancel();
    // Already null after a normal fade-out; this covers a presenter that is destroyed without one.
    delete _closeCallback;
    if (g_QNHTTPManager != nullptr)
        for (const auto& [url, id] : _downloads)
            g_QNHTTPManager->Cancel(id, false);
    _downloads.clear();
    _pendingImages.clear();
}

// Takes over onClosed. The presenter deletes itself after its fade-out, so the returned pointer
// must not be used or deleted once onClosed has run.
_QNGUIComponent* _QNShowPresenter::Create(std::vector<_QNPresenterPage> pages, _QNCallback* onClosed)
{
    auto* presenter = new _QNShowPresenter();
    presenter->SetCloseCallback(onClosed);
    presenter->SetPages(std::move(pages));
    presenter->Show();
    return presenter;
}

const char* _QNShowPresenter::PictureSuffix()
{
    // A tablet takes the large picture at 2x or 3x, a phone only at 3x; a phone at 2x gets "~1x".
    const bool large = Tablet() ? (DeviceClassFlags & (kDeviceClassScale2x | kDeviceClassScale3x)) != 0
                                : (DeviceClassFlags & kDeviceClassScale3x) != 0;
    return large ? "~2x" : "~1x";
}

float _QNShowPresenter::FlickSpeed()
{
    return Pick(1000.0f, 300.0f);
}

void _QNShowPresenter::SetCloseCallback(_QNCallback* callback)
{
    // Setting the same callback again must not delete it, as it is stored right after.
    if (callback != _closeCallback)
        delete _closeCallback;
    _closeCallback = callback;
}

// Meant to run once per presenter: pages and dots are appended, so a second call would add to the
// first. An empty list changes nothing.
void _QNShowPresenter::SetPages(std::vector<_QNPresenterPage> pages)
{
    if (pages.empty())
        return;
    // Set before the loop because BuildPage sizes each page with it.
    _pageWidth = Pick(860.0f, 430.0f);
    // The margin that centres the first page. On a tablet screen 1024 wide it is 82, so the pages
    // start at 82, 942 and 1802, and three of them make the content 2744 wide. Scrolling by whole
    // page widths then centres each page.
    const float first = std::round((ScreenWidth() - _pageWidth) / 2.0f);
    for (size_t i = 0; i < pages.size(); ++i)
        BuildPage(static_cast<int>(i), pages[i], first + _pageWidth * static_cast<float>(i));
    _carousel->SetContentSize(first * 2.0f + _pageWidth * static_cast<float>(pages.size()), _carousel->GetHeight());

    // A single page gets no dots.
    if (pages.size() >= 2) {
        float x = 0.0f;
        for (size_t i = 0; i < pages.size(); ++i) {
            auto* dot = new _QNCheckBox();
            dot->_tag = static_cast<int>(i);
            dot->SetCallbacks(new _QNDefaultCallback<_QNShowPresenter>(this, &_QNShowPresenter::OnDotChanged),
                              new _QNDefaultCheckCallback<_QNShowPresenter>(this, &_QNShowPresenter::OnDotVeto));
            dot->SetChecked(i == 0);
            dot->SetPosition(x, 0.0f);
            x += dot->GetWidth() + 5.0f;
            _dots.push_back(dot);
        }
        // The dots are first laid out from 0 to learn the row's width, then moved to the centre.
        // Three dots 20 wide leave x at 75; without the last gap the row is 70.
        const float row = x - 5.0f;
        const float left = std::round((ScreenWidth() - row) / 2.0f);
        const float top = _carousel->GetMarginY() + _carousel->GetHeight();
        for (_QNCheckBox* dot : _dots) {
            dot->SetPosition(left + dot->GetMarginX(), top);
            AddSubview(dot);
        }
    }

    // Walks from the back, so the last page with a button supplies the only action button. The
    // close button is hidden then, which leaves the action button as the way out.
    for (auto it = pages.rbegin(); it != pages.rend(); ++it) {
        if (!it->hasButton)
            continue;
        _action = std::move(it->action);
        _actionButton = new _QNGreenButton(32);
        _actionButton->SetText(it->caption.c_str(), 1, 1);
        _actionButton->SetPosition(std::round((ScreenWidth() - _actionButton->GetWidth()) / 2.0f),
                                   ScreenHeight() - Pick(40.0f, 10.0f) - _actionButton->GetHeight());
        _actionButton->SetTouchUpInsideCallback(
            new _QNDefaultTouchCallback<_QNShowPresenter>(this, &_QNShowPresenter::OnActionTapped));
        AddSubview(_actionButton);
        _closeButton->_visible = false;
        break;
    }
}

// Adds exactly one entry to the pictures and one to the addresses on every path, so that both
// lists can be indexed by page.
void _QNShowPresenter::BuildPage(int index, const _QNPresenterPage& page, float x)
{
    auto* holder = new _QNGUIComponent();
    holder->_tag = index;
    holder->_enabled = true;
    holder->_touchable = true;
    // The carousel behind takes the drag: the page only hears its tap.
    holder->_swallowTouches = false;
    holder->SetSize(_pageWidth, _carousel->GetHeight());
    holder->SetPosition(x, 0.0f);
    holder->SetTouchUpInsideCallback(
        new _QNDefaultTouchCallback<_QNShowPresenter>(this, &_QNShowPresenter::OnPageTapped));

    auto* picture = new _QNGUIImage();
    picture->SetMaskImage("mask_event_presentator.png");
    picture->SetSize(Pick(800.0f, 400.0f), Pick(422.0f, 211.0f));
    picture->SetPosition(Pick(30.0f, 15.0f), Pick(30.0f, 15.0f));
    holder->AddSubview(picture);

    auto* frame = new _QNGUIStretchedImage();
    _QNStretchedImageDescription look;
    look.kind = _QNStretchedImageDescription::kNinePiece;
    look.SetImage("frame_news_alert.png");
    const float corner = Pick(66.0f, 33.0f);
    look.leftWidth = look.rightWidth = look.topHeight = look.bottomHeight = corner;
    look.middleWidth = look.middleHeight = 1.0f;
    frame->Apply(look);
    frame->SetSize(_pageWidth, _carousel->GetHeight());
    holder->AddSubview(frame);

    _carousel->AddSubview(holder);
    _pictures.push_back(picture);

    // Names from the service become file and URL parts only when they cannot leave the caches.
    std::string url;
    if (_QNPhoto::IsSafeServerName(page.image.c_str()) && g_QNFileManager != nullptr) {
        const std::string fileName = page.image + PictureSuffix() + ".jpg";
        const QNOwnedText path = g_QNFileManager->GetCachesPath(fileName.c_str());
        if (_QNFileManager::FileExists(path.get())) {
            picture->SetImage(fileName.c_str(), _QNFileManager::kLocationCaches);
            // An empty address marks a page with nothing to download.
            _addresses.emplace_back();
            return;
        }
        url = g_QNFileManager->GetAssetUrl(page.image.c_str(), PictureSuffix(), ".jpg");
        // OnDownload knows only the URL, so this leads it back to the file name in the cache.
        _cacheFiles[url] = fileName;
    } else {
        _QNLog::Instance().WriteFormat(_QNLog::Warning, "Presenter: refused the picture name \"%.64s\"",
                                       page.image.c_str());
    }
    // The grey placeholder stays until OnDownload puts the real picture in and sets the saturation
    // back to 0. A refused name keeps it.
    picture->SetImage("substrate_board.png");
    picture->SetSaturation(-1.0f);
    _addresses.push_back(url);
    if (url.empty())
        return;
    // Entered before the request starts, because OnDownload ignores a URL that is not listed here.
    _pendingImages[url] = picture;
    StartDownload(url);
}

void _QNShowPresenter::StartDownload(const std::string& url)
{
    if (g_QNHTTPManager == nullptr || g_QNFileManager == nullptr)
        return;
    const QNOwnedText path = g_QNFileManager->GetCachesPath(_cacheFiles[url].c_str());
    // A retry overwrites the old id, so the destructor cancels the latest request.
    _downloads[url] = g_QNHTTPManager->Download(
        url.c_str(), path.get(),
        new _QNDefaultHTTPQueryCallback<_QNShowPresenter>(this, &_QNShowPresenter::OnDownload), true, 0);
}

void _QNShowPresenter::OnDownload(_QNHTTPQuery* query, int status)
{
    const std::string url = query->GetUrl();
    const auto pending = _pendingImages.find(url);
    // Progress reports and answers for pictures already settled end here.
    if (pending == _pendingImages.end() || (status != _QNHTTPQuery::kDone && status != _QNHTTPQuery::kFailed))
        return;
    if (status == _QNHTTPQuery::kFailed) {
        // An id of 0 marks a download that has been given up.
        if (_downloads.count(url) == 0 || _downloads[url] == 0)
            return;
        // The count is shared by all pictures, so the failures of one use up retries of the
        // others.
        if (++_failedDownloads < kMaxFailures)
            StartDownload(url);
        else
            _downloads[url] = 0;
        return;
    }
    _downloads.erase(url);
    // Taken out before the erase, which makes the iterator invalid.
    _QNGUIImage* picture = pending->second;
    _pendingImages.erase(pending);
    const std::string& fileName = _cacheFiles[url];
    const QNOwnedText path = g_QNFileManager->GetCachesPath(fileName.c_str());
    // A finished query without a file on disk leaves the placeholder in place.
    if (_QNFileManager::FileExists(path.get())) {
        picture->SetImage(fileName.c_str(), _QNFileManager::kLocationCaches);
        picture->SetSaturation(0.0f);
    }
    // The spinner belongs to the page on screen, so a picture that arrives for another page leaves
    // it alone.
    if (_currentPage >= 0 && _pictures[static_cast<size_t>(_currentPage)] == picture)
        HideBusy();
}

_QNGUIImage* _QNShowPresenter::GetPicture(int page) const
{
    return page >= 0 && page < GetPageCount() ? _pictures[static_cast<size_t>(page)] : nullptr;
}

bool _QNShowPresenter::IsPending(int page) const
{
    const _QNGUIImage* picture = GetPicture(page);
    if (picture == nullptr)
        return false;
    // The map is keyed by URL, so the picture has to be searched for among its values.
    for (const auto& [url, image] : _pendingImages)
        if (image == picture)
            return true;
    // A refused name stays grey for good, with nothing to wait for.
    return false;
}

void _QNShowPresenter::Show()
{
    Play("notification");
    FadeIn(nullptr, true, kFadeInSeconds);
    GoToPage(0);
}

// Ignores the current page and any index out of range, so callers may pass one step past either
// end.
void _QNShowPresenter::GoToPage(int index)
{
    if (index < 0 || index >= GetPageCount() || index == _currentPage)
        return;
    // Stored first because UpdateSpinner reads it.
    _currentPage = index;
    const float offset = _pageWidth * static_cast<float>(index);
    _carousel->ScrollToAnimated(offset, 0.0f, kPageSeconds);
    UpdateSpinner();
    for (_QNCheckBox* dot : _dots)
        dot->SetChecked(dot->_tag == index);
}

void _QNShowPresenter::UpdateSpinner()
{
    if (!IsPending(_currentPage)) {
        HideBusy();
        return;
    }
    // Built when a page first has to wait, then kept: HideBusy only makes it invisible.
    if (_spinner == nullptr) {
        _spinner = new _QNLoading();
        _spinner->SetSize(100.0f, 100.0f);
        _spinner->SetColor(255, 255, 255, 130);
        _spinner->SetCenter(ScreenWidth() / 2.0f, ScreenHeight() / 2.0f);
        AddSubview(_spinner);
        _spinner->Start(nullptr, nullptr, 0.0f);
    }
    _spinner->Show();
}

void _QNShowPresenter::HideBusy()
{
    if (_spinner != nullptr)
        _spinner->_visible = false;
}

// A new request replaces the waiting one, so a flick followed by a scroll end gives one page
// change, to the page asked for last. Without a timer manager the page stays.
void _QNShowPresenter::ChangePageLater(int index)
{
    _pageTimer.Cancel();
    _targetPage = index;
    if (g_QNTimerManager != nullptr)
        _pageTimer = g_QNTimerManager->Schedule(
            new _QNDefaultCallback<_QNShowPresenter>(this, &_QNShowPresenter::OnPageTimer), nullptr, false, kPageDelay);
}

void _QNShowPresenter::OnPageTimer(void*)
{
    // The timer has just fired, so its handle is let go before the page changes.
    _pageTimer.Reset();
    GoToPage(_targetPage);
}

void _QNShowPresenter::OnDragEnded()
{
    const float speed = _carousel->GetDragVelocityX();
    // A fast drag moves one page in the direction of the speed; on a tablet -1200 on page 2 leads
    // to page 1, while 800 is too slow and plans nothing. GoToPage drops a step past the first or
    // last page.
    if (std::fabs(speed) > FlickSpeed())
        ChangePageLater(_currentPage + (speed > 0.0f ? 1 : -1));
}

bool _QNShowPresenter::OnCarouselGesture(_QNGUIComponent*)
{
    const float amount = _carousel->GetGestureX();
    // The sign runs against the drag speed's: a positive amount goes back, a negative one forward.
    // True is returned only when a page change has been planned.
    if (amount > kPanThreshold && _currentPage > 0) {
        ChangePageLater(_currentPage - 1);
        return true;
    }
    if (amount < -kPanThreshold && _currentPage + 1 < GetPageCount()) {
        ChangePageLater(_currentPage + 1);
        return true;
    }
    return false;
}

void _QNShowPresenter::OnScrollEnd(void*)
{
    // The page whose centre is nearest the screen's centre; the first on a tie.
    const float centre = _carousel->GetOffsetX() + _pageWidth / 2.0f;
    int nearest = 0;
    // Negative means that no page has been measured yet, so the first one is always taken.
    float best = -1.0f;
    for (int i = 0; i < GetPageCount(); ++i) {
        // On a tablet an offset of 1000 puts the centre at 1430. The page centres 430, 1290 and
        // 2150 are 1000, 140 and 720 away, so page 1 wins.
        const float distance = std::fabs(_pageWidth * (static_cast<float>(i) + 0.5f) - centre);
        if (best < 0.0f || distance < best) {
            best = distance;
            nearest = i;
        }
    }
    // GoToPage would ignore the current page, so the carousel is scrolled back into line directly.
    if (nearest == _currentPage)
        _carousel->ScrollToAnimated(_pageWidth * static_cast<float>(nearest), 0.0f, kPageSeconds);
    else
        ChangePageLater(nearest);
}

bool _QNShowPresenter::OnPageTapped(_QNGUIComponent* page)
{
    // A touch that moved the carousel is no tap. A tap on the visible edge of a neighbouring page
    // goes to that page; one on the current page ends in GoToPage without effect.
    if (!_carousel->IsDragging() && !_carousel->HasFingerMoved())
        ChangePageLater(page->_tag);
    return true;
}

bool _QNShowPresenter::OnDotVeto(_QNCheckBox* dot)
{
    return dot->_tag != _currentPage;
}

void _QNShowPresenter::OnDotChanged(void* dot)
{
    auto* box = static_cast<_QNCheckBox*>(dot);
    // GoToPage also turns dots off, and those changes must not ask for a page.
    if (box->IsChecked())
        ChangePageLater(box->_tag);
}

bool _QNShowPresenter::OnCloseTapped(_QNGUIComponent*)
{
    Play("button_sound");
    Close();
    return true;
}

bool _QNShowPresenter::OnActionTapped(_QNGUIComponent*)
{
    // The button can still be hit during the fade-out; without this test the action would run
    // twice.
    if (_closing)
        return true;
    if (_action)
        _action->Invoke(nullptr);
    Close();
    return true;
}

void _QNShowPresenter::Close()
{
    // A second fade-out would bring a second OnFadedOut, for an object the first one has deleted.
    if (_closing)
        return;
    _closing = true;
    _enabled = false;
    FadeOut(new _QNDefaultCallback<_QNShowPresenter>(this, &_QNShowPresenter::OnFadedOut), false, kFadeOutSeconds);
}

void _QNShowPresenter::OnFadedOut(void*)
{
    _QNCallback* callback = _closeCallback;
    // Cleared before the call, so that neither the destructor nor SetCloseCallback can delete the
    // callback while it runs.
    _closeCallback = nullptr;
    if (callback != nullptr) {
        callback->Invoke(nullptr);
        delete callback;
    }
    // Leaves the parent first, so that the parent keeps no pointer to the deleted object. No
    // member may be touched after the delete.
    RemoveFromParent();
    // An animation's completion may delete its target.
    delete this;
}
