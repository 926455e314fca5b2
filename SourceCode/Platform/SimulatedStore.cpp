#include "SimulatedStore.h"

#include "AppStoreController.h"
#include "DataUtils.h"
#include "DeviceIdentity.h"
#include "JsonFile.h"
#include "QNAtomicFile.h"
#include "QNLog.h"

#include <openssl/rand.h>

#include <algorithm>
#include <random>

namespace {

// The developer file and the queue: a few KB.
constexpr uint64_t kMaxFileSize = 1u << 20;

constexpr const char* kStateNames[] = {"purchasing", "purchased", "failed", "restored", "deferred"};

const char* StateName(StoreTransaction::State state)
{
    const int index = static_cast<int>(state);
    return index >= 0 && index < 5 ? kStateNames[index] : "purchasing";
}

std::optional<StoreTransaction::State> StateOf(const std::string& name)
{
    for (int i = 0; i < 5; ++i)
        if (name == kStateNames[i])
            return static_cast<StoreTransaction::State>(i);
    return std::nullopt;
}

std::string Text(const nlohmann::json& object, const char* key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Transaction ids must never repeat, also across a lost queue file: random, not counted.
std::string NewTransactionId()
{
    unsigned char bytes[8];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        std::random_device device;
        for (unsigned char& byte : bytes)
            byte = static_cast<unsigned char>(device());
    }
    return "SIM" + HexadecimalString(bytes, sizeof bytes);
}

// Overlay look of the art direction.
constexpr OverlayCanvas::Colour kDim{0, 0, 0, 128};
constexpr OverlayCanvas::Colour kPanelBorder{0x3A, 0x46, 0x58, 240};
constexpr OverlayCanvas::Colour kPanel{0x1E, 0x25, 0x30, 240};
constexpr OverlayCanvas::Colour kLight{0xF2, 0xF2, 0xF2, 255};
// The note's grey keeps 4.5:1 on the panel where the art's info blue at 14 units does not.
constexpr OverlayCanvas::Colour kNote{0xA8, 0xB0, 0xBC, 255};

}  // namespace

// ---- the sheet ----

void SimulatedPurchaseSheet::Ask(const std::string& transactionId, const std::string& product, const std::string& price)
{
    _transactionId = transactionId;
    _product = product;
    _price = price;
    Show();
}

void SimulatedPurchaseSheet::Compose(OverlayCanvas& canvas, float unit)
{
    canvas.Fill(kDim);
    const float width = std::min(400.0f * unit, float(canvas.Width()) - 24.0f * unit);
    const float height = 220.0f * unit;
    const float x = (float(canvas.Width()) - width) / 2.0f;
    const float y = (float(canvas.Height()) - height) / 2.0f;
    canvas.FillRoundedRect(x - unit, y - unit, width + 2.0f * unit, height + 2.0f * unit, 13.0f * unit, kPanelBorder);
    canvas.FillRoundedRect(x, y, width, height, 12.0f * unit, kPanel);
    const float centre = x + width / 2.0f;
    canvas.DrawText(kTitle, OverlayCanvas::Weight::kBold, 28.0f * unit, centre, y + 34.0f * unit, kLight);
    canvas.DrawText(_product, OverlayCanvas::Weight::kRegular, 18.0f * unit, centre, y + 76.0f * unit, kLight);
    canvas.DrawText(_price, OverlayCanvas::Weight::kBold, 20.0f * unit, centre, y + 104.0f * unit, kLight);
    canvas.DrawText("Development store: no payment is made", OverlayCanvas::Weight::kRegular, 14.0f * unit, centre,
                    y + 132.0f * unit, kNote);
    const float buttonWidth = (width - 60.0f * unit) / 2.0f;
    const float buttonY = y + height - 64.0f * unit;
    _buttons = {{kCancel, x + 20.0f * unit, buttonY, buttonWidth, 44.0f * unit, false},
                {kBuy, x + width - 20.0f * unit - buttonWidth, buttonY, buttonWidth, 44.0f * unit, true}};
    for (const Button& button : _buttons)
        DrawButton(canvas, button, unit);
}

void SimulatedPurchaseSheet::OnButton(const std::string& caption)
{
    _store.Answer(_transactionId, caption == kBuy);
}

