/*
 * Runs one round of a match in real time, putting timers, the turn clock, the doubling dialogue,
 * network sending, statistics and bus posts around the rules of the base round. Requests of a
 * person, a computer player or a timer become queued events, and the On... handlers apply them, so
 * local, remote and recorded play share the same handlers. A turn goes from BeginTurn through the
 * throw and the moves to OnEndTurn. _turnStep is changed as soon as a step is requested, which
 * keeps it from being requested twice. For a viewer or a remote side the methods stop where the
 * events must come from elsewhere.
 */
#include "QNGameRound.h"

#include "QNAssert.h"
#include "QNCallback.h"
#include "QNCheckedFormat.h"
#include "QNChipMoveEvent.h"
#include "QNDoublingEvent.h"
#include "QNConfig.h"
#include "QNDefaultAIPlayer.h"
#include "QNEmoteEvent.h"
#include "QNEndTurnEvent.h"
#include "QNEventQueue.h"
#include "QNFinishEvent.h"
#include "QNFormat.h"
#include "QNGame.h"
#include "QNGameBusEvent.h"
#include "QNGameDescription.h"
#include "QNGameMode.h"
#include "QNGameServices.h"
#include "QNGameTime.h"
#include "QNLog.h"
#include "QNMatch.h"
#include "QNMatchStatistics.h"
#include "QNMoveGenerator.h"
#include "QNNewTurnEvent.h"
#include "QNOnlinePlayer.h"
#include "QNPlatformClock.h"
#include "QNRestoreTimeEvent.h"
#include "QNResultDoublingEvent.h"
#include "QNStartEvent.h"
#include "QNThrowingEvent.h"
#include "QNTimerManager.h"
#include "QNUserEvent.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <ctime>

namespace {

// Pacing, in seconds. "Scaled" parts go through ScaleAnimationTime; the fixed parts always wait.
constexpr float kOpeningDelay = 0.01f;
// The scaled and the fixed part are added: when scaling leaves 0.8 as it is, the opening throws
// and the first turn wait 0.8 + 1.0 = 1.8 s.
constexpr float kPromptScaled = 0.8f;
constexpr float kPromptFixed = 1.0f;
constexpr float kAutoThrowDelay = 1.5f;
// Short but not 0, since a delay of 0 would run the callback inside the scheduling call.
constexpr float kAutoThrowDelayComputer = 0.001f;
constexpr float kThrowDecisionDelay = 0.01f;
constexpr float kShutInDelay = 1.5f;
constexpr float kMovesScaled = 0.8f;
constexpr float kMovesRemoteExtra = 0.3f;
constexpr float kAfterMoveScaled = 0.45f;
constexpr float kAfterMoveFixed = 0.01f;
constexpr float kNoMoveDelay = 0.5f;
constexpr float kResultDelay = 1.0f;
constexpr float kComputerMoveStep = 0.55f;
constexpr float kAutoBearoffStep = 0.45f;
// The first seconds of a live turn are not charged to the turn clock.
constexpr float kFreeTurnSeconds = 5.0f;
constexpr const char* kSeparator = "\n----------------------------------------\n";
constexpr float kComputerAnswerDelay = 1.0f;
constexpr float kAlertAnswerGrace = 5.0f;
// Flags of the doubling alert: 0x8000 the doubling alert with its answer countdown, 0x80 unique,
// 0x2 small; a plain message alert is 0x8 | 0x2.
constexpr int kDoublingAlertFlags = 0x8082;
constexpr int kMessageAlertFlags = 10;

// Numbers the rounds from 1 for as long as the program runs. An alert finds its round by this
// number because a new round may get the address of a deleted one.
uint64_t s_roundSerial = 0;

// A localised template filled through the checked formatter; the key itself when the text does
// not fit its values.
std::string FormatText(const char* key, std::initializer_list<_QNFormatValue> values)
{
    return _QNCheckedFormat::Fill(LookupText(key), values).value_or(key);
}

// The same in the form the key's language puts before `count` of a noun.
std::string FormatCountText(const char* key, int64_t count, std::initializer_list<_QNFormatValue> values)
{
    return _QNCheckedFormat::Fill(LookupCountText(key, count), values).value_or(key);
}

// Lists of dice can hold fewer than two values. The caller chooses what a missing one reads as: 0
// for statistics and the opening, -1 in reports.
int ValueAt(const std::vector<int>& values, size_t i, int missing)
{
    return i < values.size() ? values[i] : missing;
}

// The shown opening die of a side; 0 when it has none.
int OpeningDie(const _QNDice& dice)
{
    return ValueAt(dice.GetUsable(), 0, 0);
}

// The attribute lets the compiler check the arguments from the third on against the format in the
// second.
void AppendFormat(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));

void AppendFormat(std::string& text, const char* format, ...)
{
    char line[256];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // vsnprintf returns the length the whole text would have had. For 300 characters the buffer
    // holds the first 255 and the terminator, so 255 are appended; a negative result means a
    // failure and adds nothing.
    if (length > 0)
        text.append(line, std::min<size_t>(static_cast<size_t>(length), sizeof line - 1));
}

// The kind of the event decides which class it is cast to, so kind and class have to agree. Kinds
// without a case below get just the common first line.
void AppendEvent(std::string& text, const _QNBaseGameEvent& event)
{
    AppendFormat(text, "[%d][%.1f] type %d side %d (loaded %d)\n", event._sequence, static_cast<double>(event._time),
                 event._kind, event._side, event._loaded ? 1 : 0);
    switch (event._kind) {
    case _QNGameEventKind::Start: {
        const auto& dice = static_cast<const _QNStartEvent&>(event)._openingDice;
        AppendFormat(text, "Dices %d:%d\n", ValueAt(dice, 0, -1), ValueAt(dice, 1, -1));
        break;
    }
    case _QNGameEventKind::NewTurn: {
        const auto& turn = static_cast<const _QNNewTurnEvent&>(event);
        AppendFormat(text, "Dices %d:%d GTIME %.1f\n", turn._die1, turn._die2, static_cast<double>(turn._reserveTime));
        break;
    }
    case _QNGameEventKind::ChipMove: {
        const auto& move = static_cast<const _QNChipMoveEvent&>(event);
        if (move._undo)
            text += "Undo\n";
        else
            for (const _QNMove& m : move._moves)
                AppendFormat(text, "Move %d -> %d roll %d \n", m.from, m.to, m.die);
        break;
    }
    case _QNGameEventKind::EndTurn: {
        const auto& end = static_cast<const _QNEndTurnEvent&>(event);
        AppendFormat(text, "Reason %d Duration %f\n", end._endCode, static_cast<double>(end._duration));
        break;
    }
    case _QNGameEventKind::Finish:
        AppendFormat(text, "Reason %d\n", static_cast<const _QNFinishEvent&>(event)._reason);
        break;
    default:
        break;
    }
}

} // namespace

// The match must exist first, since its flags are read here, and must stay for the round's life,
// as the handlers work through _match. Free placement applies when the match was set up for
// editing or when the match or this round has the FreeStyle variant.
_QNGameRound::_QNGameRound(_QNMatch* match, int mode, int variant, _QNRandom* random)
    : _QNRound(mode, variant, random)
    , _match(match)
    , _serial(++s_roundSerial)
    , _positionEditor(match->_positionEditor || match->_variant == _QNVariant::FreeStyle || variant == _QNVariant::FreeStyle)
{
}

_QNGameRound::~_QNGameRound()
{
    CancelTimers();
}

// Scheduled callbacks hold a plain pointer to this round, so a timer left running after the
// destructor would call into freed memory. A timer added to the class must be listed here too.
void _QNGameRound::CancelTimers()
{
    for (_QNTimer* timer : {&_openingTimer, &_openingThrowTimer, &_autoThrowTimer, &_firstTurnTimer, &_throwDecisionTimer,
                            &_movesTimer, &_afterMoveTimer, &_computerAnswerTimer, &_noMoveTimer, &_resultTimer})
        Stop(*timer);
}

