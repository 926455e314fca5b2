/*
 * Shows one picture at a time and fetches server photos when the caches folder lacks them.
 * SetPhoto decides between the default avatar, a local picture, a cached file and a download, and
 * OnDownloaded finishes the last case. _serverName ties these together: it marks the photo that is
 * wanted, and clearing it is what allows another attempt. Failures end in SetPhoto with a null
 * name, which resets the name, the transfer and the spinner together.
 */
#include "QNPhoto.h"

#include "QNDevicePair.h"
#include "QNFileManager.h"
#include "QNGUIImage.h"
#include "QNHTTPManager.h"
#include "QNHTTPQueryCallback.h"
#include "QNLoading.h"
#include "QNLog.h"
#include "QNSettings.h"
#include "QNText.h"
#include "QNTextureManager.h"

#include <cctype>
#include <cstdio>
#include <cstring>

_QNPhoto::_QNPhoto()
{
    // Owners that want taps put their own component over it.
    _enabled = false;
    _image = new _QNGUIImage;
    _image->_smooth = true;
    _image->FillParent();
    _image->SetMaskImage("art_avatar_mask.png");
    AddSubview(_image);
}

// The pending callback points at this widget, so it has to be cancelled before the widget goes.
_QNPhoto::~_QNPhoto()
{
    DropDownload();
}

bool _QNPhoto::IsSafeServerName(const char* name)
{
    // A leading dot is refused as well as "..", so ".a.jpg" fails while "a.b.jpg" passes. Slashes
    // fall to the character test below.
    if (!name || !*name || name[0] == '.' || std::strstr(name, ".."))
        return false;
    for (const char* c = name; *c; ++c)
    {
        // isalnum is undefined for negative values, which a plain char can hold for bytes above
        // 127.
        const unsigned char ch = static_cast<unsigned char>(*c);
        if (!std::isalnum(ch) && ch != '_' && ch != '-' && ch != '.' && ch != '@')
            return false;
    }
    return true;
}

void _QNPhoto::SetLinearFiltering(bool on)
{
    _image->_smooth = on;
}

void _QNPhoto::DropDownload()
{
    // The transfer goes on for whoever else waits for it; only this widget stops listening.
    if (_downloadId != 0 && g_QNHTTPManager)
        g_QNHTTPManager->Cancel(_downloadId, false);
    // An id of 0 means that no transfer is being listened to, so repeated calls do nothing.
    _downloadId = 0;
    _downloading = false;
}

void _QNPhoto::HideSpinner()
{
    if (_spinner && _spinner->_visible)
        _spinner->Hide(nullptr);
}

void _QNPhoto::Show(const char* name, int location)
{
    _shownName = name;
    _shownLocation = location;
    _image->SetImage(name, location);
}

void _QNPhoto::ShowDefault()
{
    Show(_defaultName.c_str(), 0);
}

void _QNPhoto::SetPhoto(const char* name, int source)
{
    if (!name)
    {
        _serverName.clear();
        DropDownload();
        HideSpinner();
        ShowDefault();
        return;
    }
    // For other sources the value is passed on as the image location. The server name is cleared,
    // so that asking for the same server photo later is not taken for a repeat.
    if (source != kServerPhoto)
    {
        _serverName.clear();
        DropDownload();
        HideSpinner();
        Show(name, source);
        return;
    }
    if (!IsSafeServerName(name))
    {
        // An empty name falls back to the avatar without an error in the log.
        if (*name)
            _QNLog::Instance().WriteFormat(_QNLog::Error, "Photo: refused the server photo name \"%.64s\"", name);
        SetPhoto(nullptr, kServerPhoto);
        return;
    }
    // This covers a photo still loading as well as one shown, so owners may call SetPhoto
    // repeatedly without restarting the transfer.
    if (_serverName == name)
        return;
    // The new name is set before the old transfer is dropped; from here on _serverName is the
    // photo that OnDownloaded will load.
    _serverName = name;
    DropDownload();
    HideSpinner();

    QNOwnedText path = g_QNFileManager ? g_QNFileManager->GetCachesPath(name) : QNOwnedText();
    if (path && _QNFileManager::FileExists(path.get()))
    {
        Show(name, _QNFileManager::kLocationCaches);
        return;
    }
    // The spinner is made at the first download that needs it and reused afterwards.
    if (_spinnerEnabled)
    {
        if (!_spinner)
        {
            _spinner = new _QNLoading;
            _spinner->FillParent();
            _spinner->SetScale(TabletOrPhone(1.0f, 0.75f));
            AddSubview(_spinner);
        }
        _spinner->Start(nullptr, nullptr, 0.0f);
        _spinner->Show();
    }
    // The previous picture stays up during the download unless _defaultWhileLoading is set. A
    // widget that has shown nothing yet gets the avatar, so it is not blank.
    if (_defaultWhileLoading || _shownName.empty())
        ShowDefault();

    const char* directory =
        g_QNSettings ? g_QNSettings->GetValue(_QNSettings::kSources, "UploadDirectory", "path") : nullptr;
    // Nothing can be fetched without a source directory, a cache path and the HTTP manager. The
    // null call takes down the spinner started above and forgets the name, so a later call can try
    // again.
    if (!directory || !path || !g_QNHTTPManager)
    {
        _QNLog::Instance().WriteFormat(_QNLog::Error, "Photo: no photo directory to fetch \"%s\" from", name);
        SetPhoto(nullptr, kServerPhoto);
        return;
    }
    QNOwnedText url = JoinPath(directory, name);
    _downloadId = g_QNHTTPManager->Download(url.get(), path.get(),
                                            new _QNDefaultHTTPQueryCallback<_QNPhoto>(this, &_QNPhoto::OnDownloaded),
                                            true, 0);
    _downloading = true;
}

void _QNPhoto::OnDownloaded(_QNHTTPQuery* query, int status)
{
    (void)query;
    if (status == 1)
    {
        HideSpinner();
        // The id is cleared before SetPhoto, so DropDownload inside it finds 0 and does not cancel
        // a transfer that has already reported its end.
        _downloadId = 0;
        _downloading = false;
        // The name is forgotten, so the next SetPhoto with it tries again.
        SetPhoto(nullptr, kServerPhoto);
        return;
    }
    // Other values leave the spinner and the download state as they are; only 0 goes on to show
    // the file.
    if (status != 0)
        return;
    HideSpinner();
    _downloadId = 0;
    _downloading = false;
    // A file that does not decode would be shown broken for ever: it goes, and so does the name.
    _QNImageRef picture = g_QNTextureManager
                              ? g_QNTextureManager->GetImage(_serverName.c_str(), _QNFileManager::kLocationCaches,
                                                             _image->_smooth, false)
                              : _QNImageRef();
    if (!picture.texture)
    {
        _QNLog::Instance().WriteFormat(_QNLog::Error, "Photo: the downloaded photo \"%s\" does not decode", _serverName.c_str());
        // The file must be removed too: the next SetPhoto would otherwise find it in the caches
        // folder and show it without this decoding test.
        if (g_QNFileManager)
        {
            QNOwnedText path = g_QNFileManager->GetCachesPath(_serverName.c_str());
            if (path)
                std::remove(path.get());
        }
        SetPhoto(nullptr, kServerPhoto);
        return;
    }
    Show(_serverName.c_str(), _QNFileManager::kLocationCaches);
}
