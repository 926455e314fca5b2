/*
 * Shows a title and an address as two wrapped labels, centred together as one block, and leads on
 * to the ticket list or a ticket form. The constructor creates the toolbar button without an
 * action and stores the form number in its tag. viewWillAppear connects it later, because the
 * callback's target is the navigation controller. Without a form no button is made and the toolbar
 * stays hidden.
 */
#include "HelpPageViewController.h"

#include "NavigationController.h"
#include "QNGUIButton.h"
#include "QNGUITextBox.h"
#include "QNScreensCommon.h"

#include <cmath>

using screens::ByDevice;
using screens::Text;

HelpPageViewController::HelpPageViewController(const char* title, const std::string& address, bool hasForm,
                                               int32_t form)
    : NavigationScreen(title), _address(address), _hasForm(hasForm)
{
    _headingLabel = MakeLabel("2", ByDevice(20, 24), kText, true);
    _headingLabel->SetHorizontalAlignment(1);
    _headingLabel->SetText(title);
    GetContent()->AddSubview(_headingLabel);
    _addressLabel = MakeLabel(kSystemFont, kSystemFontSize, kSecondaryText, true);
    _addressLabel->SetHorizontalAlignment(1);
    // An address rarely has spaces to break at, so it may wrap after any glyph.
    _addressLabel->SetLineBreakMode(kLineBreakGlyph);
    _addressLabel->SetText(_address.c_str());
    GetContent()->AddSubview(_addressLabel);

    SetRightButton(Text("Tickets"), new _QNDefaultTouchCallback<HelpPageViewController>(
                                        this, &HelpPageViewController::onTicketsButtonClick));
    if (_hasForm)
    {
        _QNGUIButton* contact = SetToolbarButton(Text("ContactCustomerSupport"), nullptr, true);
        contact->_tag = form;
    }
    LayoutContent();
}

void HelpPageViewController::viewWillAppear()
{
    // The toolbar's button hands its tag to the navigation controller as the form's type.
    if (GetToolbarButton() && GetNavigationController())
        GetToolbarButton()->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<NavigationController>(
            GetNavigationController(), &NavigationController::onOpenFormButtonClick));
    SetToolbarHidden(!_hasForm);
}

void HelpPageViewController::LayoutContent()
{
    const float width = GetContent()->GetWidth() - 2.0f * Inset();
    // Both labels are fitted first because wrapping decides their heights, which the sums below
    // use. With heights 30 and 40, a gap of 10 and content 400 high, the block is 80 high, the
    // heading starts at 160 and the address at 200.
    _headingLabel->FitToWidth(width);
    _addressLabel->FitToWidth(width);
    const float gap = ByDevice(10.0f, 16.0f);
    const float total = _headingLabel->GetHeight() + gap + _addressLabel->GetHeight();
    const float top = std::trunc((GetContent()->GetHeight() - total) / 2.0f);
    const float full = GetContent()->GetWidth();
    _headingLabel->SetPosition(std::trunc((full - _headingLabel->GetWidth()) / 2.0f), top);
    _addressLabel->SetPosition(std::trunc((full - _addressLabel->GetWidth()) / 2.0f),
                               top + _headingLabel->GetHeight() + gap);
}

bool HelpPageViewController::onTicketsButtonClick(_QNGUIComponent*)
{
    screens::PlaySound("button_sound");
    if (GetNavigationController())
        GetNavigationController()->openTicketList();
    return true;
}