// ---- the store ----

std::optional<nlohmann::json> SimulatedStore::LoadDeveloperFile(const std::string& path)
{
    nlohmann::json object;
    if (JsonFile::Load(path, kMaxFileSize, object) != JsonFile::Status::kLoaded)
        return std::nullopt;
    return object;
}

SimulatedStore::SimulatedStore(const nlohmann::json& developerFile, std::string statePath)
    : _statePath(std::move(statePath)), _sheet(*this)
{
    if (const auto products = developerFile.find("products"); products != developerFile.end() && products->is_array()) {
        for (const nlohmann::json& item : *products) {
            if (!item.is_object() || Text(item, "identifier").empty())
                continue;
            Product product;
            product.info.identifier = Text(item, "identifier");
            const auto price = item.find("price");
            product.info.price = price != item.end() && price->is_number() ? price->get<double>() : 0.0;
            product.info.currencyCode = Text(item, "currency");
            product.info.locale = Text(item, "locale");
            const auto valid = item.find("valid");
            product.valid = valid == item.end() || !valid->is_boolean() || valid->get<bool>();
            _products.push_back(std::move(product));
        }
    }
    if (const auto payments = developerFile.find("payments"); payments != developerFile.end() && payments->is_array())
        _payments = *payments;
    if (const auto allowed = developerFile.find("can_make_payments"); allowed != developerFile.end() && allowed->is_boolean())
        _canMakePayments = allowed->get<bool>();
    if (const auto restore = developerFile.find("restore"); restore != developerFile.end() && restore->is_object()) {
        if (const auto ids = restore->find("identifiers"); ids != restore->end() && ids->is_array())
            for (const nlohmann::json& id : *ids)
                if (id.is_string())
                    _restorable.push_back(id.get<std::string>());
        if (const auto error = restore->find("error"); error != restore->end() && error->is_number_integer())
            _restoreError = error->get<int>();
    }
    LoadState();
}

SimulatedStore::~SimulatedStore()
{
    for (MainLoop::Id id : _timers)
        MainLoop::sharedInstance()->CancelTimer(id);
}

void SimulatedStore::LoadState()
{
    nlohmann::json state;
    // The queue is ours, saved through the atomic file (the developer's file beside it is not).
    _QNAtomicFile::RemoveStaleTemporaries(_statePath);
    JsonFile::Load(_statePath, kMaxFileSize, state);
    if (const auto position = state.find("script"); position != state.end() && position->is_number_unsigned())
        _scriptPosition = position->get<size_t>();
    const auto entries = state.find("transactions");
    if (entries == state.end() || !entries->is_array())
        return;
    for (const nlohmann::json& item : *entries) {
        const std::optional<StoreTransaction::State> current =
            item.is_object() ? StateOf(Text(item, "state")) : std::nullopt;
        if (!current || Text(item, "id").empty() || Text(item, "product").empty()) {
            _QNLog::Instance().Write(_QNLog::Warning, "The simulated store's queue holds a broken entry; skipped");
            continue;
        }
        Entry entry;
        entry.transaction.identifier = Text(item, "id");
        entry.transaction.productIdentifier = Text(item, "product");
        entry.transaction.state = *current;
        const auto code = item.find("code");
        entry.transaction.errorCode = code != item.end() && code->is_number_integer() ? code->get<int>() : 0;
        entry.transaction.errorDescription = Text(item, "description");
        const auto steps = item.find("steps");
        if (steps != item.end() && steps->is_array())
            entry.steps = *steps;
        const auto asking = item.find("asking");
        entry.asking = asking != item.end() && asking->is_boolean() && asking->get<bool>();
        _queue.push_back(std::move(entry));
    }
}

bool SimulatedStore::SaveState()
{
    nlohmann::json entries = nlohmann::json::array();
    for (const Entry& entry : _queue) {
        const StoreTransaction& t = entry.transaction;
        entries.push_back({{"id", t.identifier},
                           {"product", t.productIdentifier},
                           {"state", StateName(t.state)},
                           {"code", t.errorCode},
                           {"description", t.errorDescription},
                           {"steps", entry.steps},
                           {"asking", entry.asking}});
    }
    const nlohmann::json state = {{"script", _scriptPosition}, {"transactions", entries}};
    return JsonFile::Save(_statePath, state);
}

