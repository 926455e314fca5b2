/*
 * Shows a picture from a cache file or a download, and on a tap moves the same picture component
 * to an overlay and back. SetUrl derives the file names and calls Load, which either shows the
 * file through ShowCached or starts a download that ends in OnDownload. Zooming may load the
 * larger picture through the same path, and there is one download at a time. _zoomed decides
 * whether a picture is cropped to the button or shown whole.
 */
#include "QNHttpImage.h"

#include "QNCallback.h"
#include "QNDevicePair.h"
#include "QNFileManager.h"
#include "QNGUI.h"
#include "QNGUIImage.h"
#include "QNGUIMoveAnimation.h"
#include "QNGUIResizeAnimation.h"
#include "QNGUIStretchedImage.h"
#include "QNHTTPManager.h"
#include "QNHTTPQueryCallback.h"
#include "QNLoading.h"
#include "QNLog.h"
#include "QNMath.h"
#include "QNText.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

constexpr float kZoomTime = 0.15f;
constexpr const char* kPlaceholder = "panda_3.png";

// The URL's path (no scheme, host, query or fragment) split at "/".
std::size_t CountParts(const std::string& url)
{
    // Counts slashes in the whole string: "a.png" gives 1 and "x/a.png" gives 2, so the callers'
    // test for less than 2 means no slash.
    return static_cast<std::size_t>(std::count(url.begin(), url.end(), '/')) + 1;
}

}  // namespace

_QNHttpImage::_QNHttpImage()
{
    _enabled = true;
    _swallowTouches = false;

    // Added before the frame, an order that OnZoomedOut restores by putting the photo back at the
    // bottom.
    _photo = new _QNGUIImage;
    _photo->_smooth = true;
    AddSubview(_photo);
    ResetPhotoMargins();

    auto* frame = new _QNGUIStretchedImage;
    frame->FillParent();
    _QNStretchedImageDescription look;
    look.kind = _QNStretchedImageDescription::kNinePiece;
    look.openSide = 15;
    look.SetImage("frame_event_presentator1.png");
    const float slice = TabletOrPhone(7.5f, 8.0f);
    look.leftWidth = look.middleWidth = look.rightWidth = slice;
    look.topHeight = look.middleHeight = look.bottomHeight = slice;
    frame->Apply(look);
    AddSubview(frame);

    SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNHttpImage>(this, &_QNHttpImage::ZoomIn));
}

_QNHttpImage::~_QNHttpImage()
{
    // The download's callback points to this object, so it must be cancelled before the object
    // goes.
    CancelDownload();
    if (_overlay)
    {
        _overlay->RemoveFromParent();
        delete _overlay;
    }
}

void _QNHttpImage::ResetPhotoMargins()
{
    if (TabletOrPhone(true, false))
        _photo->SetMargins(5, 5, 4, 4);
    else
        _photo->SetMargins(6, 6, 4, 4);
}

std::string _QNHttpImage::CacheFileName(const char* url)
{
    if (!url)
        return {};
    std::string path(url);
    // Query and fragment are cut only for finding the extension; the hash below covers the full
    // URL, so two queries on one path get two files.
    path = path.substr(0, path.find_first_of("?#"));
    const std::size_t scheme = path.find("://");
    if (scheme != std::string::npos)
    {
        // The search starts after "://". A URL with only a host yields an empty path, so a dot in
        // the host is not taken for an extension.
        const std::size_t slash = path.find('/', scheme + 3);
        path = slash == std::string::npos ? std::string() : path.substr(slash);
    }
    std::string extension = "img";
    const std::size_t dot = path.rfind('.');
    // The dot must lie in the last segment: "/v1.2/photo" has a slash after its dot and keeps
    // "img".
    if (dot != std::string::npos && path.find('/', dot) == std::string::npos)
    {
        std::string ext = path.substr(dot + 1);
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        if (ext == "png" || ext == "jpg" || ext == "jpeg")
            extension = ext;
    }
    return std::string(MD5Hex(url).get()) + "." + extension;
}

