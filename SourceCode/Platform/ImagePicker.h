#pragma once

#include "FileChooser.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

// The profile photo picker. A desktop has no camera, so showing the picker opens the saved-picture
// source at once: the desktop's file chooser, run on a worker thread. The chosen picture becomes the
// 512 x 512 upload form there, and event 50 carries it to the engine on the main loop as a record
// in read mode, owned by the subscriber (freed when there is none).
class ImagePicker
{
public:
    enum SourceType
    {
        kSourceCamera = 1,
        kSourceSavedPhotos = 2,
    };

    static ImagePicker* sharedInstance();
    // Abandons a chooser still shown and waits for its worker; nothing is posted after this.
    static void dispose();

    ImagePicker();
    ~ImagePicker();
    ImagePicker(const ImagePicker&) = delete;
    ImagePicker& operator=(const ImagePicker&) = delete;

    // The choosers tried in turn until one exists here (the desktop's unless set; tests set their own).
    void SetChoosers(std::vector<std::unique_ptr<FileChooser>> choosers);

    // The rectangle is the photo button's, in engine units; a desktop chooser has no anchor.
    void showPicker(double x, double y, double width, double height);
    // Nothing when the source does not exist or a chooser is already shown.
    void presentPicker(int sourceType);
    // Closes a shown chooser; nothing is posted for it.
    void hidePicker();
    bool IsShown() const { return _running.load(); }

    static bool IsSourceAvailable(int sourceType) { return sourceType == kSourceSavedPhotos; }
    // Main thread: event 50 with a read-mode record of the bytes; freed when nobody takes it.
    static void PostPicked(const std::vector<std::uint8_t>& jpeg);

private:
    void Pick();
    void Join();

    double _rect[4] = {0, 0, 0, 0};
    std::vector<std::unique_ptr<FileChooser>> _choosers;
    bool _choosersSet = false;
    std::thread _worker;
    std::atomic<bool> _running{false};
    std::atomic<bool> _hidden{false};
};
