/*
 * Extends the message alert with a numbered picture and narrows the message to make room for it.
 */
#include "QNMediaAlert.h"

#include "QNBaseAlertObject.h"
#include "QNGUIImage.h"
#include "QNGUITextBox.h"

#include <string>

int _QNMediaAlert::PictureOf(std::uint64_t flags)
{
    // The lowest set bit wins: 0x600 misses 0x100, matches 0x200 and gives 2.
    for (int n = 1; n <= 7; ++n)
        if (flags & (std::uint64_t{kAlertPicture1} << (n - 1)))
            return n;
    return 1;
}

void _QNMediaAlert::BuildUI()
{
    _QNMessageAlert::BuildUI();
    _picture = new _QNGUIImage();
    const std::string name = "panda_" + std::to_string(PictureOf(_model ? _model->GetFlags() : 0)) + ".png";
    _picture->SetImage(name.c_str());
    _picture->SizeToImage();
    _picture->SetPosition(0, 5);
    AddContent(_picture);
    // Replaces the base layout: a left margin of 5 and a picture 100 wide give 95.
    _message->SetLayout(kLayoutFill, _message->GetMarginX() + _picture->GetWidth() - 10.0f, _message->GetMarginY(),
                        5, MessageBottom());
}