// --- the doubling dialogue ---------------------------------------------------------------------

void _QNGameRound::OnDoubling(_QNDoublingEvent& event)
{
    // A peer or a record could double past the largest cube or twice in a row.
    if (_cube->_value >= _QNDoublingCube::kMaxValue || event._side == _cube->_lastDoubler ||
        (event._side != 0 && event._side != 1)) {
        ReportError("Impossible doubling");
        return;
    }
    _cube->_requested = false;
    // Remembering the doubler bars that side from doubling again until the other side has doubled.
    _cube->_lastDoubler = event._side;
    _cube->_offered = true;
    // A pending decision could throw the dice or offer another double while the answer is still
    // awaited.
    Stop(_throwDecisionTimer);
    if (IsOnline()) {
        // PauseTurnClock takes the time used from _turnStartTime, so the time of the offer has to
        // be stored before it is called.
        _turnStartTime = event._time;
        PauseTurnClock();
    }
    // The changes above belong to the state of the round and must happen in a silent catch-up as
    // well. What follows is sound, dialogue, sending and the computer's answer.
    if (IsFastForwardingSilent())
        return;
    GameServices().PlaySound("request");
    if (IsViewOnly()) {
        PostSideText(event._side, "DoGainBet");
        return;
    }
    GameServices().HideChat();
    // Hotseat shows the alert whichever side offers. Otherwise an offer of side 0 waits for the
    // opponent: the computer answers by timer, a networked opponent is sent the event. An offer of
    // side 1 goes on to the alert below, which side 0 answers.
    if (event._side == 0 || _mode == _QNGameMode::Hotseat) {
        if (_mode == _QNGameMode::Hotseat) {
            OfferAlert(event);
        } else if (_mode == _QNGameMode::Computer) {
            Post(kBusSideText1, "...");
            PostSideText(0, "DoGainBet");
            StartTimer(_computerAnswerTimer, &_QNGameRound::OnComputerAnswerTimer, kComputerAnswerDelay);
        } else {
            if (!IsFastForwarding() && IsNetworked())
                SendIfLocal(event);
            else
                Post(kBusThrowPrompt);
            Post(kBusSideText1, "...");
            PostSideText(0, "DoGainBet");
            Post(kBusDoubleOffered);
        }
        return;
    }
    OfferAlert(event);
    if (_mode == _QNGameMode::Online)
        PostSideText(1, "DoGainBet");
}

void _QNGameRound::OfferAlert(const _QNDoublingEvent& event)
{
    const _QNBasePlayer* offering = _match->PlayerOfSide(event._side);
    const char* name = offering != nullptr ? offering->GetName() : nullptr;
    const int value = _cube->_value;
    const int length = _match->_matchLength;
    const int* scores = _match->_scores;
    const _QNGameDescription& description = _match->GetDescription();
    std::string first = FormatText("PlayerGainBet", {name});
    std::string second;
    // Declining costs the match when the cube's value takes side 1 to the match length. With
    // length 5, score 3 and cube 2, 3 + 2 is not below 5, so the match is at stake; with score 2
    // just the points are.
    if (_mode == _QNGameMode::Hotseat || scores[1] + value < length) {
        second = FormatText("LoseIfWillDecline", {value});
    } else if (_QNGameDescription::IsMoneyKind(_match->GetGameKind())) {
        // Uses the same cap as OnResultDoubling, so the alert names the stake that accepting will
        // set: a stake of 100 with a maximum of 150 is announced as 150, not 200.
        const int raised = std::min(description._maxBet, 2 * description._bet);
        first = FormatCountText("PlayerGainRate", raised, {name, raised});
        second = FormatCountText("LoseMatchAndMoneyIfWillDecline", description._bet,
                                 {description._bet, scores[0], scores[1] + value});
    } else {
        second = FormatText("LoseMatchIfWillDecline", {scores[0], scores[1] + value});
    }
    _QNGameAlert alert;
    alert.title = LookupText("AlertGainBet");
    alert.text = first + ". " + second;
    alert.leftButton = LookupText("Decline");
    alert.rightButton = LookupText("Accept");
    // The age of the offer in whole seconds less the grace: an offer 8.6 s old gives 3, a fresh
    // one -5.
    alert.userData = static_cast<int>(Clock() - event._time - kAlertAnswerGrace);
    // The answer may come after this round is gone: it finds its round again by serial.
    alert.answer = [match = _match, serial = _serial](int button) {
        // The captured match is compared but not dereferenced, because it may have been deleted
        // while the alert was open.
        _QNMatch* current = GetCurrentMatch();
        if (current == match && current->GetRound() != nullptr && current->GetRound()->GetSerial() == serial)
            current->GetRound()->AnswerDouble(button == 1);
    };
    if (_mode == _QNGameMode::Hotseat) {
        GameServices().ShowMessageAlert(std::move(alert));
        return;
    }
    alert.flags = IsNetworked() ? kDoublingAlertFlags : kMessageAlertFlags;
    GameServices().EnqueueAlert(std::move(alert));
}

void _QNGameRound::AnswerDouble(bool accepted)
{
    // The answer carries side 0 in Hotseat too. OnResultDoubling takes the doubler from the cube,
    // not from the side of the answer.
    if (_state == _QNRoundState::Playing)
        MakeDoublingAnswerEvent(0, accepted);
}

void _QNGameRound::OnComputerAnswerTimer(void*)
{
    _computerAnswerTimer.Reset();
    auto* computer = dynamic_cast<_QNBaseAIPlayer*>(_match->PlayerOfSide(1));
    if (computer == nullptr || _state != _QNRoundState::Playing || !_cube->_offered)
        return;
    // Side 0 offers in its own turn, so the position is seen from there. The computer gets a copy
    // turned to side 1, and the round's own position keeps its perspective.
    _QNBoardPosition seen = _position;
    seen.SetPerspective(1);
    MakeDoublingAnswerEvent(1, computer->ShouldAcceptDouble(seen, _cube->_value));
}

void _QNGameRound::OnResultDoubling(_QNResultDoublingEvent& event)
{
    // An answer needs an open offer. Applying one clears _offered, so a duplicate answer ends here
    // instead of doubling the cube a second time.
    if (!_cube->_offered) {
        ReportError("Impossible doubling answer");
        return;
    }
    if (!event._silent && !IsViewOnly() && event._side == 0 && IsNetworked() && g_QNGame != nullptr)
        g_QNGame->SendEvent(event);
    _cube->_offered = false;
    const bool quiet = IsFastForwardingSilent();
    if (event._accepted) {
        _cube->Double();
        if (IsOnline()) {
            _turnStartTime = event._time;
            ResumeTurnClock();
        }
        _QNGameDescription& description = _match->GetDescription();
        // Has to follow Double(), whose new value is multiplied here. With a base of 50, a maximum
        // of 150 and the cube now at 4, the stake becomes min(150, 200) = 150.
        if (_QNGameDescription::IsMoneyKind(_match->GetGameKind()))
            description._bet = std::min(description._maxBet, _cube->_value * description._baseBet);
        if (!quiet) {
            Stop(_throwDecisionTimer);
            PostSideText(_cube->_lastDoubler == 0 ? 1 : 0, "AcceptDoublingBet");
            // The offer stopped the throw decision, so the turn is set going again here: a shut-in
            // side passes, a local side throws or is prompted, and the computer throws. A remote
            // side's throw arrives as an event.
            if (!IsViewOnly() && _turnStep == _QNTurnStep::NewTurn) {
                if (!_canMove) {
                    PassNoMove();
                } else if (IsPlayedHere(_sideToMove)) {
                    if (GameOptions()._autoShake)
                        ThrowForSideToMove();
                    else
                        Post(kBusThrowPrompt);
                } else if (_mode == _QNGameMode::Computer && _sideToMove == 1) {
                    ThrowForSideToMove();
                }
            }
        }
    } else if (!quiet) {
        // Online the server sends the finish; a viewer's record holds it.
        if (IsOnline())
            ShowWaiting("Waiting");
        else if (!IsViewOnly())
            PostFinishEvent(_sideToMove, _QNFinishReason::DoubleDeclined);
    }
    Post(kBusDoubleAnswered);
}

