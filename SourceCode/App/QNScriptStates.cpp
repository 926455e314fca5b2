// The states scripted input waits for ("until STATE"): what a player would wait for before the
// next tap when another program's moves come over the network at a pace of their own.
//
//   menu                the menu, signed in or not, with no panel over it
//   nopanel             no sign-in panel is shown
//   button=CAPTION      the topmost button showing CAPTION ("_" for a space) is fully shown and live
//   text=TEXT           the topmost text showing TEXT ("_" for a space) is fully shown and a tap on
//                       it reaches what holds it (a section's title on its button)
//   throw               the board's throw button (this device's side) is live and a tap would throw
//   endturn             the board's end-turn button is live
//   cube                the cube may be offered now, and its button is live
//   move                this device's side has a move left, nothing on the board is on its way and
//                       a touch on a checker would take it (a throw button still fading out would
//                       take the touch as a throw)
//   board               the board screen is shown with a match
//   back                the finish notification's back button is live
//   ingame              the board's button of the in-game menu is live
//   window=TYPE         a window of that type is open, fully shown and taking taps
//   sheet=CAPTION       the topmost platform sheet (a store's or an advertiser's) has painted a
//                       button showing CAPTION ("_" for a space)
//   purchased           a paid purchase record is done: the server acknowledged it
// Any of them may end in "@MATCH:N": the current match is MATCH and has applied N events or more.

#include "QNCoreRoot.h"

#include "QNBoard.h"
#include "QNBoardChip.h"
#include "QNBoardCubeBet.h"
#include "QNBackButton.h"
#include "QNBaseWindow.h"
#include "QNBoardScreen.h"
#include "QNFinishNotification.h"
#include "QNEventQueue.h"
#include "QNGUI.h"
#include "QNGUIButton.h"
#include "QNGUIManager.h"
#include "QNGUITextBox.h"
#include "QNGameRound.h"
#include "QNMatch.h"
#include "QNMenuScreen.h"
#include "QNServerManager.h"
#include "PlatformOverlay.h"

#include <charconv>
#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr int kMenuScreen = 0;

void Visit(_QNGUIComponent* component, const std::function<void(_QNGUIComponent*)>& visit)
{
    if (component == nullptr || !component->_visible || component->IsCulled() || component->GetEffectiveAlpha() <= 0.0f)
        return;
    visit(component);
    for (int i = 0; i < component->GetSubviewCount(); ++i)
        Visit(component->GetSubview(i), visit);
}

// The component a touch at (x, y) reaches first, the way touches are handed down: only inside a
// component that takes part in input, its children from the last, then the component itself when
// it is touchable.
const _QNGUIComponent* TouchTarget(const _QNGUIComponent* component, float x, float y)
{
    if (component == nullptr || !component->TakesPartInInput() || !component->ContainsPoint(x, y))
        return nullptr;
    for (int i = component->GetSubviewCount(); i-- > 0;)
        if (const _QNGUIComponent* hit = TouchTarget(component->GetSubview(i), x, y))
            return hit;
    return component->_touchable ? component : nullptr;
}

// Fully shown and taking taps: a touch reaches a component only through parents that take part
// in input (a panel still opening, or one busy, passes none on).
bool Live(const _QNGUIComponent* component)
{
    if (component == nullptr || !component->_visible || component->GetAlpha() < 255.0f)
        return false;
    for (const _QNGUIComponent* up = component; up != nullptr; up = up->GetParent())
        if (!up->TakesPartInInput())
            return false;
    return true;
}

// What a tap on the component's centre reaches, over every layer.
const _QNGUIComponent* HitAtCentre(const _QNGUIComponent* component)
{
    const _QNPoint* quad = component->GetQuad();
    const float x = (quad[0].x + quad[1].x + quad[2].x + quad[3].x) / 4.0f;
    const float y = (quad[0].y + quad[1].y + quad[2].y + quad[3].y) / 4.0f;
    const _QNGUIComponent* hit = nullptr;
    for (int layer = _QNGUI::kLayerCount; layer-- > 0 && hit == nullptr;)
        hit = TouchTarget(g_QNGUI->GetLayer(layer), x, y);
    return hit;
}

// A tap on the button's centre reaches it, not something laid over it.
bool Reached(const _QNGUIComponent* component)
{
    if (component == nullptr || g_QNGUI == nullptr)
        return false;
    for (const _QNGUIComponent* hit = HitAtCentre(component); hit != nullptr; hit = hit->GetParent())
        if (hit == component)
            return true;
    return false;
}

// The topmost shown component of the kind that `pick` accepts.
template <class T>
T* Topmost(const std::function<bool(T*)>& pick)
{
    T* found = nullptr;
    for (int layer = 0; g_QNGUI != nullptr && layer < _QNGUI::kLayerCount; ++layer)
        Visit(g_QNGUI->GetLayer(layer), [&](_QNGUIComponent* component) {
            if (auto* candidate = dynamic_cast<T*>(component); candidate != nullptr && pick(candidate))
                found = candidate;
        });
    return found;
}

bool Shows(const _QNGUITextBox* text, const std::string& shown)
{
    return text != nullptr && text->GetText() != nullptr && shown == text->GetText();
}

bool ButtonLive(const std::string& caption)
{
    _QNGUIButton* found =
        Topmost<_QNGUIButton>([&caption](_QNGUIButton* button) { return Shows(button->GetCaptionLayer(), caption); });
    return Live(found) && Reached(found);
}

