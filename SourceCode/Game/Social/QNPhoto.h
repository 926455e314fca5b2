#pragma once

#include "QNGUIButton.h"

#include <cstdint>
#include <string>

class _QNGUIImage;
class _QNHTTPQuery;
class _QNLoading;

// A player's photo: the default avatar, a picture of the application's resources, or a server
// photo downloaded once into the caches folder and shown from there ever after. Touches pass
// through it to what lies under it.
class _QNPhoto : public _QNGUIButton
{
public:
    static constexpr const char* kDefaultAvatar = "art_avatar_4.jpg";
    // Source of SetPhoto: a server photo name (any other value is an image location).
    static constexpr int kServerPhoto = 2;

    _QNPhoto();
    ~_QNPhoto() override;

    // Null shows the default avatar. A server name already shown or loading is not loaded again; a
    // server name that is not a plain file name shows the default avatar and is never fetched.
    void SetPhoto(const char* name, int source);
    void SetLinearFiltering(bool on);
    void HideSpinner();

    // Whether a server photo name may become a cache file name and a URL: letters, digits, "_",
    // "-", "." and "@", without "..".
    static bool IsSafeServerName(const char* name);

    _QNGUIImage* GetImage() const { return _image; }
    _QNLoading* GetSpinner() const { return _spinner; }
    bool IsDownloading() const { return _downloading; }
    const std::string& GetServerName() const { return _serverName; }
    // The name and location of the picture last put on the image.
    const std::string& GetShownName() const { return _shownName; }
    int GetShownLocation() const { return _shownLocation; }

    bool _spinnerEnabled = true;
    // Shows the default avatar while a download runs even when a picture is shown.
    bool _defaultWhileLoading = false;

private:
    void OnDownloaded(_QNHTTPQuery* query, int status);
    void DropDownload();
    void Show(const char* name, int location);
    void ShowDefault();

    _QNGUIImage* _image = nullptr;
    std::string _serverName;  // empty while no server photo is shown or loading
    std::string _defaultName = kDefaultAvatar;
    bool _downloading = false;
    std::int64_t _downloadId = 0;
    _QNLoading* _spinner = nullptr;
    std::string _shownName;
    int _shownLocation = 0;
};
