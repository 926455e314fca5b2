#pragma once

#include "QNMessageAlert.h"

class _QNGUIImage;

// A message alert with a picture at its left: "panda_<n>.png", n chosen by the lowest picture bit
// of the model's flags (0x100 .. 0x4000 give 1 .. 7; none gives 1). The queue's default view.
class _QNMediaAlert : public _QNMessageAlert
{
public:
    explicit _QNMediaAlert(_QNBaseAlertObject* model) : _QNMessageAlert(model) {}

    void BuildUI() override;

    // The picture number of a flags word.
    static int PictureOf(std::uint64_t flags);
    _QNGUIImage* GetPicture() const { return _picture; }

protected:
    _QNGUIImage* _picture = nullptr;
};
