#include "ImagePicker.h"

#include "MainLoop.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNImageUtility.h"
#include "QNLog.h"
#include "QNPacket.h"

#include <string>
#include <utility>

namespace {

ImagePicker* s_shared = nullptr;

}  // namespace

ImagePicker* ImagePicker::sharedInstance()
{
    if (!s_shared)
        s_shared = new ImagePicker;
    return s_shared;
}

void ImagePicker::dispose()
{
    delete s_shared;
    s_shared = nullptr;
}

ImagePicker::ImagePicker() = default;

ImagePicker::~ImagePicker()
{
    hidePicker();
    Join();
}

void ImagePicker::SetChoosers(std::vector<std::unique_ptr<FileChooser>> choosers)
{
    hidePicker();
    Join();
    _choosers = std::move(choosers);
    _choosersSet = true;
}

void ImagePicker::showPicker(double x, double y, double width, double height)
{
    _rect[0] = x;
    _rect[1] = y;
    _rect[2] = width;
    _rect[3] = height;
    // No camera on a desktop: straight to the saved pictures, without the choice of source.
    presentPicker(IsSourceAvailable(kSourceCamera) ? kSourceCamera : kSourceSavedPhotos);
}

void ImagePicker::presentPicker(int sourceType)
{
    if (!IsSourceAvailable(sourceType) || _running.load())
        return;
    Join();
    if (!_choosersSet)
    {
        _choosers = MakeDesktopFileChoosers();
        _choosersSet = true;
    }
    // The worker posts through the main loop, which must exist before it starts.
    MainLoop::sharedInstance();
    _hidden = false;
    _running = true;
    _worker = std::thread([this] { Pick(); });
}

void ImagePicker::hidePicker()
{
    if (!_running.load())
        return;
    _hidden = true;
    for (auto& chooser : _choosers)
        chooser->Abandon();
}

void ImagePicker::Join()
{
    if (_worker.joinable())
        _worker.join();
}

void ImagePicker::Pick()
{
    _QNLog& log = _QNLog::Instance();
    bool answered = false;
    for (auto& chooser : _choosers)
    {
        if (_hidden.load())
            break;
        std::string path;
        const FileChooser::Result result = chooser->Choose("Choose a photo", path);
        if (result == FileChooser::kUnavailable)
            continue;
        answered = true;
        if (result == FileChooser::kCancelled || _hidden.load())
            break;
        std::string error;
        std::vector<std::uint8_t> jpeg = QNImageUtility::PreparePhotoFile(path.c_str(), error);
        if (jpeg.empty())
        {
            log.WriteFormat(_QNLog::Error, "Image picker: the chosen picture was not used: %s", error.c_str());
            break;
        }
        if (!_hidden.load())
            MainLoop::sharedInstance()->PostToMain([bytes = std::move(jpeg)] { PostPicked(bytes); });
        break;
    }
    if (!answered && !_hidden.load())
        log.Write(_QNLog::Warning, "Image picker: no usable source (no desktop portal answers and zenity is missing)");
    _running = false;
}

void ImagePicker::PostPicked(const std::vector<std::uint8_t>& jpeg)
{
    if (jpeg.empty())
        return;
    auto* packet = new _QNPacket(jpeg.data(), jpeg.size());
    // A subscriber owns the record; with none, nobody else would free it.
    if (!g_QNEventBus || !g_QNEventBus->Post(kEventPhotoPicked, packet))
        delete packet;
}
