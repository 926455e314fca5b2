/*
 * Shows a photo on a button and replaces it by uploading another one. A tap runs through OnTapped
 * to ShowPicker, which hands the button's screen rectangle to the connected picker. UploadPhoto
 * sends a picture record, and OnUploaded checks the reply, shows the new photo and runs the
 * owner's callback. The picker and the busy overlay are hooks shared by all these buttons, while
 * the upload id and the two owner callbacks belong to one button.
 */
#include "QNSelectPhoto.h"

#include "QNCallback.h"
#include "QNDevicePair.h"
#include "QNGUIImage.h"
#include "QNGUIManager.h"
#include "QNGUITextBox.h"
#include "QNGameServices.h"
#include "QNHTTPManager.h"
#include "QNHTTPQuery.h"
#include "QNHTTPQueryCallback.h"
#include "QNLog.h"
#include "QNOnlinePlayer.h"
#include "QNPacket.h"
#include "QNPhoto.h"
#include "QNSettings.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

_QNSelectPhoto::BusyOverlay s_busyOverlay;
_QNSelectPhoto::PickerOpener s_pickerOpener = nullptr;

// Takes over the callback: it goes on to the hook or the GUI manager, and with neither of them it
// is deleted here so that it does not leak.
void ShowBusyOverlay(_QNCallback* timeout)
{
    if (s_busyOverlay.show)
        s_busyOverlay.show(timeout, _QNSelectPhoto::kUploadTimeout);
    else if (g_QNGUIManager)
        g_QNGUIManager->ShowBusyOverlay(nullptr, timeout, _QNSelectPhoto::kUploadTimeout);
    else
        delete timeout;
}

// Show and hide are tested separately, so an overlay has to set both hooks; with one missing, that
// half would go to the GUI manager.
void HideBusyOverlay()
{
    if (s_busyOverlay.hide)
        s_busyOverlay.hide();
    else if (g_QNGUIManager)
        g_QNGUIManager->HideBusyOverlay();
}

}  // namespace

// A default-constructed BusyOverlay has null hooks and brings the GUI manager's overlay back.
void _QNSelectPhoto::SetBusyOverlay(const BusyOverlay& overlay)
{
    s_busyOverlay = overlay;
}

void _QNSelectPhoto::SetPickerOpener(PickerOpener opener)
{
    s_pickerOpener = opener;
}

_QNSelectPhoto::_QNSelectPhoto()
{
    _photo = new _QNPhoto;
    _photo->SetLinearFiltering(true);
    _photo->FillParent();
    _QNButtonStateDescription look;
    AddComponentState(_photo, look);
    // Owners that first ask the player something put their own callback here.
    SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNSelectPhoto>(this, &_QNSelectPhoto::OnTapped));
}

bool _QNSelectPhoto::OnTapped(_QNGUIComponent* sender)
{
    (void)sender;
    ShowPicker();
    return true;
}

_QNSelectPhoto::~_QNSelectPhoto()
{
    // The request's callback points at this object, so the upload is cancelled before the object
    // goes.
    DropUpload();
    delete _onUploaded;
    delete _onFailed;
}

void _QNSelectPhoto::SetUploadedCallback(_QNCallback* callback)
{
    ReplaceOwned(_onUploaded, callback);
}

void _QNSelectPhoto::SetFailedCallback(_QNCallback* callback)
{
    ReplaceOwned(_onFailed, callback);
}

void _QNSelectPhoto::DropUpload()
{
    if (_uploadId != 0 && g_QNHTTPManager)
        g_QNHTTPManager->Cancel(_uploadId, false);
    _uploadId = 0;
}

void _QNSelectPhoto::SetPhoto(const char* name, int source)
{
    _photo->SetPhoto(name, source);
    _QNGUIImage* image = _photo->GetImage();
    // The mark is added once: a later call finds it on the image by its tag and stops. A null name
    // is turned away before strstr could read it.
    if (!TakesPartInInput() || !name || !std::strstr(name, "inreview_") || image->FindSubviewByTag(kReviewMarkTag))
        return;
    auto* mark = new _QNGUITextBox;
    mark->_tag = kReviewMarkTag;
    mark->SetFont("2", TabletOrPhone(18, 16));
    mark->SetColor(252, 230, 163, 255);
    mark->SetMultiline(true);
    mark->SetOutline(true);
    mark->SetHorizontalAlignment(1);
    mark->SetVerticalAlignment(1);
    mark->FillParent();
    mark->SetText("Under Review");
    image->AddSubview(mark);
}