SimulatedStore::Entry* SimulatedStore::Find(const std::string& transactionId)
{
    for (Entry& entry : _queue)
        if (entry.transaction.identifier == transactionId)
            return &entry;
    return nullptr;
}

const SimulatedStore::Product* SimulatedStore::FindProduct(const std::string& identifier) const
{
    for (const Product& product : _products)
        if (product.info.identifier == identifier)
            return &product;
    return nullptr;
}

void SimulatedStore::Later(double seconds, std::function<void()> task)
{
    MainLoop& loop = *MainLoop::sharedInstance();
    for (auto it = _timers.begin(); it != _timers.end();)
        it = loop.HasTimer(*it) ? std::next(it) : _timers.erase(it);
    _timers.insert(loop.AddTimer(seconds, false, std::move(task)));
}

void SimulatedStore::SetObserver(StoreObserver* observer)
{
    _observer = observer;
    if (observer == nullptr)
        return;
    // What an earlier run (or observer) left open comes again, and its payment goes on.
    std::vector<std::string> open;
    for (const Entry& entry : _queue)
        open.push_back(entry.transaction.identifier);
    Later(kStepSeconds, [this, open] {
        for (const std::string& id : open) {
            Deliver(id);
            const Entry* entry = Find(id);
            if (entry != nullptr && !entry->asking && !entry->steps.empty() &&
                (entry->transaction.state == StoreTransaction::kPurchasing ||
                 entry->transaction.state == StoreTransaction::kDeferred))
                Later(kStepSeconds, [this, id] { Advance(id); });
        }
        AskNext();
    });
}

void SimulatedStore::RequestProducts(const std::vector<std::string>& identifiers)
{
    Later(kStepSeconds, [this, identifiers] {
        std::vector<StoreProductInfo> known;
        std::vector<std::string> invalid;
        for (const std::string& identifier : identifiers) {
            const Product* product = FindProduct(identifier);
            if (product != nullptr)
                known.push_back(product->info);
            if (product == nullptr || !product->valid)
                invalid.push_back(identifier);
        }
        if (_observer == nullptr)
            return;
        _observer->ProductsAnswered(known, invalid);
        if (_observer != nullptr)
            _observer->ProductsRequestFinished();
    });
}

void SimulatedStore::AddPayment(const std::string& productIdentifier)
{
    Entry entry;
    entry.transaction.identifier = NewTransactionId();
    entry.transaction.productIdentifier = productIdentifier;
    entry.transaction.state = StoreTransaction::kPurchasing;
    if (_scriptPosition < _payments.size()) {
        const nlohmann::json& script = _payments[_scriptPosition++];
        entry.steps = script.is_array() ? script : nlohmann::json::array({script});
    } else {
        entry.asking = true;
    }
    const std::string id = entry.transaction.identifier;
    _queue.push_back(std::move(entry));
    if (!SaveState())
        _QNLog::Instance().Write(_QNLog::Error, "The simulated store cannot keep its queue");
    Later(kStepSeconds, [this, id] {
        Deliver(id);
        const Entry* added = Find(id);
        if (added == nullptr)
            return;
        if (added->asking)
            AskNext();
        else
            Later(kStepSeconds, [this, id] { Advance(id); });
    });
}

void SimulatedStore::Advance(const std::string& transactionId)
{
    Entry* entry = Find(transactionId);
    if (entry == nullptr || entry->steps.empty())
        return;
    const nlohmann::json step = entry->steps.front();
    entry->steps.erase(entry->steps.begin());
    StoreTransaction& t = entry->transaction;
    if (step == "purchased") {
        t.state = StoreTransaction::kPurchased;
    } else if (step == "deferred") {
        t.state = StoreTransaction::kDeferred;
    } else if (step == "cancelled") {
        t.state = StoreTransaction::kFailed;
        t.errorCode = AppStoreController::kCancelledByUser;
        t.errorDescription = "Cancelled";
    } else if (step.is_object() && step.contains("failed") && step["failed"].is_number_integer()) {
        t.state = StoreTransaction::kFailed;
        t.errorCode = step["failed"].get<int>();
        t.errorDescription = Text(step, "description");
    } else {
        _QNLog::Instance().Write(_QNLog::Warning, "The simulated store's script holds a step it does not know; skipped");
    }
    const bool more = !entry->steps.empty() &&
                      (t.state == StoreTransaction::kPurchasing || t.state == StoreTransaction::kDeferred);
    // Kept before it is told: a process ended in between finds it in the queue.
    SaveState();
    Later(kStepSeconds, [this, transactionId, more] {
        Deliver(transactionId);
        if (more)
            Later(kStepSeconds, [this, transactionId] { Advance(transactionId); });
    });
}