// --- helpers -----------------------------------------------------------------------------------

void _QNGameRound::StartTimer(_QNTimer& timer, TimerMethod method, float delay, intptr_t data)
{
    // One timer object stands for one waiting call, so starting it again replaces the earlier
    // call.
    Stop(timer);
    // Without a manager nothing is scheduled, and the step this timer would have taken does not
    // happen.
    if (g_QNTimerManager == nullptr)
        return;
    // The integer travels as the callback's pointer argument. Handlers that need it, such as
    // OnFirstTurnTimer, cast it back.
    const _QNTimer scheduled = g_QNTimerManager->Schedule(new _QNDefaultCallback<_QNGameRound>(this, method),
                                                          reinterpret_cast<void*>(data), false, delay);
    // A delay of 0 has run the callback already, which may have started this timer anew.
    if (scheduled.IsActive())
        timer = scheduled;
}

void _QNGameRound::Stop(_QNTimer& timer)
{
    timer.Cancel();
    timer.Reset();
}

void _QNGameRound::Post(int id, const void* argument) const
{
    PostGameBusEvent(id, const_cast<void*>(argument));
}

void _QNGameRound::PostSideText(int side, const char* key) const
{
    Post(side == 0 ? kBusSideText0 : kBusSideText1, LookupText(key));
}

void _QNGameRound::ShowWaiting(const char* key)
{
    HideWaiting();
    Post(kBusWaiting, LookupText(key));
    _waitingShown = true;
}

void _QNGameRound::HideWaiting()
{
    // Callers need not know whether a notice is up: the flag keeps a needless call from posting.
    if (!_waitingShown)
        return;
    _waitingShown = false;
    Post(kBusWaiting, nullptr);
}

bool _QNGameRound::IsViewOnly() const
{
    return _match->_viewOnly;
}

bool _QNGameRound::IsNetworked() const
{
    return _QNGameMode::IsNetworked(_mode);
}

bool _QNGameRound::IsOnline() const
{
    return _QNGameMode::IsOnline(_mode);
}

bool _QNGameRound::IsPlayedHere(int side) const
{
    return IsLocalSide(side);
}

bool _QNGameRound::IsFastForwardingSilent() const
{
    // Outside the handling of an event _currentEvent is null, and the answer is then false even
    // while the round catches up.
    return IsFastForwarding() && _currentEvent != nullptr && _currentEvent->_silent;
}

float _QNGameRound::Clock() const
{
    // Event times and the turn clock share this clock; without a game-time record it reads 0.
    return g_QNGameTime != nullptr ? g_QNGameTime->clock : 0.0f;
}

// The same handlers apply local and received events. The test for the local side keeps an
// opponent's event from being sent back, and silent events stay on this device.
void _QNGameRound::SendIfLocal(_QNBaseGameEvent& event) const
{
    if (IsNetworked() && IsPlayedHere(event._side) && !event._silent && g_QNGame != nullptr)
        g_QNGame->SendEvent(event);
}

bool _QNGameRound::IsAutoBearoff() const
{
    return GameOptions()._autoBearoff && _position.IsAllHome() && _position.IsNoContact();
}

void _QNGameRound::ThrowForSideToMove()
{
    if (_turnStep != _QNTurnStep::NewTurn)
        return;
    // The step changes before the event is applied, so a click and an auto-throw timer arriving
    // together make one throw: the second finds ThrowRequested and returns.
    _turnStep = _QNTurnStep::ThrowRequested;
    MakeThrowingEvent(_sideToMove);
}

void _QNGameRound::QueueMoves(int side, const _QNMoveList& moves, float step)
{
    if (moves.Empty())
        QNAssertFailed(__func__, __FILE__, __LINE__, "Shouldn't be possible");
    _turnStep = _QNTurnStep::MoveRequested;
    const float clock = Clock();
    for (int i = 0; i < moves.Size(); ++i) {
        // Spaces the moves so that the checkers go one after another: at clock 10 with a step of
        // 0.5, two moves are timed 10.5 and 11.0. A move for which no event was made is passed
        // over.
        if (_QNChipMoveEvent* event = MakeChipMoveEvent(side, moves[i]))
            event->_time = clock + step * static_cast<float>(i + 1);
    }
}

// --- opening -----------------------------------------------------------------------------------

void _QNGameRound::Update(float dt)
{
    // The base goes first, so a clock that is stopped or restarted during its update is judged by
    // its new state.
    _QNRound::Update(dt);
    if (_turnClock.running && Clock() >= _turnClock.deadline)
        OnTurnTimeExpired();
}

// Puts the roll off. An edited round waits for StartFromEditedPosition, others for a short timer
// whose handler calls the base version. Null tells the caller that there is no start event yet.
_QNStartEvent* _QNGameRound::MakeOpeningRoll()
{
    if (_positionEditor)
        Post(kBusEditorOpened);
    else
        StartTimer(_openingTimer, &_QNGameRound::OnOpeningTimer, kOpeningDelay);
    return nullptr;
}

void _QNGameRound::OnOpeningTimer(void*)
{
    _openingTimer.Reset();
    // Calls the base explicitly, since the override would just start the timer again.
    _QNRound::MakeOpeningRoll();
}

void _QNGameRound::OnStart(_QNStartEvent& event)
{
    // The start may have come from a record or another device while this round's own roll was
    // waiting; a second roll must not follow.
    Stop(_openingTimer);
    // Before the base starts the opening throws, whose turn clock counts from here.
    if (IsOnline())
        _turnStartTime = event._time;
    _QNRound::OnStart(event);
    // Of two nearby devices the one with local side 0 sends the start, so both play from one
    // opening roll.
    if (_mode == _QNGameMode::Nearby && _match->_localSide == 0 && !event._silent && g_QNGame != nullptr)
        g_QNGame->SendEvent(event);
    Post(kBusRoundStarted);
}

void _QNGameRound::MakeOpeningThrows()
{
    // The opening has no reserve time, so the clock starts with the time per move alone.
    if (IsOnline())
        StartTurnClock(0.0f);
    if (IsViewOnly())
        return;
    Stop(_openingTimer);
    StartTimer(_openingThrowTimer, &_QNGameRound::OnOpeningThrowTimer, ScaleAnimationTime(kPromptScaled) + kPromptFixed);
}

void _QNGameRound::OnOpeningThrowTimer(void*)
{
    // CanRequestThrow refuses while this timer counts as active, so it is reset before
    // RequestThrow is reached below.
    _openingThrowTimer.Reset();
    if (_state != _QNRoundState::Opening)
        return;
    // The computer's die may be there already, as in a restored match, and is then not thrown
    // again.
    if (_mode == _QNGameMode::Computer && OpeningDie(GetDice(1)) == 0)
        MakeThrowingEvent(1);
    if (_mode == _QNGameMode::ComputerOnly) {
        MakeThrowingEvent(0);
        MakeThrowingEvent(1);
        return;
    }
    if (_mode == _QNGameMode::OnlineComputer || GameOptions()._autoShake) {
        RequestThrow(0);
        if (_mode == _QNGameMode::Hotseat)
            RequestThrow(1);
    } else {
        Post(kBusThrowPrompt);
    }
}