void _QNHttpImage::SetUrl(const char* url, const char* fullSizeUrl)
{
    // Null is tested first because a std::string must not be compared with a null pointer.
    if (!url || _url == url)
        return;
    if (*url)
        _url = url;
    if (CountParts(url) < 2)
        return;
    _cacheName = CacheFileName(url);
    if (fullSizeUrl)
    {
        if (*fullSizeUrl)
            _fullUrl = fullSizeUrl;
        if (CountParts(fullSizeUrl) < 2)
            return;
        _fullName = CacheFileName(fullSizeUrl);
    }
    // Only the button's picture is loaded now; the larger one waits for ZoomIn.
    Load(_url.c_str(), _cacheName.c_str());
}

void _QNHttpImage::CancelDownload()
{
    // An id of 0 means no download is running.
    if (_downloadId != 0 && g_QNHTTPManager)
        g_QNHTTPManager->Cancel(_downloadId, false);
    _downloadId = 0;
    _loading = false;
}

void _QNHttpImage::ShowCached(const std::string& fileName, int location)
{
    _photo->_visible = true;
    _photo->SetImage(fileName.c_str(), location);
    // The zoomed photo has the picture's own proportions, so it needs no crop.
    if (_zoomed)
        _photo->SetTextureCoords(0, 0, 1, 1);
    else
        FitImage();
}

void _QNHttpImage::Load(const char* url, const char* fileName)
{
    // Cancels even when the new file is already cached, so a late result for the previous URL
    // cannot replace the new picture.
    CancelDownload();
    if (!url || !fileName || !*fileName || !g_QNFileManager)
        return;
    QNOwnedText path = g_QNFileManager->GetCachesPath(fileName);
    if (_QNFileManager::FileExists(path.get()))
    {
        ShowCached(fileName, _QNFileManager::kLocationCaches);
        return;
    }
    // While zoomed, the current picture stays on screen without a spinner until the larger one
    // arrives.
    if (!_zoomed)
    {
        if (_showSpinner)
        {
            if (!_spinner)
            {
                _spinner = new _QNLoading;
                _spinner->FillParent();
                _spinner->_visible = false;
                _spinner->Start("", nullptr, 0.0f);
                AddSubview(_spinner);
            }
            _spinner->Show();
        }
        // A photo already showing this file may stay; a different one is hidden so that it does
        // not stand in for the new URL.
        if (_photo->GetImageName() != fileName)
            _photo->_visible = false;
    }
    if (!g_QNHTTPManager)
        return;
    _downloadId = g_QNHTTPManager->Download(
        url, path.get(), new _QNDefaultHTTPQueryCallback<_QNHttpImage>(this, &_QNHttpImage::OnDownload), true, 0);
    _loading = true;
}

void _QNHttpImage::OnDownload(_QNHTTPQuery*, int status)
{
    // Other status values are ignored and leave the download marked as running.
    if (status != 0 && status != 1)
        return;
    if (_spinner)
        _spinner->Hide(nullptr);
    _downloadId = 0;
    _loading = false;
    if (status == 0)
        ShowCached(_zoomed && !_fullName.empty() ? _fullName : _cacheName, _QNFileManager::kLocationCaches);
    else
    {
        _QNLog::Instance().WriteFormat(_QNLog::Warning, "Picture %s could not be downloaded", _url.c_str());
        // The photo's name now differs from _cacheName, which keeps ZoomIn from enlarging the
        // placeholder.
        ShowCached(kPlaceholder, 0);
    }
}

void _QNHttpImage::FitImage()
{
    float w = 0.0f, h = 0.0f;
    _photo->GetNaturalSize(w, h);
    const float ia = SafeRatio(w, h), ba = SafeRatio(GetWidth(), GetHeight());
    // A picture that could not be decoded (no size) keeps the whole rectangle.
    if (ia <= 0.0f || ba <= 0.0f)
    {
        _photo->SetTextureCoords(0, 0, 1, 1);
        return;
    }
    if (ia <= ba)
    {
        // A picture narrower than the button loses top and bottom: 100 by 200 in a square gives r
        // = 0.5 and shows 0.25 to 0.75 of the height.
        const float r = ia / ba;
        _photo->SetTextureCoords(0, (1 - r) / 2, 1, (1 + r) / 2);
    }
    else
    {
        // A wider picture loses its sides in the same way: 200 by 100 in a square shows 0.25 to
        // 0.75 of the width.
        const float r = ba / ia;
        _photo->SetTextureCoords((1 - r) / 2, 0, (1 + r) / 2, 1);
    }
}