void SimulatedStore::Deliver(const std::string& transactionId)
{
    const Entry* entry = Find(transactionId);
    if (entry == nullptr || _observer == nullptr)
        return;
    // A copy: the observer may finish the transaction while it looks at it.
    const StoreTransaction transaction = entry->transaction;
    _observer->TransactionsUpdated({transaction});
}

void SimulatedStore::FinishTransaction(const std::string& transactionId)
{
    const auto it = std::find_if(_queue.begin(), _queue.end(),
                                 [&](const Entry& entry) { return entry.transaction.identifier == transactionId; });
    if (it == _queue.end())
        return;
    _queue.erase(it);
    SaveState();
    if (_sheet.IsShown() && _sheet.GetTransactionId() == transactionId) {
        _sheet.Hide();
        AskNext();
    }
}

void SimulatedStore::Answer(const std::string& transactionId, bool buy)
{
    Entry* entry = Find(transactionId);
    if (entry == nullptr || !entry->asking)
        return;
    entry->asking = false;
    StoreTransaction& t = entry->transaction;
    if (buy) {
        t.state = StoreTransaction::kPurchased;
    } else {
        t.state = StoreTransaction::kFailed;
        t.errorCode = AppStoreController::kCancelledByUser;
        t.errorDescription = "Cancelled";
    }
    SaveState();
    if (_sheet.GetTransactionId() == transactionId)
        _sheet.Hide();
    Later(kStepSeconds, [this, transactionId] { Deliver(transactionId); });
    AskNext();
}

void SimulatedStore::AskNext()
{
    if (_sheet.IsShown())
        return;
    for (const Entry& entry : _queue) {
        if (!entry.asking || entry.transaction.state != StoreTransaction::kPurchasing)
            continue;
        const Product* product = FindProduct(entry.transaction.productIdentifier);
        const std::string price =
            product != nullptr ? AppStoreController::FormatPrice(product->info.price, product->info.currencyCode,
                                                                 product->info.locale)
                               : std::string();
        _sheet.Ask(entry.transaction.identifier, entry.transaction.productIdentifier, price);
        return;
    }
}

void SimulatedStore::RestoreCompletedTransactions()
{
    Later(kStepSeconds, [this] {
        if (_observer == nullptr)
            return;
        if (_restoreError != 0) {
            _observer->RestoreFailed(_restoreError);
            return;
        }
        std::vector<StoreTransaction> restored;
        for (const std::string& identifier : _restorable) {
            if (FindProduct(identifier) == nullptr)
                continue;
            Entry entry;
            entry.transaction.identifier = NewTransactionId();
            entry.transaction.productIdentifier = identifier;
            entry.transaction.state = StoreTransaction::kRestored;
            restored.push_back(entry.transaction);
            _queue.push_back(std::move(entry));
        }
        SaveState();
        if (!restored.empty())
            _observer->TransactionsUpdated(restored);
        if (_observer != nullptr)
            _observer->RestoreFinished();
    });
}

std::vector<unsigned char> SimulatedStore::ReadReceipt() const
{
    nlohmann::json purchases = nlohmann::json::array();
    for (const Entry& entry : _queue)
        if (entry.transaction.state == StoreTransaction::kPurchased ||
            entry.transaction.state == StoreTransaction::kRestored)
            purchases.push_back(
                {{"product_id", entry.transaction.productIdentifier}, {"transaction_id", entry.transaction.identifier}});
    const nlohmann::json receipt = {{"simulated", true}, {"bundle_id", GetBundleIdentifier()}, {"in_app", purchases}};
    const std::string text = receipt.dump();
    return std::vector<unsigned char>(text.begin(), text.end());
}