void _QNGameRound::OnOpeningThrow(_QNThrowingEvent& event)
{
    // An opening die thrown after the opening (a stray or hostile event) has nothing to decide.
    if (_state != _QNRoundState::Opening)
        return;
    Post(kBusOpeningThrow);
    SendIfLocal(event);
    _QNRound::OnOpeningThrow(event);
}

void _QNGameRound::RepeatOpening()
{
    if (_currentEvent != nullptr)
        _turnStartTime = _currentEvent->_time;
    _QNMatchStatistics& statistics = *_match->GetStatistics();
    // The tied dice are counted before the base repeats the opening, while they can still be read.
    statistics.AddThrowValue(OpeningDie(GetDice(0)));
    statistics.AddThrowValue(OpeningDie(GetDice(1)));
    _QNRound::RepeatOpening();
}

void _QNGameRound::MakeFirstTurn(int starter)
{
    // These two variants count the opening dice as single values here. BeginTurn records a pair
    // when the first turn is played with the opening dice.
    if (_variant == _QNVariant::Narde || _variant == _QNVariant::Tavla) {
        _QNMatchStatistics& statistics = *_match->GetStatistics();
        statistics.AddThrowValue(OpeningDie(GetDice(0)));
        statistics.AddThrowValue(OpeningDie(GetDice(1)));
    }
    // The other side sends the first turn.
    if (IsOnline() || (_mode == _QNGameMode::Nearby && starter == 1)) {
        StopTurnClock();
        return;
    }
    // A replay or a spectator has the first turn in the record, as every later one.
    if (IsViewOnly())
        return;
    StartTimer(_firstTurnTimer, &_QNGameRound::OnFirstTurnTimer, ScaleAnimationTime(kPromptScaled) + kPromptFixed, starter);
}

void _QNGameRound::OnFirstTurnTimer(void* argument)
{
    _firstTurnTimer.Reset();
    Stop(_openingTimer);
    Stop(_openingThrowTimer);
    // The base makes the turn; the override would schedule this handler again. The starter comes
    // back out of the pointer argument.
    _QNRound::MakeFirstTurn(static_cast<int>(reinterpret_cast<intptr_t>(argument)));
}

// --- turns -------------------------------------------------------------------------------------

void _QNGameRound::BeginTurn(bool first)
{
    Stop(_firstTurnTimer);
    Stop(_openingThrowTimer);
    Stop(_afterMoveTimer);
    // When this is false the side is shut in: MakeThrow skips the throw and passes the turn. A
    // first turn already has its dice, so the question is not asked.
    _canMove = first || _QNMoveGenerator::CanPossiblyMove(_position);
    // OnEndTurn counts hits from this: 1 checker on the opponent's bar now and 3 at the end are 2
    // hits.
    _turnStartOpponentBar = _position.GetOpponentBar();
    // Null when the turn did not begin from a new-turn event. The clock then gets no reserve, and
    // _turnStartTime stays as the earlier handlers left it.
    auto* turn = _currentEvent != nullptr && _currentEvent->_kind == _QNGameEventKind::NewTurn
        ? static_cast<_QNNewTurnEvent*>(_currentEvent)
        : nullptr;
    if (IsOnline()) {
        if (turn != nullptr)
            _turnStartTime = turn->_time;
        StartTurnClock(turn != nullptr ? turn->_reserveTime : 0.0f);
    } else if (_mode == _QNGameMode::Nearby && _sideToMove == 0 && turn != nullptr) {
        SendIfLocal(*turn);
    }
    Post(kBusTurnStarted, reinterpret_cast<const void*>(static_cast<intptr_t>(first ? 1 : 0)));
    _QNMatchStatistics& statistics = *_match->GetStatistics();
    const std::vector<int>& usable = GetDice(_sideToMove).GetUsable();
    if (first)
        statistics.RecordThrow(ValueAt(usable, 0, 0), ValueAt(usable, 1, 0), _sideToMove);
    else if (!_canMove && turn != nullptr)
        statistics.RecordThrow(turn->_die1, turn->_die2, _sideToMove); // no throwing event will follow
    _QNRound::BeginTurn(first);
}

void _QNGameRound::MakeThrow()
{
    // Tested before the question of who plays, because PassNoMove shows its text for a remote side
    // as well and only then leaves the end of the turn to that side.
    if (!_canMove) {
        StartTimer(_throwDecisionTimer, &_QNGameRound::OnShutInTimer, kShutInDelay);
        return;
    }
    if (IsViewOnly() || (IsNetworked() && !IsPlayedHere(_sideToMove)))
        return;
    StartTimer(_throwDecisionTimer, &_QNGameRound::OnThrowDecisionTimer, kThrowDecisionDelay);
}

void _QNGameRound::OnShutInTimer(void*)
{
    _throwDecisionTimer.Reset();
    PassNoMove();
}

void _QNGameRound::OnThrowDecisionTimer(void*)
{
    _throwDecisionTimer.Reset();
    if (_state != _QNRoundState::Playing)
        return;
    const int side = _sideToMove;
    bool computerThrows = _mode == _QNGameMode::ComputerOnly || (_mode == _QNGameMode::OnlineComputer && side == 0);
    const bool mayDouble = _match->IsDoublingAllowed() && GetDoublingRestriction(side) == 0;
    if (_mode == _QNGameMode::Computer && side == 1) {
        computerThrows = true;
        auto* computer = dynamic_cast<_QNBaseAIPlayer*>(_match->PlayerOfSide(1));
        // The offer comes before the throw and ends this step. After an accepted double
        // OnResultDoubling makes the throw.
        if (mayDouble && computer != nullptr && computer->ShouldOfferDouble(_position, _cube->_value)) {
            MakeDoublingEvent(1);
            return;
        }
    }
    if (!IsPlayedHere(side)) {
        if (computerThrows)
            ThrowForSideToMove();
        return;
    }
    // A computer playing side 0 gets this far with throwNow set, so the options below may add a
    // prompt but do not hold its throw back. An auto-throw timer started as well finds the step
    // already changed.
    bool throwNow = computerThrows;
    // A double asked for in advance is used up here even when it is no longer allowed, so it does
    // not carry over to a later turn.
    if (_cube->_requested) {
        _cube->_requested = false;
        if (mayDouble)
            RequestDouble(false);
        Post(kBusThrowPrompt);
    } else if (!GameOptions()._autoShake) {
        Post(kBusThrowPrompt);
    } else if (mayDouble) {
        // Time to double before the dice are thrown.
        Post(kBusThrowPrompt);
        StartTimer(_autoThrowTimer, &_QNGameRound::OnAutoThrowTimer,
                   _mode == _QNGameMode::OnlineComputer ? kAutoThrowDelayComputer : kAutoThrowDelay);
    } else {
        throwNow = true;
    }
    if (throwNow)
        ThrowForSideToMove();
}

void _QNGameRound::OnAutoThrowTimer(void*)
{
    _autoThrowTimer.Reset();
    if (_state == _QNRoundState::Playing)
        ThrowForSideToMove();
}

void _QNGameRound::OnThrow(_QNThrowingEvent& event)
{
    if (event._side != _sideToMove) {
        ReportError("Wrong side. Impossible throwing");
        return;
    }
    // The throw may have been made by hand while an automatic one was still waiting.
    Stop(_autoThrowTimer);
    Stop(_throwDecisionTimer);
    Post(kBusDiceThrown);
    const std::vector<int>& usable = GetDice(event._side).GetUsable();
    _match->GetStatistics()->RecordThrow(ValueAt(usable, 0, 0), ValueAt(usable, 1, 0), event._side);
    SendIfLocal(event);
    ComputeLegalMoves();
}

