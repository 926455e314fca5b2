/*
 * Runs a stack of pages that are children of one host view on the dialog layer, created at the
 * first push. A popped page moves from _stack to _leaving, where it stays alive until the host's
 * Update calls Tidy, which deletes it once its slide has ended. Host and controller point at each
 * other, so whichever is destroyed first clears the other's pointer. Download and ticket results
 * are passed on to the kept help page or to the page on top.
 */
#include "NavigationController.h"

#include "HelpFormViewController.h"
#include "HelpViewController.h"
#include "NavigationScreen.h"
#include "QNGUI.h"
#include "QNGUIMoveAnimation.h"
#include "QNKeyCode.h"
#include "QNLog.h"
#include "QNScreensCommon.h"
#include "TicketListViewController.h"

#include <algorithm>

using screens::Text;

namespace {

// s_shared is created on first use and owned here; s_installed is borrowed and takes precedence
// while it is set.
NavigationController* s_shared = nullptr;
NavigationController* s_installed = nullptr;

// The pages' host: full-screen over everything below it on its layer, taking every touch, key and
// gesture that reaches it while a page shows.
class StackView final : public _QNGUIComponent
{
public:
    explicit StackView(NavigationController* owner) : _owner(owner)
    {
        _enabled = true;
        _touchable = true;
    }
    ~StackView() override
    {
        // The owner is null here when the controller itself is deleting the view.
        if (_owner)
            _owner->OnViewDestroyed();
    }
    void Update(float seconds) override
    {
        // Tidy comes after the base update has returned, since it removes and deletes children of
        // this view.
        _QNGUIComponent::Update(seconds);
        if (_owner)
            _owner->Tidy();
    }
    bool OnKeyPress(int code) override { return _owner && _owner->HandleKey(code); }
    bool OnGesture(int, float, float, float, float) override { return true; }

    NavigationController* _owner;
};

}  // namespace

NavigationController* NavigationController::sharedInstance()
{
    if (s_installed)
        return s_installed;
    if (!s_shared)
        s_shared = new NavigationController();
    return s_shared;
}

void NavigationController::setSharedInstance(NavigationController* instance)
{
    s_installed = instance;
}

void NavigationController::dispose()
{
    delete s_shared;
    s_shared = nullptr;
}

NavigationController::~NavigationController()
{
    if (!_view)
        return;
    // Cut the link first, or the view's destructor would call OnViewDestroyed on a controller that
    // is already being destroyed.
    static_cast<StackView*>(_view)->_owner = nullptr;
    _view->RemoveFromParent();
    delete _view;
}

bool NavigationController::EnsureView()
{
    if (!_view)
    {
        if (!g_QNGUI || !g_QNGUI->IsStarted())
        {
            _QNLog::Instance().Write(_QNLog::Warning, "The help pages need the GUI; none is running");
            return false;
        }
        _view = new StackView(this);
        _view->SetSize(g_QNGUI->GetScreenWidth(), g_QNGUI->GetScreenHeight());
        g_QNGUI->Append(_view, kLayerDialog);
    }
    // Over whatever the layer shows now.
    _view->BringToFront();
    _view->_visible = true;
    return true;
}

// Forgets the pointers without deleting anything; the next push builds a new view.
void NavigationController::OnViewDestroyed()
{
    // The GUI went (the engine stops): the pages went with the view.
    _view = nullptr;
    _stack.clear();
    _leaving.clear();
    _helpViewController = nullptr;
}

// ---- the stack ----

void NavigationController::pushViewController(NavigationScreen* screen)
{
    // The controller owns the page from here on: without a running GUI it is deleted at once, so
    // callers must not touch it after the call unless they find it on the stack.
    if (!screen)
        return;
    if (!EnsureView())
    {
        delete screen;
        return;
    }
    if (NavigationScreen* covered = topViewController())
        covered->viewWillDisappear();
    screen->SetNavigationController(this);
    // Read before push_back: the first page finds the stack empty and gets no back button.
    screen->SetBackButtonVisible(!_stack.empty());
    _stack.push_back(screen);
    _view->AddSubview(screen);
    screen->viewWillAppear();
    // Starts just beyond the right edge and slides to x 0. viewDidAppear follows at once, not at
    // the end of the slide.
    screen->SetPosition(_view->GetWidth(), 0.0f);
    screen->MoveTo(nullptr, 0.0f, 0.0f, kPushSeconds)->_easing = kEasingOut;
    screen->viewDidAppear();
}

void NavigationController::Leave(NavigationScreen* screen, bool animated)
{
    // The page will soon be deleted, so later help results must not reach it. Removing it from
    // _stack is left to the caller.
    if (screen == _helpViewController)
        _helpViewController = nullptr;
    screen->_enabled = false;
    if (animated)
        screen->MoveTo(nullptr, _view->GetWidth(), 0.0f, kPopSeconds)->_easing = kEasingLinear;
    else
        screen->_visible = false;
    _leaving.push_back(screen);
}

