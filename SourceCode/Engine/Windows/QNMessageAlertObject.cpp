/*
 * Stores the message text and returns the model, so calls can be chained.
 */
#include "QNMessageAlertObject.h"

_QNMessageAlertObject* _QNMessageAlertObject::SetText(const char* text)
{
    Copy(_text, text);
    return this;
}