// Starts the same wait whether or not there is a move; OnMovesTimer tells the cases apart. Where
// scaling leaves 0.8 as it is, a local side waits 0.8 s and a remote one 1.1 s.
void _QNGameRound::CheckNoMove()
{
    const bool remote = IsViewOnly() || !IsPlayedHere(_sideToMove);
    StartTimer(_movesTimer, &_QNGameRound::OnMovesTimer,
               ScaleAnimationTime(kMovesScaled) + (remote ? kMovesRemoteExtra : 0.0f));
}

void _QNGameRound::OnMovesTimer(void*)
{
    _movesTimer.Reset();
    // Comes before the tests for viewers and remote sides, because PassNoMove shows them the text
    // too.
    if (_legal.ends.empty()) {
        PassNoMove();
        return;
    }
    const int side = _sideToMove;
    // A person can move before this timer runs. The step is then past MovesKnown, and a prompt
    // would come too late.
    if (_turnStep != _QNTurnStep::MovesKnown || IsViewOnly() || (IsNetworked() && !IsPlayedHere(side)))
        return;
    const bool computer = (side == 1 && (_mode == _QNGameMode::Computer || _mode == _QNGameMode::ComputerOnly)) ||
        (side == 0 && (_mode == _QNGameMode::ComputerOnly || _mode == _QNGameMode::OnlineComputer));
    if (computer) {
        // While a saved match catches up, its record holds the computer's moves; choosing here
        // would add a second set.
        if (IsFastForwarding())
            return;
        auto* player = dynamic_cast<_QNBaseAIPlayer*>(_match->PlayerOfSide(side));
        if (player == nullptr) {
            ReportError("No computer player. Impossible moving");
            return;
        }
        // The player picks one of the legal end positions, and that position's list of moves leads
        // to it from the start of the turn.
        QueueMoves(side, player->ChooseMove(_turnStart, _legal.ends).GetMoves(), ScaleAnimationTime(kComputerMoveStep));
        return;
    }
    const bool person = (side == 0 && _mode != _QNGameMode::ComputerOnly && _mode != _QNGameMode::OnlineComputer) ||
        (side == 1 && _mode == _QNGameMode::Hotseat);
    if (!person)
        return;
    if (IsAutoBearoff()) {
        if (IsFastForwarding())
            return;
        // The flag keeps the notice from being posted again at the next turn of the bear-off.
        if (!_autoBearoffShown) {
            _autoBearoffShown = true;
            Post(kBusAutoBearoff, LookupText("AutoBearoffMessage"));
        }
        // A temporary computer player chooses for the person. With the checkers home and no
        // contact left, the opponent can no longer be hit or blocked.
        _QNDefaultAIPlayer helper;
        helper.SetAILevel(1);
        QueueMoves(side, helper.ChooseMove(_turnStart, _legal.ends).GetMoves(), kAutoBearoffStep);
    } else if (_movesMade.empty() && !IsFastForwarding()) {
        Post(kBusMovePrompt); // not while a restored match catches up: the record holds the moves
    }
}

void _QNGameRound::OnPositionChanged()
{
    if (_currentEvent != nullptr && _currentEvent->_kind == _QNGameEventKind::ChipMove)
        SendIfLocal(*_currentEvent);
    Post(kBusCheckersMoved);
    // A move made before the prompt leaves that timer without a purpose.
    Stop(_movesTimer);
    // Starting the timer again replaces the earlier check, so another move within the delay puts
    // the check off. The side goes along because it may have changed by the time the handler runs.
    StartTimer(_afterMoveTimer, &_QNGameRound::OnAfterMoveTimer, ScaleAnimationTime(kAfterMoveScaled) + kAfterMoveFixed,
               _sideToMove);
}

void _QNGameRound::OnAfterMoveTimer(void* argument)
{
    _afterMoveTimer.Reset();
    const int side = static_cast<int>(reinterpret_cast<intptr_t>(argument));
    if (_turnStep != _QNTurnStep::Moving || _state != _QNRoundState::Playing || IsViewOnly())
        return;
    // Whether the opponent's turn is complete is decided on the other end, whose end-turn event
    // arrives by itself.
    if (IsNetworked() && side == 1)
        return;
    CheckTurnComplete();
}

void _QNGameRound::CheckTurnComplete()
{
    // LegalEnd leaves the turn open for EndTurn, while Ending means that its end is already under
    // way; the board is told in both cases.
    _QNRound::CheckTurnComplete();
    if (_turnStep == _QNTurnStep::LegalEnd || _turnStep == _QNTurnStep::Ending)
        Post(kBusTurnComplete);
}

// True lets a finished turn end without a click. With the click option on, a person still has to
// confirm, except in an automatic bear-off or when one legal end position leaves nothing to
// reconsider.
bool _QNGameRound::MayEndTurn()
{
    if (IsViewOnly() || !GameOptions()._endTurnByClick)
        return true;
    const bool person = _mode == _QNGameMode::Hotseat ||
        (_sideToMove != 1 && _mode != _QNGameMode::ComputerOnly && _mode != _QNGameMode::OnlineComputer);
    if (!person)
        return true;
    return IsAutoBearoff() || _legal.ends.size() == 1;
}

void _QNGameRound::PassNoMove()
{
    if (!IsFastForwarding())
        PostSideText(_sideToMove, "NoTurns");
    // The other device or the server ends that turn.
    if (IsViewOnly() || (IsNetworked() && !IsPlayedHere(_sideToMove)))
        return;
    // Set before the delay, so that throws, moves and undo are refused while the notice is shown.
    _turnStep = _QNTurnStep::Ending;
    StartTimer(_noMoveTimer, &_QNGameRound::OnNoMoveTimer, kNoMoveDelay);
}

void _QNGameRound::OnNoMoveTimer(void*)
{
    _noMoveTimer.Reset();
    // The round may have ended during the delay, and an open offer has to be answered before the
    // turn can end.
    if (_state == _QNRoundState::Playing && _turnStep == _QNTurnStep::Ending && !_cube->_offered)
        MakeEndTurn(_sideToMove, _QNEndTurnCode::NoMove);
}

_QNEndTurnEvent* _QNGameRound::MakeEndTurn(int side, int endCode)
{
    if (_waitingShown && (_sideToMove == 1 || IsViewOnly()))
        HideWaiting();
    _QNEndTurnEvent* event = _QNRound::MakeEndTurn(side, endCode);
    const float total = _turnClock.perMove + _turnClock.reserve;
    // Time used is what is missing from the total: 15 s per move plus 60 s reserve with 50 s to
    // the deadline gives 75 - 50 = 25. After a time-out the overrun stays in, say 76 of 75; other
    // endings are capped at the total.
    const float used = total - (_turnClock.deadline - Clock());
    const float duration = endCode == _QNEndTurnCode::TimeRanOut ? used : std::min(used, total);
    _turnClock.used = duration;
    if (event != nullptr)
        event->_duration = duration;
    return event;
}

void _QNGameRound::OnEndTurn(_QNEndTurnEvent& event)
{
    if (_state != _QNRoundState::Playing)
        return;
    if (event._side != _sideToMove) {
        ReportError("Impossible side for ending turn.");
        return;
    }
    // These timers belong to the turn now ending; left running, they could act on the next one.
    Stop(_movesTimer);
    Stop(_afterMoveTimer);
    Stop(_noMoveTimer);
    _QNMatchStatistics& statistics = *_match->GetStatistics();
    const int side = event._side;
    const int left = GetDice(side).SumUsable();
    if (left != 0)
        statistics.AddUnplayedPips(side, left);
    statistics.AddMoves(side, static_cast<int>(_movesMade.size()));
    statistics.AddHits(side, _position.GetOpponentBar() - _turnStartOpponentBar);
    // The blocked turn is credited to the side that did the blocking: when side 0 cannot move, 1 -
    // 0 gives side 1.
    if (event._endCode == _QNEndTurnCode::NoMove)
        statistics.AddBlockedTurn(1 - side);
    Post(kBusTurnEnded);
    if (IsOnline())
        StopTurnClock();
    SendIfLocal(event);
    // Comes last: the statistics above need this turn's dice, moves and position, and its end
    // should be sent before anything of the next turn.
    PassTurn();
}

