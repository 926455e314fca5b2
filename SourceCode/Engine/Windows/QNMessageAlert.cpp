#include "QNMessageAlert.h"

#include "QNDevicePair.h"
#include "QNGUIHyperTextBox.h"
#include "QNGreenButton.h"
#include "QNMessageAlertObject.h"

void _QNMessageAlert::BuildUI()
{
    _QNBaseAlert::BuildUI();
    // Every model the queue makes this view for is a message model (flag 0x8); a view class
    // registered for another bit may build on this one with a plain model.
    const auto* model = dynamic_cast<const _QNMessageAlertObject*>(_model);
    _message = model && model->IsHypertext() ? new _QNGUIHyperTextBox() : new _QNGUITextBox();
    _message->SetColor(255, 255, 255, 230);
    _message->SetMultiline(true);
    _message->SetFont("1", TabletOrPhone(23, 16));
    _message->SetHorizontalAlignment(model ? model->GetAlignment() : 1);
    _message->SetVerticalAlignment(1);
    _message->_autoShrink = true;
    if (model && model->GetText())
        _message->SetText(model->GetText());
    _message->SetLayout(kLayoutFill, 5, 0, 5, MessageBottom());
    _message->_tag = kMessageTag;
    AddContent(_message);
}

float _QNMessageAlert::MessageBottom() const
{
    return _leftButton ? _leftButton->GetMarginY() + _leftButton->GetHeight() + 5.0f : 0.0f;
}
