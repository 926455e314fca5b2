#pragma once

#include "QNGUIButton.h"

#include <cstdint>

class _QNCallback;
class _QNHTTPQuery;
class _QNPacket;
class _QNPhoto;

// The own account's photo button: a photo that, while enabled, opens the image picker on a tap and
// uploads the picked picture; the reply names the new photo.
class _QNSelectPhoto : public _QNGUIButton
{
public:
    static constexpr float kUploadTimeout = 60.0f;
    static constexpr int kReviewMarkTag = 1;

    // The busy overlay over an upload: shown with an owned time-out callback and its seconds, hidden
    // by the owner's callbacks. The GUI manager's unless another one is set.
    struct BusyOverlay {
        void (*show)(_QNCallback* timeout, float seconds) = nullptr;
        void (*hide)() = nullptr;
    };
    static void SetBusyOverlay(const BusyOverlay& overlay);
    // The platform image picker, opened for a rectangle on screen; none until one is connected.
    using PickerOpener = void (*)(float x, float y, float width, float height);
    static void SetPickerOpener(PickerOpener opener);

    _QNSelectPhoto();
    ~_QNSelectPhoto() override;

    // As _QNPhoto::SetPhoto; a photo still under review gets the "Under Review" mark while the
    // button takes touches.
    void SetPhoto(const char* name, int source);
    void ShowPicker();
    // Uploads "%09d" of the tag followed by the image's bytes; the record must be readable.
    void UploadPhoto(const _QNPacket& image);
    // Owned; the success callback gets the new photo name, the failure callback null.
    void SetUploadedCallback(_QNCallback* callback);
    void SetFailedCallback(_QNCallback* callback);

    // A reply that names an uploaded photo: 23 or 32 bytes of a safe file name, without "Error:".
    static bool IsPhotoName(const char* reply, std::int64_t length);

    _QNPhoto* GetPhoto() const { return _photo; }
    bool IsUploading() const { return _uploadId != 0; }

private:
    bool OnTapped(_QNGUIComponent* sender);
    void OnUploaded(_QNHTTPQuery* query, int status);
    void OnUploadTimeout(void* argument);
    void DropUpload();

    _QNPhoto* _photo = nullptr;
    _QNCallback* _onUploaded = nullptr;
    _QNCallback* _onFailed = nullptr;
    std::int64_t _uploadId = 0;
};
