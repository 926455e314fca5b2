#pragma once

#include "QNCallback.h"

#include <memory>
#include <string>

// One page of the full-screen picture presenter: the picture's name on the asset server (without
// scale suffix and extension) and, on a page with the button, its caption and action. The
// presenter that takes the page owns the action until it is deleted.
struct _QNPresenterPage
{
    std::string image;
    std::string caption;
    bool hasButton = false;
    std::unique_ptr<_QNCallback> action;
};
