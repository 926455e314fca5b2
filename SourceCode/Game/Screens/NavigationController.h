#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class HelpViewController;
class NavigationScreen;
class _QNGUIComponent;

// Hosts the help and ticket pages for the help controller: a stack of full-screen pages over the
// game, on top of the dialog layer (toasts and alerts still come above). Escape pops one page;
// "Close" pops back to the game, whose layers keep running underneath.
class NavigationController
{
public:
    static constexpr float kPushSeconds = 0.25f;
    static constexpr float kPopSeconds = 0.2f;

    static NavigationController* sharedInstance();
    // Tests hear the help controller's calls through an instance of their own (not owned); null
    // goes back to the shared one.
    static void setSharedInstance(NavigationController* instance);
    // Deletes the shared instance and its pages.
    static void dispose();

    NavigationController() = default;
    NavigationController(const NavigationController&) = delete;
    NavigationController& operator=(const NavigationController&) = delete;
    virtual ~NavigationController();

    // ---- what the help controller calls ----
    // Pushes a new help page titled "Help" and keeps it as the help page.
    virtual void engagedHelpController();
    virtual void downloadedHelpJSON(const char* bytes, int32_t length);
    virtual void failedHelpJSON();
    // Pops back to the kept help page.
    virtual void successfulSentTicket();
    // A transport failure of a ticket request, and the web service's refusal of a ticket or message:
    // a form waiting for its send tells the player and keeps its text.
    virtual void failedSentTicket();
    virtual void refusedSentTicket();
    // The visible page reloads when it is a help page (or one of its kinds).
    virtual void onUpdatesTickets();

    // ---- what the pages call ----
    // A new ticket form of the sender's tag as type, titled "NewTicket", with "Close".
    bool onOpenFormButtonClick(_QNGUIComponent* sender);
    void openTicketForm(int32_t type);
    // The ticket list titled "Tickets", with "Close".
    void openTicketList();
    // Back to the game.
    void closeHelp();
    void popToRoot();
    void pushViewController(NavigationScreen* screen);
    void popViewController();

    NavigationScreen* topViewController() const { return _stack.empty() ? nullptr : _stack.back(); }
    HelpViewController* GetHelpViewController() const { return _helpViewController; }
    const std::vector<NavigationScreen*>& GetViewControllers() const { return _stack; }
    _QNGUIComponent* GetView() const { return _view; }

    // ---- the host view's hooks ----
    // Deletes the pages that slid away and hides the covered ones once a push has ended.
    void Tidy();
    bool HandleKey(int code);
    void OnViewDestroyed();

private:
    bool EnsureView();
    // The page leaves the stack: it slides away when animated, else it goes at once.
    void Leave(NavigationScreen* screen, bool animated);
    void Reveal();

    _QNGUIComponent* _view = nullptr;                 // on the dialog layer, which owns it
    std::vector<NavigationScreen*> _stack;            // children of the view, bottom first
    std::vector<NavigationScreen*> _leaving;          // popped, still children until tidied
    HelpViewController* _helpViewController = nullptr;  // in the stack, not owned
};