void _QNGameRound::RollNewTurn(int side)
{
    // Online the server, nearby the other device, in a record the record rolls these turns.
    if (IsOnline() || IsViewOnly() || (_mode == _QNGameMode::Nearby && side == 1) || IsFastForwardingSilent())
        return;
    if (_state == _QNRoundState::Playing)
        _QNRound::RollNewTurn(side);
}

// --- the end of the round ----------------------------------------------------------------------

void _QNGameRound::Finish(int winner)
{
    // The finish of a replay is in its record, so none is made here.
    if (_match->_replay)
        return;
    if (IsOnline()) {
        ShowWaiting("Waiting"); // the server decides the finish
        return;
    }
    if (!IsFastForwarding())
        PostFinishEvent(winner, _QNFinishReason::PlayedOut);
}

void _QNGameRound::OnFinish(_QNFinishEvent& event)
{
    // No step of play may follow the finish. The result timer is not in this list because
    // OnRoundFinished starts it to lead on to the scoring.
    for (_QNTimer* timer : {&_openingThrowTimer, &_autoThrowTimer, &_firstTurnTimer, &_throwDecisionTimer, &_movesTimer,
                            &_afterMoveTimer, &_computerAnswerTimer, &_noMoveTimer})
        Stop(*timer);
    if (IsOnline()) {
        StopTurnClock();
        _match->GetStatistics()->_seed = event._timeStamp;
    }
    _QNRound::OnFinish(event);
}

void _QNGameRound::OnRoundFinished()
{
    Post(kBusRoundFinished);
    // The scoring waits for this timer, so listeners learn of the finish before the match goes on.
    StartTimer(_resultTimer, &_QNGameRound::OnResultTimer, GetUnscaledAnimationTime(kResultDelay));
}

void _QNGameRound::OnResultTimer(void*)
{
    // Has to come before the call, since AfterRoundFinished may replace this round and its members
    // are gone then.
    _resultTimer.Reset();
    AfterRoundFinished();
}

void _QNGameRound::AfterRoundFinished()
{
    _QNRound::AfterRoundFinished();
    _match->OnRoundScored(); // may replace this round: nothing of it is touched afterwards
}

// --- server and user events --------------------------------------------------------------------

void _QNGameRound::OnRestoreTime(_QNRestoreTimeEvent& event)
{
    if (!IsPlayedHere(_sideToMove))
        return;
    SendIfLocal(event);
    // The restored clock counts from the time of the event, so this is stored before
    // RestoreTurnClock reads it.
    _turnStartTime = event._time;
    RestoreTurnClock();
    HideWaiting();
}

void _QNGameRound::OnMessage(_QNMessageEvent& event)
{
    (void)event;
}

void _QNGameRound::OnUserEvent(_QNUserEvent& event)
{
    if (event._joined) {
        auto* player = new _QNOnlinePlayer;
        player->SetId(event._userId);
        player->SetName(event._userName.c_str());
        player->SetLevel(event._userLevel);
        player->SetColor(0);
        // The new player is handed to the match, and nothing here keeps hold of it. In the other
        // branch a leaving user the match does not know is ignored.
        _match->AddUser(player);
    } else if (_QNBasePlayer* user = _match->FindUser(event._userId)) {
        _match->RemoveUser(user);
    }
}

void _QNGameRound::OnEmote(_QNEmoteEvent& event)
{
    SendIfLocal(event);
    // Muting affects the display alone, for the emote has been sent by now. Viewers see it
    // whatever the option says.
    if (!IsFastForwarding() && (GameOptions()._emotionsUnmuted || IsViewOnly())) {
        const intptr_t code = event._side == 0 ? event._emoteId : -static_cast<intptr_t>(event._emoteId);
        Post(kBusEmote, reinterpret_cast<const void*>(code));
    }
}

// --- turn clock --------------------------------------------------------------------------------

void _QNGameRound::StartTurnClock(float reserve)
{
    HideWaiting();
    _turnClock.running = false;
    // Negative while free seconds remain: 2 s into the turn gives 2 - 5 = -3. A round catching up
    // gets no free seconds and counts the full 2.
    _turnClock.used = Clock() - _turnStartTime - (IsFastForwarding() ? 0.0f : kFreeTurnSeconds);
    _turnClock.reserve = reserve;
    _turnClock.perMove = static_cast<float>(_match->_timePerMove);
    _turnClock.Recompute(_turnStartTime, Clock());
    // The values above are filled in without a time limit too, because MakeEndTurn derives the
    // turn's duration from them. The running flag matters for the expiry check in Update.
    if (_match->HasTimeLimit()) {
        _turnClock.running = true;
        Post(kBusTurnClock, reinterpret_cast<const void*>(intptr_t {0}));
    }
}

void _QNGameRound::StopTurnClock()
{
    if (!_match->HasTimeLimit())
        return;
    _turnClock.running = false;
    Post(kBusTurnClock, reinterpret_cast<const void*>(intptr_t {1}));
}

void _QNGameRound::PauseTurnClock()
{
    if (!_match->HasTimeLimit())
        return;
    _turnClock.running = false;
    // Relies on OnDoubling having moved _turnStartTime to the offer: a clock started at 100 and an
    // offer at 112 make 12 s used.
    _turnClock.used = _turnStartTime - _turnClock.startTime;
    _turnClock.Recompute(_turnStartTime, Clock());
    if (_turnClock.perMove != 0.0f || _turnClock.reserve != 0.0f)
        Post(kBusTurnClock, reinterpret_cast<const void*>(intptr_t {2}));
}

void _QNGameRound::ResumeTurnClock()
{
    if (!_match->HasTimeLimit())
        return;
    _turnClock.running = true;
    // _turnStartTime is now the time of the answer, so the wait between offer and answer is not
    // charged. With 12 s used and an answer applied 1 s after it was given, the count goes on from
    // 13.
    _turnClock.used += Clock() - _turnStartTime;
    _turnClock.Recompute(_turnStartTime, Clock());
    Post(kBusTurnClock, reinterpret_cast<const void*>(intptr_t {3}));
}

void _QNGameRound::RestoreTurnClock()
{
    _turnClock.used = Clock() - _turnStartTime - (IsFastForwarding() ? 0.0f : kFreeTurnSeconds);
    // The restored turn has no time per move and runs on the match's reserve alone.
    _turnClock.perMove = 0.0f;
    _turnClock.reserve = static_cast<float>(_match->_timeReserve);
    _turnClock.Recompute(_turnStartTime, Clock());
    _turnClock.running = true;
    Post(kBusTurnClock, reinterpret_cast<const void*>(intptr_t {4}));
}

