/*
 * Keeps passwords under an account, a service and an optional group, in the desktop's Secret
 * Service or else in a JSON file. The calls that touch items check their arguments, take
 * g_storeMutex and go to the SecretStore that Store() picks on first use and keeps until Reset.
 * Both stores answer with the same status codes, 0 meaning success, so the callers need not know
 * which one is below. Store() and Read do not lock and rely on the caller holding the mutex.
 */
#include "KeychainWrapper.h"

#include "DeviceIdentity.h"
#include "JsonFile.h"
#include "QNFileManager.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include <libsecret/secret.h>
#include <nlohmann/json.hpp>

namespace {

// Identifies an item: all three fields must match, and an empty group finds only items stored
// without one.
struct ItemKey {
  std::string account;
  std::string service;
  std::string group;  // empty: no access group
};

// The store under the wrapper: Find answers 0 with the text, kStatusItemNotFound, or
// kErrorUnreadableItem for an item without readable data.
class SecretStore {
public:
  // Needed because g_store deletes the stores through this base.
  virtual ~SecretStore() = default;
  virtual int Find(const ItemKey& key, std::string* text) = 0;
  virtual int Write(const ItemKey& key, const std::string& text) = 0;  // add or update
  virtual int Remove(const ItemKey& key) = 0;
};

std::string KeychainFolder() {
  // When set, the variable also makes Store() take the file store without asking for a Secret
  // Service.
  if (const char* dir = std::getenv("VELMORA_KEYCHAIN_DIR"); dir && *dir) return dir;
  return GetDataFolder() + "/keychain";
}

// mkdir makes one level at a time, so the path is walked slash by slash, starting past the leading
// one: /a/b/c makes /a, then /a/b, then the last with lastMode.
bool MakeFolders(const std::string& path, mode_t lastMode) {
  // Parents get the usual mode; the keychain folder itself is private to the user.
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string parent = path.substr(0, slash);
    if (mkdir(parent.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  if (mkdir(path.c_str(), lastMode) != 0 && errno != EEXIST) return false;
  // mkdir cuts the mode by the umask and leaves an existing folder's mode alone, so it is set
  // outright here.
  return chmod(path.c_str(), lastMode) == 0;
}

// Caches nothing: each operation reads the whole file, and Write and Remove alter the parsed array
// and save all of it again.
class FileSecretStore final : public SecretStore {
public:
  explicit FileSecretStore(std::string folder) : _folder(std::move(folder)), _path(_folder + "/keychain.json") {}

  int Find(const ItemKey& key, std::string* text) override {
    nlohmann::json items;
    if (!Load(&items)) return KeychainWrapper::kStatusStoreFailed;
    const auto* item = Lookup(items, key);
    if (item == nullptr) return KeychainWrapper::kStatusItemNotFound;
    const auto data = item->find("data");
    // A matching entry without text gets its own code, by which StoreUsername knows to remove it
    // and write anew.
    if (data == item->end() || !data->is_string()) return KeychainWrapper::kErrorUnreadableItem;
    *text = data->get<std::string>();
    return 0;
  }

  int Write(const ItemKey& key, const std::string& text) override {
    nlohmann::json items;
    if (!Load(&items)) return KeychainWrapper::kStatusStoreFailed;
    nlohmann::json* item = Lookup(items, key);
    if (item == nullptr) {
      items.push_back({{"account", key.account}, {"service", key.service}});
      // push_back may move the elements, so the pointer is taken only afterwards. The group is
      // stored only when there is one, since Matches reads an absent group as empty.
      item = &items.back();
      if (!key.group.empty()) (*item)["group"] = key.group;
    }
    (*item)["label"] = key.service;
    (*item)["data"] = text;
    return Save(items) ? 0 : KeychainWrapper::kStatusStoreFailed;
  }

  int Remove(const ItemKey& key) override {
    nlohmann::json items;
    if (!Load(&items)) return KeychainWrapper::kStatusStoreFailed;
    for (auto it = items.begin(); it != items.end(); ++it) {
      if (Matches(*it, key)) {
        // erase invalidates the loop's iterator, so the function returns right after it; one call
        // removes one entry at most.
        items.erase(it);
        return Save(items) ? 0 : KeychainWrapper::kStatusStoreFailed;
      }
    }
    return KeychainWrapper::kStatusItemNotFound;
  }

  const std::string& Path() const { return _path; }

private:
  static bool Matches(const nlohmann::json& item, const ItemKey& key) {
    if (!item.is_object()) return false;
    auto text = [&](const char* name) {
      const auto it = item.find(name);
      return it != item.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    return text("account") == key.account && text("service") == key.service && text("group") == key.group;
  }

  // The pointer leads into items and holds only until the array grows or shrinks.
  static nlohmann::json* Lookup(nlohmann::json& items, const ItemKey& key) {
    for (auto& item : items) {
      if (Matches(item, key)) return &item;
    }
    return nullptr;
  }

  // A missing file is an empty store. A file that does not parse, is not of the store's shape or is
  // no regular file of ours is moved aside (kept for the user) and the store starts empty, so one
  // broken write never locks the game out of its identities.
  bool Load(nlohmann::json* items) {
    *items = nlohmann::json::array();
    _QNFileBytes bytes;
    switch (_QNFileManager::ReadWholeFile(_path.c_str(), kMaxFileSize, _QNFileManager::kOwnFile, bytes)) {
      case _QNFileManager::kReadMissing:
        return true;
      case _QNFileManager::kReadFailed:
        // Not treated as an empty store, because Write would then save over items it could not
        // see.
        return false;
      case _QNFileManager::kReadOk:
        if (!JsonFile::NestsDeeperThan(bytes.Data(), bytes.Size(), kStoreDepth)) {
          // Bad text gives a discarded value instead of a throw; that is no array, so the shape
          // test turns it down too.
          nlohmann::json parsed = nlohmann::json::parse(bytes.Data(), bytes.Data() + bytes.Size(), nullptr, false);
          if (HasStoreShape(parsed)) {
            *items = std::move(parsed);
            return true;
          }
        }
        break;
      default:
        break;
    }
    // rename replaces an earlier .corrupt file, so the latest damaged one is what remains.
    const std::string aside = _path + ".corrupt";
    std::rename(_path.c_str(), aside.c_str());
    std::fprintf(stderr, "[KeychainWrapper] The secret file %s is damaged; moved aside to %s.\n", _path.c_str(),
                 aside.c_str());
    return true;
  }

  // The store is an array of flat objects: two levels. Anything deeper is refused before it
  // is parsed, since what is parsed is later written out again by recursion.
  static constexpr int kStoreDepth = 2;
  // A handful of identities and tokens: a few KB.
  static constexpr uint64_t kMaxFileSize = 1u << 20;

  // A single entry of the wrong shape condemns the whole file; an empty array passes.
  static bool HasStoreShape(const nlohmann::json& items) {
    if (!items.is_array()) return false;
    for (const auto& item : items) {
      if (!item.is_object()) return false;
      for (const auto& field : item.items())
        if (field.value().is_structured()) return false;  // other values: an unreadable item, reported as such
    }
    return true;
  }

  bool Save(const nlohmann::json& items) {
    if (!MakeFolders(_folder, 0700)) return false;
    const std::string bytes = items.dump(1, ' ', false, nlohmann::json::error_handler_t::replace);
    // A file past the size it is read back at would count as damaged and lose every item.
    if (bytes.size() > kMaxFileSize) return false;
    // The new content is completed under another name and then renamed over the target, so a
    // failure midway leaves the old file as it was.
    const std::string temp = _path + ".tmp";
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // The mode passed to open counts only when the file is created; this also covers a temporary
    // file left by an earlier run.
    bool ok = fchmod(fd, 0600) == 0;
    for (size_t done = 0; ok && done < bytes.size();) {
      // write may take fewer bytes than asked, so the loop goes on from done. An interrupted call
      // is repeated; any other error ends it.
      const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      ok = n > 0;
      if (ok) done += size_t(n);
    }
    // The content has to reach the disk before the rename, or a power loss could leave the
    // target's name on an incomplete file.
    ok = ok && fsync(fd) == 0;
    // close stands on the left so that it runs even after an earlier step failed; the other way
    // round the descriptor would leak.
    ok = (close(fd) == 0) && ok;
    ok = ok && std::rename(temp.c_str(), _path.c_str()) == 0;
    if (!ok) {
      unlink(temp.c_str());
      return false;
    }
    // The rename is a change to the folder, which lasts through a crash only once the folder is
    // flushed too. The new file is already in place, so a failure here is not reported.
    if (const int dir = open(_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
      fsync(dir);
      close(dir);
    }
    return true;
  }

  std::string _folder;
  std::string _path;
};

// Names the attributes that the libsecret calls below pass as pairs; the null name ends the list.
// Static, so the returned pointer stays valid.
const SecretSchema* VelmoraSchema() {
  static const SecretSchema schema = {
      "com.orvane.vlm.Password",
      SECRET_SCHEMA_NONE,
      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {"group", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

// The calls are synchronous and block until the service answers. The group is passed even when
// empty, in all three operations, so that an item is looked up under the same attributes it was
// stored with.
class LibsecretStore final : public SecretStore {
public:
  int Find(const ItemKey& key, std::string* text) override {
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(VelmoraSchema(), nullptr, &error, "service", key.service.c_str(),
                                               "account", key.account.c_str(), "group", key.group.c_str(), nullptr);
    // A null result stands for both a missing item and a failed call; only the error tells them
    // apart.
    if (error != nullptr) {
      g_error_free(error);
      return KeychainWrapper::kStatusStoreFailed;
    }
    if (found == nullptr) return KeychainWrapper::kStatusItemNotFound;
    *text = found;
    // libsecret's own function also wipes the password from memory before freeing it.
    secret_password_free(found);
    return 0;
  }

  int Write(const ItemKey& key, const std::string& text) override {
    GError* error = nullptr;
    const gboolean ok = secret_password_store_sync(
        VelmoraSchema(), SECRET_COLLECTION_DEFAULT, key.service.c_str(), text.c_str(), nullptr, &error, "service",
        key.service.c_str(), "account", key.account.c_str(), "group", key.group.c_str(), nullptr);
    if (error != nullptr) g_error_free(error);
    return ok ? 0 : KeychainWrapper::kStatusStoreFailed;
  }

  int Remove(const ItemKey& key) override {
    GError* error = nullptr;
    const gboolean removed = secret_password_clear_sync(VelmoraSchema(), nullptr, &error, "service",
                                                        key.service.c_str(), "account", key.account.c_str(), "group",
                                                        key.group.c_str(), nullptr);
    if (error != nullptr) {
      g_error_free(error);
      return KeychainWrapper::kStatusStoreFailed;
    }
    // FALSE without an error means that nothing matched.
    return removed ? 0 : KeychainWrapper::kStatusItemNotFound;
  }
};

// A Secret Service counts only when the session bus exists (never autolaunched) and the service's
// name is owned or can be activated.
bool SecretServiceAnswers() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address == nullptr || *address == '\0') return false;
  GError* error = nullptr;
  // This connection is private to the function, unlike the shared one of g_bus_get_sync, so
  // closing it below affects nobody else.
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address, GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                    G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (bus == nullptr) {
    g_error_free(error);
    return false;
  }
  bool answers = false;
  // Asks first whether the name has an owner and only then which names the bus could start, so a
  // running service needs one call. A call that fails or takes longer than a second just moves on
  // to the next.
  for (const char* method : {"NameHasOwner", "ListActivatableNames"}) {
    const bool hasOwner = std::strcmp(method, "NameHasOwner") == 0;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
        hasOwner ? g_variant_new("(s)", "org.freedesktop.secrets") : nullptr,
        hasOwner ? G_VARIANT_TYPE("(b)") : G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
    if (reply == nullptr) continue;
    if (hasOwner) {
      gboolean owned = FALSE;
      g_variant_get(reply, "(b)", &owned);
      answers = owned;
    } else {
      GVariantIter* names = nullptr;
      const gchar* name = nullptr;
      g_variant_get(reply, "(as)", &names);
      // The & borrows each string from the reply, so name is not freed and must not be used once
      // the reply is released.
      while (g_variant_iter_loop(names, "&s", &name)) {
        if (std::strcmp(name, "org.freedesktop.secrets") == 0) answers = true;
      }
      g_variant_iter_free(names);
    }
    g_variant_unref(reply);
    if (answers) break;
  }
  g_dbus_connection_close_sync(bus, nullptr, nullptr);
  g_object_unref(bus);
  return answers;
}

// Guards g_store and g_fileStore. It is held across whole operations, so no other thread gets
// between the read and the write in StoreUsername.
std::mutex g_storeMutex;
std::unique_ptr<SecretStore> g_store;
bool g_fileStore = true;

// The bus is asked only while no store is chosen. If the Secret Service fails later, calls report
// kStatusStoreFailed; there is no switch to the file, which would not hold the same items.
SecretStore& Store() {
  if (!g_store) {
    const char* forced = std::getenv("VELMORA_KEYCHAIN_DIR");
    if ((forced == nullptr || *forced == '\0') && SecretServiceAnswers()) {
      g_store = std::make_unique<LibsecretStore>();
      g_fileStore = false;
    } else {
      g_store = std::make_unique<FileSecretStore>(KeychainFolder());
      g_fileStore = true;
    }
  }
  return *g_store;
}

void SetError(int* error, int value) {
  if (error != nullptr) *error = value;
}

bool Present(const char* text) { return text != nullptr; }

// Account and service must not be null, as a std::string cannot be made from null; the callers
// test them first. A null group becomes the empty one.
ItemKey MakeKey(const char* account, const char* service, const char* group) {
  return ItemKey{account, service, group ? group : ""};
}

std::optional<std::string> Read(const ItemKey& key, int* error) {
  std::string text;
  const int status = Store().Find(key, &text);
  if (status == 0) return text;
  // A missing item leaves the error untouched, so callers can tell "no password" from "could not
  // look".
  if (status != KeychainWrapper::kStatusItemNotFound) SetError(error, status);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> KeychainWrapper::GetPassword(const char* account, const char* service, const char* group,
                                                        int* error) {
  SetError(error, 0);
  if (!Present(account) || !Present(service)) {
    SetError(error, kErrorMissingArgument);
    return std::nullopt;
  }
  std::lock_guard lock(g_storeMutex);
  return Read(MakeKey(account, service, group), error);
}

bool KeychainWrapper::StoreUsername(const char* account, const char* password, const char* service, const char* group,
                                    bool updateExisting, int* error) {
  SetError(error, 0);
  if (!Present(account) || !Present(password) || !Present(service)) {
    SetError(error, kErrorMissingArgument);
    return false;
  }
  std::lock_guard lock(g_storeMutex);
  const ItemKey key = MakeKey(account, service, group);
  // Kept apart from the caller's error, because an unreadable item is dealt with here and not
  // reported.
  int readError = 0;
  std::optional<std::string> current = Read(key, &readError);
  if (readError == kErrorUnreadableItem) {
    // current is empty in this case, so the write below runs even when updateExisting is false.
    Store().Remove(key);
  } else if (readError != 0) {
    SetError(error, readError);
    return false;
  }
  // An equal password needs no write. A different one is kept unless updateExisting is set, and
  // the call still succeeds: with "a" stored and "b" given, "a" stays and the result is true.
  if (current && (*current == password || !updateExisting)) return true;
  const int status = Store().Write(key, password);
  SetError(error, status);
  return status == 0;
}

bool KeychainWrapper::DeleteItem(const char* account, const char* service, const char* group, int* error) {
  SetError(error, 0);
  if (!Present(account) || !Present(service)) {
    SetError(error, kErrorMissingArgument);
    return false;
  }
  std::lock_guard lock(g_storeMutex);
  // Unlike in GetPassword, a missing item is a failure here: false, with kStatusItemNotFound as
  // the error.
  const int status = Store().Remove(MakeKey(account, service, group));
  SetError(error, status);
  return status == 0;
}

// Drops the store object, not the stored items. The next use chooses again and reads the
// environment anew.
void KeychainWrapper::Reset() {
  std::lock_guard lock(g_storeMutex);
  g_store.reset();
}

bool KeychainWrapper::UsesFileStore() {
  std::lock_guard lock(g_storeMutex);
  // Makes the choice if it is still open; before that, g_fileStore says nothing about the store to
  // come.
  Store();
  return g_fileStore;
}

// Worked out without asking which store is in use, so it gives a path even while the Secret
// Service holds the items. The name must stay equal to the one FileSecretStore builds.
std::string KeychainWrapper::FileStorePath() { return KeychainFolder() + "/keychain.json"; }