bool _QNHttpImage::ZoomIn(_QNGUIComponent*)
{
    float w = 0.0f, h = 0.0f;
    // Measured before Load may swap in the larger file, so the target size follows the smaller
    // picture's proportions.
    _photo->GetNaturalSize(w, h);
    if (_loading || _zoomed || _photo->GetImageName() != _cacheName || !_photo->GetTexture() || w <= 0 || h <= 0 ||
        !g_QNGUI)
        return true;
    // Set before Load, since Load and ShowCached read it to skip the spinner and the crop.
    _zoomed = true;
    if (!_fullUrl.empty() && !_fullName.empty())
        Load(_fullUrl.c_str(), _fullName.c_str());

    // Built once and kept for later zooms; the destructor deletes it.
    if (!_overlay)
    {
        _overlay = new _QNGUIComponent;
        _overlay->_enabled = true;
        _overlay->_touchable = true;
        _overlay->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNHttpImage>(this, &_QNHttpImage::ZoomOut));
        _dim = new _QNGUIComponent;
        _dim->SetBackgroundColor(0, 0, 0, 127);
        _dim->FillParent();
        _overlay->AddSubview(_dim);
    }
    _dim->FadeIn(nullptr, true, kZoomTime);
    // Read while the photo is still in the button, then used as its offset in the overlay, so the
    // zoom starts where the picture was.
    const _QNPoint corner = _photo->GetQuad()[0];
    _photo->RemoveFromParent();
    _photo->SetAlignment(kLayoutLeft | kLayoutTop, corner.x, corner.y);
    _overlay->AddSubview(_photo);
    g_QNGUI->Append(_overlay, kLayerOverlay);
    _overlay->FillParent();
    _photo->SetTextureCoords(0, 0, 1, 1);
    _photo->SetMaskImage(nullptr);

    const float W = g_QNGUI->GetScreenWidth(), H = g_QNGUI->GetScreenHeight();
    float tw, th;
    if (w <= h)
    {
        // A 300 by 400 picture on a 480 by 320 screen gets height 300 and width 225, and moves to
        // x = trunc(127.5) = 127, y = 10.
        th = H - 20;
        tw = w * th / h;
    }
    else
    {
        tw = W - 20;
        th = h * tw / w;
    }
    _photo->ResizeTo(nullptr, tw, th, kZoomTime);
    _photo->MoveTo(nullptr, std::trunc((W - tw) / 2), std::trunc((H - th) / 2), kZoomTime)->_easing = kEasingLinear;
    return true;
}

bool _QNHttpImage::ZoomOut(_QNGUIComponent*)
{
    if (!_zoomed)
        return true;
    // Cleared before Load so that the button's picture is cropped again when shown.
    _zoomed = false;
    if (!_fullUrl.empty() && !_fullName.empty())
        Load(_url.c_str(), _cacheName.c_str());
    // The fade lasts as long as the move and resize below, and its end returns the photo to the
    // button.
    _dim->FadeOut(new _QNDefaultCallback<_QNHttpImage>(this, &_QNHttpImage::OnZoomedOut), false, kZoomTime);
    const _QNPoint corner = GetQuad()[0];
    _photo->MoveTo(nullptr, corner.x, corner.y, kZoomTime)->_easing = kEasingLinear;
    _photo->ResizeTo(nullptr, GetWidth(), GetHeight(), kZoomTime);
    FitImage();
    return true;
}

void _QNHttpImage::OnZoomedOut(void*)
{
    // Leftover movement must stop before the margins take over the photo's place.
    _photo->StopAllAnimations();
    _photo->RemoveFromParent();
    AddSubviewAtBottom(_photo);
    ResetPhotoMargins();
    // Only detached, so the next ZoomIn can use it again.
    _overlay->RemoveFromParent();
}