void _QNSelectPhoto::ShowPicker()
{
    if (!s_pickerOpener)
        return;
    const float* bounds = GetBounds();
    // Bounds are left, top, right, bottom, while the picker takes a size: 10, 20, 110, 140 becomes
    // x 10, y 20, width 100, height 120.
    s_pickerOpener(bounds[0], bounds[1], bounds[2] - bounds[0], bounds[3] - bounds[1]);
}

bool _QNSelectPhoto::IsPhotoName(const char* reply, std::int64_t length)
{
    if (!reply || (length != 23 && length != 32))
        return false;
    // Built from the explicit length, so the reply needs no terminator; the test above has already
    // ruled out a negative or huge length.
    const std::string name(reply, static_cast<std::size_t>(length));
    // NUL inside the reply would cut the name short of what was checked.
    return name.find('\0') == std::string::npos && name.find("Error:") == std::string::npos &&
           _QNPhoto::IsSafeServerName(name.c_str());
}

void _QNSelectPhoto::UploadPhoto(const _QNPacket& image)
{
    // This exit comes before the overlay is shown and runs neither owner callback.
    if (image.GetMode() != _QNPacket::Mode::Read)
    {
        _QNLog::Instance().Write(_QNLog::Error, "Photo upload: the picture record is not readable");
        return;
    }
    char id[16];
    // A tag of 4711 gives "000004711". Nine is the least number of digits, so a larger tag gives a
    // longer prefix, which still fits the buffer.
    const int digits = std::snprintf(id, sizeof id, "%09d", _tag);
    std::vector<char> body(id, id + digits);
    const auto* bytes = reinterpret_cast<const char*>(image.GetContentData());
    if (bytes)
        body.insert(body.end(), bytes, bytes + image.GetContentSize());

    // The overlay goes up before the address is checked, so on the failure path below the owner's
    // callback has to end it, just as after a reply.
    ShowBusyOverlay(new _QNDefaultCallback<_QNSelectPhoto>(this, &_QNSelectPhoto::OnUploadTimeout));
    const char* url = g_QNSettings ? g_QNSettings->GetValue(_QNSettings::kSources, "UploadFile", "path") : nullptr;
    DropUpload();
    if (!url || !g_QNHTTPManager)
    {
        _QNLog::Instance().Write(_QNLog::Error, "Photo upload: no upload address");
        if (_onFailed)
            _onFailed->Invoke(nullptr);
        return;
    }
    _uploadId = g_QNHTTPManager->Upload(
        url, body.data(), static_cast<int>(body.size()),
        new _QNDefaultHTTPQueryCallback<_QNSelectPhoto>(this, &_QNSelectPhoto::OnUploaded), true, 0);
}

void _QNSelectPhoto::OnUploadTimeout(void* argument)
{
    (void)argument;
    DropUpload();
    // Neither owner callback runs on a time-out, so the overlay is hidden here.
    HideBusyOverlay();
    _QNGameAlert alert;
    alert.title = "AlertError";
    alert.text = "ErrorWebText";
    alert.leftButton = "OK";
    GameServices().ShowMessageAlert(std::move(alert));
}

void _QNSelectPhoto::OnUploaded(_QNHTTPQuery* query, int status)
{
    _uploadId = 0;
    if (status == 1)
    {
        if (_onFailed)
            _onFailed->Invoke(nullptr);
        return;
    }
    if (status != 0)
        return;
    // The owner's callbacks end the busy overlay.
    const char* reply = query ? query->GetResponseBytes() : nullptr;
    // Without a query the length is 0, which IsPhotoName refuses, so the failure path is taken.
    const std::int64_t length = query ? query->GetResponseLength() : 0;
    if (!IsPhotoName(reply, length))
    {
        if (_onFailed)
            _onFailed->Invoke(nullptr);
        return;
    }
    std::string name(reply, static_cast<std::size_t>(length));
    // The button shows the file name made from the reply, but the owner gets the reply's own name.
    // That pointer leads into a local string, so the owner must copy it to keep it.
    SetPhoto(_QNOnlinePlayer::MakePhotoFileName(name.c_str(), false, true).c_str(), _QNPhoto::kServerPhoto);
    if (_onUploaded)
        _onUploaded->Invoke(const_cast<char*>(name.c_str()));
}