void _QNGameRound::OnTurnTimeExpired()
{
    StopTurnClock();
    _turnClock.running = false; // also when the clock runs without a limit (a restored reserve)
    if (!IsOnline() || _match->_replay)
        return;
    // In the opening both sides throw, so it counts as the local turn as long as side 0 has no
    // die.
    const bool localTurn = (_state == _QNRoundState::Playing && _sideToMove != 1) ||
        (_state == _QNRoundState::Opening && OpeningDie(GetDice(0)) == 0);
    if (IsViewOnly() || !localTurn) {
        ShowWaiting(IsViewOnly() ? "Waiting" : "WaitOpponent");
        return;
    }
    // RequestThrow refuses while this timer is active, and the overdue opening throw would not be
    // made.
    Stop(_openingThrowTimer);
    if (_state == _QNRoundState::Opening) {
        RequestThrow(0);
        return;
    }
    // The moves were complete and lacked just the confirmation, so the turn ends as an ordinary
    // one and not as a time-out.
    if (_turnStep == _QNTurnStep::LegalEnd) {
        _turnStep = _QNTurnStep::Ending;
        MakeEndTurn(_sideToMove, _QNEndTurnCode::Moved);
        return;
    }
    _turnStep = _QNTurnStep::Ending;
    MakeEndTurn(_sideToMove, _QNEndTurnCode::TimeRanOut);
    ShowWaiting("Waiting");
}

// --- error reports -----------------------------------------------------------------------------

void _QNGameRound::ReportError(const char* text)
{
    const char* what = text != nullptr ? text : "";
    // The match keeps track of reported texts. One it turns down is neither written to a report
    // nor logged.
    if (!_match->MarkReported(what))
        return;
    GameServices().WriteCrashReport(BuildErrorReport(what));
    _QNLog::Instance().WriteFormat(_QNLog::Error, "Game error reported: %s", what);
}

std::string _QNGameRound::BuildErrorReport(const char* text) const
{
    std::string report;
    const time_t now = static_cast<time_t>(PlatformWallClock());
    // ctime_r needs at least 26 bytes and ends its text with a line break, which is why the
    // fallback adds one as well.
    char timeText[64] = "";
    if (ctime_r(&now, timeText) == nullptr)
        std::snprintf(timeText, sizeof timeText, "%lld\n", static_cast<long long>(now));
    report += timeText;
    report += "Version: ";
    report += GameServices().GetAppVersion();
    AppendFormat(report, "\nGame time: %f\n", static_cast<double>(Clock()));
    AppendFormat(report, "Mode: %d\n", _mode);
    AppendFormat(report, "Style: %d\n", _variant);
    if (IsViewOnly())
        report += "Spectator mode";
    report += kSeparator;
    report += text;
    report += kSeparator;
    AppendFormat(report, "Room id %d\n", static_cast<int>(_match->GetMatchId()));
    AppendFormat(report, "Side %d\n", _sideToMove);
    // Dice belong to sides 0 and 1, so for another value of _sideToMove the line is left out.
    if (_sideToMove == 0 || _sideToMove == 1) {
        const _QNDice& dice = GetDice(_sideToMove);
        AppendFormat(report, "Dices %d:%d Current %d:%d", dice.GetDie(0), dice.GetDie(1), ValueAt(dice.GetUsable(), 0, -1),
                     ValueAt(dice.GetUsable(), 1, -1));
    }
    report += kSeparator;
    for (const auto& event : _match->GetEventQueue().GetHistory())
        AppendEvent(report, *event);
    report += kSeparator + 1; // without its leading line break
    report += _QNLog::Instance().Dump();
    return report;
}

// --- board operations --------------------------------------------------------------------------

bool _QNGameRound::IsLocalSide(int side) const
{
    // Side 0 is the one played on this device, and Hotseat adds side 1. A viewer plays neither,
    // even when the record is of a Hotseat match.
    return !IsViewOnly() && (side == 0 || _mode == _QNGameMode::Hotseat);
}

// Returns 0 when the side may double, else the first reason that applies: 5 cube at its maximum, 4
// stake at its maximum, 3 this side doubled last, 1 not its moment, 2 no play or, in Hotseat, the
// throw has begun. The order matters: with the cube at its maximum the answer is 5 even in the
// other side's turn. Side 2 skips the test for the last doubler.
int _QNGameRound::GetDoublingRestriction(int side) const
{
    if (_cube->_value >= _QNDoublingCube::kMaxValue)
        return 5;
    const _QNGameDescription& description = _match->GetDescription();
    if (_QNGameDescription::IsMoneyKind(_match->GetGameKind()) && description._bet == description._maxBet)
        return 4;
    if (side != 2 && _cube->_lastDoubler == side)
        return 3;
    // Not this side's moment: the other side moves, or the throw has begun.
    if (_mode != _QNGameMode::Hotseat && (IsViewOnly() || _sideToMove != side || _turnStep != _QNTurnStep::NewTurn))
        return 1;
    if (_state != _QNRoundState::Playing || IsViewOnly() || (_mode == _QNGameMode::Hotseat && _turnStep != _QNTurnStep::NewTurn))
        return 2;
    return 0;
}

bool _QNGameRound::CanRequestThrow(int side) const
{
    if (IsViewOnly() || _cube->_offered)
        return false;
    if (_state == _QNRoundState::Playing)
        return _turnStep == _QNTurnStep::NewTurn && (_sideToMove == 0 || _mode == _QNGameMode::Hotseat) &&
               GetDice(_sideToMove).GetUsable().empty() && _movesMade.empty();
    // Until the opening timer has run the throw has not been prompted, and a click is refused.
    if (_state != _QNRoundState::Opening || _openingThrowTimer.IsActive())
        return false;
    if (side != 0 && !(side == 1 && _mode == _QNGameMode::Hotseat))
        return false;
    // One opening die per request: a second throw before the first is applied would take the
    // next pair's value and decide the opening without its tie.
    return OpeningDie(GetDice(side)) == 0 && !HasPendingThrow(side);
}

bool _QNGameRound::RequestThrow(int side)
{
    if (_state == _QNRoundState::Playing && !IsViewOnly() && !_cube->_offered)
        Stop(_autoThrowTimer);
    if (!CanRequestThrow(side))
        return false;
    // In play the side to move throws, whatever `side` says; in the opening `side` chooses whose
    // die is thrown.
    if (_state == _QNRoundState::Playing)
        ThrowForSideToMove();
    else
        MakeThrowingEvent(side);
    return true;
}

// Joins the moves already applied to those still queued, so a further checker can be chosen before
// the first has landed. Ready events come ahead of pending ones because Continuations compares the
// moves in order.
std::vector<_QNMove> _QNGameRound::PendingMoves() const
{
    std::vector<_QNMove> moves = _movesMade;
    if (_eventQueue == nullptr)
        return moves;
    for (const auto* list : {&_eventQueue->GetReady(), &_eventQueue->GetPending()})
        for (const _QNBaseGameEvent* event : *list) {
            if (event->_kind != _QNGameEventKind::ChipMove || event->_side != _sideToMove)
                continue;
            const auto& move = static_cast<const _QNChipMoveEvent&>(*event);
            if (!move._undo)
                moves.insert(moves.end(), move._moves.begin(), move._moves.end());
        }
    return moves;
}

// Finds the legal sequences that begin with the moves made and go on after them, each with the
// index of its next move. After 8 to 5, the sequence 8-5, 5-1 is returned with index 1, while 6-2,
// 8-5 does not match. The pointers lead into _legal.sequences and hold until that list changes.
std::vector<std::pair<const _QNMoveList*, int>> _QNGameRound::Continuations(const std::vector<_QNMove>& made) const
{
    std::vector<std::pair<const _QNMoveList*, int>> found;
    const int m = static_cast<int>(made.size());
    for (const _QNMoveList& sequence : _legal.sequences) {
        if (sequence.Size() <= m)
            continue;
        bool same = true;
        for (int i = 0; i < m && same; ++i)
            same = sequence[i].from == made[static_cast<size_t>(i)].from && sequence[i].to == made[static_cast<size_t>(i)].to;
        if (same)
            found.emplace_back(&sequence, m);
    }
    return found;
}

std::set<int> _QNGameRound::GetMovableFromPoints() const
{
    std::set<int> points;
    // Starts from the applied moves alone, unlike GetDestinations, which counts queued moves too.
    for (const auto& [sequence, next] : Continuations(_movesMade))
        points.insert((*sequence)[next].from);
    return points;
}

