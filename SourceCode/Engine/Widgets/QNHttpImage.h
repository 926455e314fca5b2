#pragma once

#include "QNGUIButton.h"

#include <cstdint>
#include <string>

class _QNGUIImage;
class _QNHTTPQuery;
class _QNLoading;

// A framed photo button showing a picture downloaded over HTTP into the caches folder, with a
// spinner while it loads, a placeholder when it cannot, and a tap that zooms it over the screen.
// Cached files are named by the MD5 of their URL and a checked extension, so no URL text reaches
// the file system and different URLs never share a file.
class _QNHttpImage : public _QNGUIButton
{
public:
    _QNHttpImage();
    ~_QNHttpImage() override;

    // The photo's URL and, optionally, the larger one shown while zoomed. A URL without "/" loads
    // nothing; setting the current URL again does nothing.
    void SetUrl(const char* url, const char* fullSizeUrl);
    // Shows the cached file at once, else downloads the URL into it.
    void Load(const char* url, const char* fileName);
    // Crops the picture so that its centre fills the button.
    void FitImage();

    // The cache file name of a URL: 32 hexadecimal digits and ".png", ".jpg" or ".jpeg" when the
    // URL's path ends so (".img" otherwise).
    static std::string CacheFileName(const char* url);

    _QNGUIImage* GetPhoto() const { return _photo; }
    _QNLoading* GetSpinner() const { return _spinner; }
    _QNGUIComponent* GetOverlay() const { return _overlay; }
    const std::string& GetCacheFileName() const { return _cacheName; }
    bool IsLoading() const { return _loading; }
    bool IsZoomed() const { return _zoomed; }

    bool _showSpinner = true;

private:
    void OnDownload(_QNHTTPQuery* query, int status);
    void CancelDownload();
    void ShowCached(const std::string& fileName, int location);
    void ResetPhotoMargins();
    bool ZoomIn(_QNGUIComponent* sender);
    bool ZoomOut(_QNGUIComponent* sender);
    void OnZoomedOut(void* animation);

    _QNGUIImage* _photo = nullptr;
    std::string _url, _cacheName, _fullUrl, _fullName;
    _QNGUIComponent* _overlay = nullptr;  // owned; on the overlay layer while zoomed
    _QNGUIComponent* _dim = nullptr;
    bool _zoomed = false;
    _QNLoading* _spinner = nullptr;
    bool _loading = false;
    std::int64_t _downloadId = 0;
};