// A tap on the text's centre reaches the text or one of the components that hold it.
bool TextLive(const std::string& shown)
{
    _QNGUITextBox* found = Topmost<_QNGUITextBox>([&shown](_QNGUITextBox* text) { return Shows(text, shown); });
    if (found == nullptr || found->GetEffectiveAlpha() < 255.0f)
        return false;
    const _QNGUIComponent* hit = HitAtCentre(found);
    for (const _QNGUIComponent* holder = found; holder != nullptr; holder = holder->GetParent())
        if (holder == hit)
            return true;
    return false;
}

// Whether a legal sequence of the turn goes on from the moves made.
bool MovesLeft(const _QNGameRound& round)
{
    const std::vector<_QNMove>& made = round.GetMovesMade();
    for (const _QNMoveList& sequence : round.GetMoveSequences()) {
        if (sequence.Size() <= static_cast<int>(made.size()))
            continue;
        bool follows = true;
        for (size_t i = 0; i < made.size() && follows; ++i)
            follows = sequence[static_cast<int>(i)] == made[i];
        if (follows)
            return true;
    }
    return false;
}

bool BoardBusy(const _QNBoard& board, const _QNMatch& match)
{
    for (const _QNBoardChip* checker : board.GetCheckers())
        if (checker->IsMoving())
            return true;
    return !match.GetEventQueue().GetPending().empty() || !match.GetEventQueue().GetReady().empty();
}

// "@MATCH:N" holds for the current match.
bool MatchReached(const std::string& mark)
{
    const _QNMatch* match = GetCurrentMatch();
    const size_t colon = mark.find(':');
    if (match == nullptr || colon == std::string::npos)
        return false;
    long long id = 0;
    size_t events = 0;
    const char* text = mark.data();
    if (std::from_chars(text, text + colon, id).ec != std::errc() ||
        std::from_chars(text + colon + 1, text + mark.size(), events).ec != std::errc())
        return false;
    const _QNEventQueue& queue = match->GetEventQueue();
    const size_t applied = queue.GetHistory().size() - queue.GetPending().size() - queue.GetReady().size();
    return match->GetMatchId() == id && applied >= events;
}

bool BoardState(const std::string& what)
{
    _QNBoardScreen* screen = _QNBoardScreen::GetCurrent();
    _QNMatch* match = GetCurrentMatch();
    _QNGameRound* round = match != nullptr ? match->GetRound() : nullptr;
    if (screen == nullptr || screen->GetBoard() == nullptr || round == nullptr)
        return false;
    const _QNBoard& board = *screen->GetBoard();
    if (what == "board")
        return screen->IsShown() && !screen->IsLeaving();
    if (what == "ingame")
        return Live(screen->GetMenuButton());
    if (what == "back")
        return screen->GetFinishNotification() != nullptr && Live(screen->GetFinishNotification()->GetBackButton());
    // A tap takes only once the start notification has gone and the round would throw.
    if (what == "throw")
        return screen->GetStartNotification() == nullptr && round->CanRequestThrow(0) && Live(board.GetThrowButton(0));
    if (what == "endturn")
        return Live(board.GetEndTurnButton());
    if (what == "cube")
        return match->IsDoublingAllowed() && round->GetDoublingRestriction(0) == 0 && !round->GetCube()._offered &&
               Live(board.GetCube()) && !BoardBusy(board, *match);
    if (what == "move")
        return round->GetSideToMove() == 0 &&
               (round->GetTurnStep() == _QNTurnStep::MovesKnown || round->GetTurnStep() == _QNTurnStep::Moving) &&
               !BoardBusy(board, *match) && MovesLeft(*round) && !board.GetThrowButton(0)->_visible;
    return false;
}

} // namespace

bool _QNCoreRoot::IsReady(const std::string& state) const
{
    const size_t at = state.find('@');
    const std::string what = state.substr(0, at);
    if (at != std::string::npos && !MatchReached(state.substr(at + 1)))
        return false;
    if (what == "menu") {
        const _QNMenuScreen* menu = GetMenuScreen();
        return ShownScreen() == kMenuScreen && menu != nullptr && menu->GetState() == _QNMenuScreen::kMenu &&
               g_QNGUIManager != nullptr && g_QNGUIManager->GetAuthorization() == nullptr;
    }
    if (what == "nopanel")
        return g_QNGUIManager != nullptr && g_QNGUIManager->GetAuthorization() == nullptr;
    if (what.rfind("window=", 0) == 0) {
        int type = 0;
        const char* text = what.data() + 7;
        if (g_QNGUIManager == nullptr || std::from_chars(text, what.data() + what.size(), type).ec != std::errc())
            return false;
        return Live(g_QNGUIManager->FindWindow(type));
    }
    if (what == "purchased") {
        if (g_QNServerManager == nullptr)
            return false;
        for (const auto& record : g_QNServerManager->GetTransactions())
            if (record->state == _QNTransaction::kPaid && record->done)
                return true;
        return false;
    }
    if (what.rfind("sheet=", 0) == 0) {
        std::string caption = what.substr(6);
        for (char& c : caption)
            c = c == '_' ? ' ' : c;
        const PlatformOverlay* sheet = PlatformOverlay::Top();
        if (sheet == nullptr)
            return false;
        for (const PlatformOverlay::Button& button : sheet->GetButtons())
            if (button.caption == caption)
                return true;
        return false;
    }
    if (what.rfind("button=", 0) == 0 || what.rfind("text=", 0) == 0) {
        std::string caption = what.substr(what.find('=') + 1);
        for (char& c : caption)
            c = c == '_' ? ' ' : c;
        return what[0] == 'b' ? ButtonLive(caption) : TextLive(caption);
    }
    return BoardState(what);
}