std::set<int> _QNGameRound::GetDestinations(int point) const
{
    std::set<int> points;
    // Free placement knows no legal sequences, so there are no destinations to name.
    if (_variant == _QNVariant::FreeStyle || _positionEditor)
        return points;
    const bool oneEnd = _legal.ends.size() == 1;
    for (const auto& [sequence, next] : Continuations(PendingMoves())) {
        if ((*sequence)[next].from != point)
            continue;
        points.insert((*sequence)[next].to);
        // The same checker moving on.
        for (int i = next + 1; i < sequence->Size() && (*sequence)[i].from == (*sequence)[i - 1].to; ++i) {
            // When the turn has one possible end, stops on the way are dropped: 8 to 5 to 1 leaves
            // {1}, which MoveChecker can play with one touch. With several ends both 5 and 1 stay.
            if (oneEnd)
                points.clear();
            points.insert((*sequence)[i].to);
        }
    }
    return points;
}

bool _QNGameRound::CanPickChecker(int side, int point) const
{
    if (_variant == _QNVariant::FreeStyle || _positionEditor)
        return true;
    if (_mode == _QNGameMode::ComputerOnly || _mode == _QNGameMode::OnlineComputer)
        return false;
    // The position counts checkers as seen by the side to move, so another side has to be refused
    // before the counts below are read.
    const bool mover = (side == 0 && _sideToMove == 0) || (_mode == _QNGameMode::Hotseat && side == _sideToMove);
    if (!mover || point == _QNMove::kOff || GetDice(side).GetUsable().empty())
        return false;
    // A move or the end of the turn is already on its way, and the position about to be left must
    // not take another move.
    if (_turnStep == _QNTurnStep::MoveRequested || _turnStep == _QNTurnStep::Ending)
        return false;
    if (point >= 0 && point < _QNBoardPosition::kPoints && _position.GetMyChips(point) <= 0)
        return false;
    if (point != _QNMove::kBar && (point < 0 || point >= _QNBoardPosition::kPoints))
        return false;
    // Checkers on the bar enter first.
    return !_legal.ends.empty() && (_position.GetMyBar() == 0 || point == _QNMove::kBar);
}

std::vector<_QNMove> _QNGameRound::FindMovePath(int from, int to) const
{
    if (_variant == _QNVariant::FreeStyle || _positionEditor)
        return {{from, to, 0}};
    for (const auto& [sequence, next] : Continuations(PendingMoves())) {
        if ((*sequence)[next].from != from)
            continue;
        // Follows one checker through the sequence until it reaches the target. With 8-5, 5-1 the
        // way from 8 to 1 is both moves; in 8-5, 6-2 another checker moves next, so the following
        // sequence is tried. An empty result means the target cannot be reached.
        std::vector<_QNMove> path{(*sequence)[next]};
        for (int i = next + 1; path.back().to != to && i < sequence->Size() && (*sequence)[i].from == path.back().to; ++i)
            path.push_back((*sequence)[i]);
        if (path.back().to == to)
            return path;
    }
    return {};
}

int _QNGameRound::OneTouchTarget(int from, int die) const
{
    for (const auto& [sequence, next] : Continuations(PendingMoves()))
        if ((*sequence)[next].from == from && (*sequence)[next].die == die)
            return (*sequence)[next].to;
    // Returning the start point means that this die does not move the checker; MoveChecker tests
    // for it.
    return from;
}

// The whole path goes into one event, so a checker moved by two dice is applied and sent as a
// unit. The step is changed at once to keep CanPickChecker from allowing another move before that.
void _QNGameRound::QueueMoveEvent(const std::vector<_QNMove>& moves)
{
    _turnStep = _QNTurnStep::MoveRequested;
    auto* event = new _QNChipMoveEvent;
    event->_side = _sideToMove;
    event->_moves = moves;
    QueueEvent(event);
}

bool _QNGameRound::MoveChecker(int from, int to)
{
    if (from != to) {
        const std::vector<_QNMove> path = FindMovePath(from, to);
        if (path.empty())
            return false;
        QueueMoveEvent(path);
        return true;
    }
    // One touch: the only place this checker can go, else the move of one die when it is clear.
    if (_legal.ends.size() == 1) {
        const std::set<int> targets = GetDestinations(from);
        // The target differs from `from`, so the second call takes the branch above and goes no
        // deeper.
        if (targets.size() == 1)
            return MoveChecker(from, *targets.begin());
    }
    const std::vector<int>& usable = GetDice(_sideToMove).GetUsable();
    if (usable.empty())
        return false;
    int die = usable[0];
    int target = OneTouchTarget(from, die);
    const _QNDice& dice = GetDice(_sideToMove);
    // With a double the second die would give the same answer, so it is not tried.
    if (dice.GetDie(0) != dice.GetDie(1) && usable.size() > 1) {
        const int second = OneTouchTarget(from, usable[1]);
        if (target != from && second != from && target != second)
            return false; // either die would do: the board shows both destinations
        // The first die moves nothing from here, so the second is taken. With dice 5 and 3 and the
        // 5 blocked, the checker goes by the 3.
        if (target == from) {
            die = usable[1];
            target = second;
        }
    }
    if (target == from)
        return false;
    QueueMoveEvent({{from, target, die}});
    return true;
}

void _QNGameRound::UndoMoves()
{
    if (_state != _QNRoundState::Playing || _turnStep == _QNTurnStep::MoveRequested || _turnStep == _QNTurnStep::Ending ||
        (_sideToMove == 1 && _mode != _QNGameMode::Hotseat) || _movesMade.empty())
        return;
    _turnStep = _QNTurnStep::MoveRequested;
    auto* event = new _QNChipMoveEvent;
    event->_side = _sideToMove;
    // An undo travels as a chip-move event without moves, so it reaches the other device the same
    // way as a move.
    event->_undo = true;
    QueueEvent(event);
}

bool _QNGameRound::HasPendingThrow(int side) const
{
    if (_eventQueue == nullptr)
        return false;
    // A requested throw counts until it is applied, whichever of the two lists it waits in.
    const auto waiting = [side](const _QNEventList& events) {
        return std::any_of(events.begin(), events.end(), [side](const _QNBaseGameEvent* event) {
            return event->_kind == _QNGameEventKind::Throwing && event->_side == side;
        });
    };
    return waiting(_eventQueue->GetPending()) || waiting(_eventQueue->GetReady());
}

bool _QNGameRound::EndTurn()
{
    if (_turnStep != _QNTurnStep::LegalEnd)
        return false;
    // A second click finds Ending here and returns false, so the turn is ended once.
    _turnStep = _QNTurnStep::Ending;
    MakeEndTurn(_sideToMove, _QNEndTurnCode::Moved);
    return true;
}

void _QNGameRound::RequestDouble(bool forNextTurn)
{
    if (forNextTurn) {
        // Nothing is offered yet: OnThrowDecisionTimer picks the request up when this device's
        // next throw is due.
        _cube->_requested = true;
        return;
    }
    if (_turnStep != _QNTurnStep::NewTurn)
        return;
    Stop(_autoThrowTimer);
    MakeDoublingEvent(_sideToMove);
    // Set before the event is applied, so that CanRequestThrow refuses a throw in the meantime.
    _cube->_offered = true;
}

void _QNGameRound::StartFromEditedPosition(const _QNBoardPosition& position)
{
    if (!_positionEditor)
        return;
    _position.Assign(position);
    // Must be cleared before MakeOpeningRoll, which would otherwise open the editor again instead
    // of starting the roll. It also turns a second call of this method away.
    _positionEditor = false;
    MakeOpeningRoll();
}
