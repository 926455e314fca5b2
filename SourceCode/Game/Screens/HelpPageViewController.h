#pragma once

#include "NavigationScreen.h"

#include <cstdint>
#include <string>

class _QNGUITextBox;

// The page of a help topic with a web address: the address opens in the desktop's browser, and
// this page stands for it, showing the topic's title and the address, with "Tickets" and, for a
// topic with a ticket form too, the "ContactCustomerSupport" toolbar that opens that form.
class HelpPageViewController : public NavigationScreen
{
public:
    HelpPageViewController(const char* title, const std::string& address, bool hasForm, int32_t form);

    void viewWillAppear() override;
    bool onTicketsButtonClick(_QNGUIComponent* sender);

    const std::string& GetAddress() const { return _address; }
    _QNGUITextBox* GetHeadingLabel() const { return _headingLabel; }
    _QNGUITextBox* GetAddressLabel() const { return _addressLabel; }

protected:
    void LayoutContent() override;

private:
    std::string _address;
    bool _hasForm;
    _QNGUITextBox* _headingLabel = nullptr;
    _QNGUITextBox* _addressLabel = nullptr;
};
