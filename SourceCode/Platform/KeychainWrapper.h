#pragma once
// The one gateway to the secret store. Each item is addressed by account, service and an optional
// access group and holds one UTF-8 text. Items live in the desktop's Secret Service when one answers
// on the session bus, else in a file only the user can read ("keychain.json", 0600, in a 0700
// folder, replaced atomically). VELMORA_KEYCHAIN_DIR names that folder and forces the file store.

#include <optional>
#include <string>

class KeychainWrapper {
public:
  // Status codes reported through the error out-argument.
  static constexpr int kErrorMissingArgument = -2000;
  static constexpr int kErrorUnreadableItem = -1999;
  static constexpr int kStatusItemNotFound = -25300;
  static constexpr int kStatusStoreFailed = -25291;  // the store could not be read or written

  // The item's text; none (and no error) when the item does not exist.
  static std::optional<std::string> GetPassword(const char* account, const char* service, const char* group,
                                                int* error = nullptr);
  // Adds the item, or replaces a different text when updateExisting is set; an equal text, or a
  // different one that may not be replaced, succeeds without a write.
  static bool StoreUsername(const char* account, const char* password, const char* service, const char* group,
                            bool updateExisting, int* error = nullptr);
  static bool DeleteItem(const char* account, const char* service, const char* group, int* error = nullptr);

  // Forgets the chosen back end so that the next call chooses again (tests change the folder).
  static void Reset();
  // Whether items go to the file store (false: the Secret Service).
  static bool UsesFileStore();
  // The file of the file store.
  static std::string FileStorePath();
};