void NavigationController::Reveal()
{
    NavigationScreen* top = topViewController();
    if (!top)
        return;
    // Tidy hides covered pages, so the page must be shown again before it is told that it appears.
    top->_visible = true;
    top->viewWillAppear();
    top->viewDidAppear();
}

void NavigationController::popViewController()
{
    if (_stack.empty())
        return;
    NavigationScreen* top = _stack.back();
    _stack.pop_back();
    top->viewWillDisappear();
    Leave(top, true);
    Reveal();
}

void NavigationController::popToRoot()
{
    if (_stack.empty())
        return;
    // The pages below had their viewWillDisappear when they were covered. The loop compares with
    // the stack's size, so the stack is cleared after it: with three pages i runs 2, 1, 0 and 2 +
    // 1 == 3 animates the top one.
    _stack.back()->viewWillDisappear();
    // Only the page on top is seen to slide away.
    for (std::size_t i = _stack.size(); i-- > 0;)
        Leave(_stack[i], i + 1 == _stack.size());
    _stack.clear();
    _helpViewController = nullptr;
}

void NavigationController::closeHelp()
{
    popToRoot();
}

void NavigationController::Tidy()
{
    for (auto it = _leaving.begin(); it != _leaving.end();)
    {
        NavigationScreen* screen = *it;
        // A page hidden by Leave goes on the next pass; a visible one waits until its animation
        // count is 0.
        if (screen->_visible && screen->_animationCount > 0)
        {
            ++it;
            continue;
        }
        it = _leaving.erase(it);
        screen->RemoveFromParent();
        delete screen;
    }
    // Once the top page covers the screen, the pages under it need not be drawn.
    NavigationScreen* top = topViewController();
    // While the top page still slides in, the page under it stays visible beside it.
    if (top && top->_animationCount == 0)
        for (NavigationScreen* screen : _stack)
            if (screen != top)
                screen->_visible = false;
    // The host stays until the last page has slid away; EnsureView shows it again.
    if (_view && _stack.empty() && _leaving.empty())
        _view->_visible = false;
}

bool NavigationController::HandleKey(int code)
{
    NavigationScreen* top = topViewController();
    if (!top)
        return false;
    // Escape on the last page empties the stack, after which keys pass through, even during the
    // slide.
    if (code == kKeyClose)
        popViewController();
    else if (code == kKeyReturn)
        top->OnReturnKey();
    // Keys meant for the game below stop here while the pages show.
    return true;
}

// ---- the help controller's calls ----

void NavigationController::engagedHelpController()
{
    auto* help = new HelpViewController(Text("Help"));
    pushViewController(help);
    // The push may have deleted the page, so it is kept only when its address is on the stack.
    if (std::find(_stack.begin(), _stack.end(), help) != _stack.end())
        _helpViewController = help;
}

void NavigationController::downloadedHelpJSON(const char* bytes, int32_t length)
{
    if (_helpViewController)
        _helpViewController->downloadedJSON(bytes, length);
}

void NavigationController::failedHelpJSON()
{
    if (_helpViewController)
        _helpViewController->failedJSON();
}

void NavigationController::successfulSentTicket()
{
    if (!_helpViewController)
        return;
    // With help, list and form on the stack, kept is at index 0 and keep is 1: the form slides
    // away, the list vanishes, and resize leaves help. Nothing happens when help is already on
    // top.
    const auto kept = std::find(_stack.begin(), _stack.end(), _helpViewController);
    if (kept == _stack.end() || *kept == _stack.back())
        return;
    _stack.back()->viewWillDisappear();
    const std::size_t keep = static_cast<std::size_t>(kept - _stack.begin()) + 1;
    for (std::size_t i = _stack.size(); i-- > keep;)
        Leave(_stack[i], i + 1 == _stack.size());
    _stack.resize(keep);
    Reveal();
}

void NavigationController::failedSentTicket()
{
    // The cast gives null for an empty stack or another kind of page, and the failure is then
    // ignored.
    if (auto* form = dynamic_cast<HelpFormViewController*>(topViewController()))
        form->onSendFailed();
}

void NavigationController::refusedSentTicket()
{
    failedSentTicket();
}

void NavigationController::onUpdatesTickets()
{
    if (auto* help = dynamic_cast<HelpViewController*>(topViewController()))
        help->onUpdatesTickets();
}

// ---- the pages' calls ----

bool NavigationController::onOpenFormButtonClick(_QNGUIComponent* sender)
{
    screens::PlaySound("button_sound");
    if (sender)
        openTicketForm(sender->_tag);
    return true;
}

void NavigationController::openTicketForm(int32_t type)
{
    auto* form = new HelpFormViewController(Text("NewTicket"));
    // Set up before the push, which may delete the form and otherwise calls its viewWillAppear.
    form->setTicketType(type);
    form->SetRightButton(Text("Close"), new _QNDefaultTouchCallback<NavigationScreen>(
                                            form, &NavigationScreen::onCloseButtonClick));
    pushViewController(form);
}

void NavigationController::openTicketList()
{
    auto* list = new TicketListViewController(Text("Tickets"));
    list->onUpdatesTickets();
    pushViewController(list);
}
