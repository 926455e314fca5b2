/*
 * Supplies the identity texts for the login and keeps device identifiers and the push token in the
 * keychain wrapper. The vendor identifier takes another path: it lives in a file in the data
 * folder, is checked on reading, is made from random bytes when absent or damaged, and is then
 * cached for the process. Device identities are stored under an account named after the hardware
 * model, and a separate list of account names lets LoadDeviceIdList find them again. Service and
 * access group are part of each lookup, so storing, loading and deleting must use the same pair.
 */
#include "DeviceIdentity.h"

#include "Fingerprint.h"
#include "KeychainWrapper.h"
#include "UIDeviceHardware.h"

#include "QNFileManager.h"
#include "QNText.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

constexpr const char* kService = "vlm";
constexpr const char* kAccessGroup = "Q7RT3M8XZ2.com.orvane.vlm";
constexpr const char* kDeviceList = "device_list2";
constexpr const char* kOldDeviceList = "device_list";
constexpr const char* kPushToken = "notif_token";

std::string DeviceAccount() { return "device_" + UIDeviceHardware::Platform(); }

// "_" separates the parts of the client version; none may contain one.
std::string WithoutUnderscores(std::string text) {
  for (char& c : text) {
    if (c == '_') c = '-';
  }
  return text;
}

// Accepts 36 characters with hyphens at positions 8, 13, 18 and 23 and upper-case hexadecimal
// digits elsewhere, the form NewVendorId writes. Lower-case digits are refused. The version and
// variant digits are not examined.
bool IsVendorId(const std::string& text) {
  if (text.size() != 36) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen ? text[i] != '-' : !(std::isdigit((unsigned char)text[i]) || (text[i] >= 'A' && text[i] <= 'F')))
      return false;
  }
  return true;
}

std::optional<std::string> NewVendorId() {
  unsigned char bytes[16];
  size_t got = 0;
  // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
  // continues from what it has. Any other error gives no identifier rather than a partly random
  // one.
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    got += size_t(n);
  }
  bytes[6] = (bytes[6] & 0x0F) | 0x40;  // version 4
  bytes[8] = (bytes[8] & 0x3F) | 0x80;  // RFC 4122 variant
  // 32 digits, 4 hyphens and the terminating zero.
  char text[37];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0],
                bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
  return std::string(text);
}

bool MakeFolders(const std::string& path) {
  // The search starts at 1 to step over a leading slash: "/a/b" makes "/a", then "/a/b". A folder
  // that already exists is no error.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = slash == std::string::npos ? path : path.substr(0, slash);
    if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

// Writes beside the target and renames over it, so a reader finds either the old file or the
// complete new one. The temporary file has to be in the same folder because rename cannot cross
// file systems.
bool WriteFileAtomically(const std::string& folder, const std::string& name, const std::string& bytes) {
  if (!MakeFolders(folder)) return false;
  const std::string path = folder + "/" + name;
  const std::string temp = path + ".tmp";
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // A short write counts as failure. The sync comes before the rename, so the final name is not
  // given to contents still waiting to reach the disk.
  bool ok = write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()) && fsync(fd) == 0;
  // close stands first so that the descriptor is released even when the write has failed.
  ok = close(fd) == 0 && ok;
  ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) unlink(temp.c_str());
  return ok;
}

}  // namespace

const char* GetBundleIdentifier() { return "com.orvane.vlm"; }
const char* GetBundleShortVersion() { return "1.0.0"; }

std::string GetDataFolder() {
  // A variable that is set but empty counts as unset here and below.
  if (const char* dir = std::getenv("VELMORA_DATA_DIR"); dir && *dir) return dir;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/velmora";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.local/share/velmora";
}

std::string GetSystemVersion() {
  std::ifstream release("/etc/os-release");
  std::string line;
  while (std::getline(release, line)) {
    if (line.compare(0, 11, "VERSION_ID=") != 0) continue;
    std::string value = line.substr(11);
    // The value may be quoted: "22.04" in double or single quotes becomes 22.04. An empty value is
    // passed over and the search goes on.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    if (!value.empty()) return value;
  }
  utsname names{};
  return uname(&names) == 0 ? names.release : "";
}

std::string GetClientVersion() {
  return UIDeviceHardware::Platform() + "_" + WithoutUnderscores(GetBundleIdentifier()) + "_" +
         WithoutUnderscores(GetBundleShortVersion()) + "_Linux" + WithoutUnderscores(GetSystemVersion());
}

int GetSecondsFromGMT() {
  const time_t now = std::time(nullptr);
  tm local{};
  if (localtime_r(&now, &local) == nullptr) return 0;
  // Seconds east of Greenwich, daylight saving included: 7200 for UTC+2.
  return int(local.tm_gmtoff);
}

std::optional<std::string> GetVendorId() {
  // Kept for the process once read, so a folder that cannot be written still gives one id per run.
  static std::mutex mutex;
  static std::string cachedFolder;
  static std::optional<std::string> cached;
  std::lock_guard lock(mutex);
  const std::string folder = GetDataFolder();
  // The cache belongs to one folder; when the environment names another, the identifier is read
  // anew from there.
  if (cached && cachedFolder == folder) return cached;
  // Through the file layer: a FIFO, a link or a huge file in its place counts as damage.
  _QNFileBytes bytes;
  std::string stored;
  if (_QNFileManager::ReadWholeFile((folder + "/vendor_id").c_str(), 4096, _QNFileManager::kOwnFile, bytes) ==
      _QNFileManager::kReadOk)
    stored.assign(bytes.Data(), bytes.Size());
  // Drops the newline that is written after the identifier, and anything following it.
  if (const size_t end = stored.find('\n'); end != std::string::npos) stored.resize(end);
  if (IsVendorId(stored)) {
    cached = stored;
  } else {
    // Also reached when the read failed, since the text is then empty. If no random bytes can be
    // had, the cache stays empty and the next call tries again.
    cached = NewVendorId();
    if (cached && !WriteFileAtomically(folder, "vendor_id", *cached + "\n"))
      std::fprintf(stderr, "[DeviceIdentity] Cannot keep the vendor identifier in %s.\n", folder.c_str());
  }
  cachedFolder = folder;
  return cached;
}

std::string GetFingerprint() { return Fingerprint::GetFingerprint(); }

std::optional<std::string> LoadDeviceId(const char* account) {
  const std::string name = account ? std::string(account) : DeviceAccount();
  return KeychainWrapper::GetPassword(name.c_str(), kService, kAccessGroup);
}

// Stores the identity, then adds the account name to the list unless it is there already, so
// repeated calls create no duplicates.
void StoreDeviceId(const char* identity) {
  if (identity == nullptr) return;
  const std::string account = DeviceAccount();
  KeychainWrapper::StoreUsername(account.c_str(), identity, kService, kAccessGroup, true);
  const auto list = KeychainWrapper::GetPassword(kDeviceList, kService, kAccessGroup);
  std::vector<std::string> accounts = SplitString(list.value_or("").c_str(), ";");
  bool listed = false;
  for (const auto& name : accounts) listed = listed || name == account;
  if (!listed) accounts.push_back(account);
  std::string joined;
  // The separator goes only between names: "device_a" and "device_b" become "device_a;device_b".
  for (const auto& name : accounts) joined += (joined.empty() ? "" : ";") + name;
  KeychainWrapper::StoreUsername(kDeviceList, joined.c_str(), kService, kAccessGroup, true);
}

// The account name stays in the list; LoadDeviceIdList leaves out an account whose lookup gives
// nothing.
void DeleteDeviceId() {
  KeychainWrapper::DeleteItem(DeviceAccount().c_str(), kService, kAccessGroup);
}

std::vector<std::string> LoadDeviceIdList() {
  std::vector<std::string> identities;
  // The list holds account names, each needing its own lookup. Once it exists the older list is no
  // longer consulted, even if no identity is found.
  if (const auto list = KeychainWrapper::GetPassword(kDeviceList, kService, kAccessGroup)) {
    for (const auto& account : SplitString(list->c_str(), ";")) {
      if (auto identity = LoadDeviceId(account.c_str())) identities.push_back(std::move(*identity));
    }
    return identities;
  }
  // The older list held the identities themselves.
  if (const auto old = KeychainWrapper::GetPassword(kOldDeviceList, kService, kAccessGroup))
    identities = SplitString(old->c_str(), ";");
  return identities;
}

// Stored without an access group, unlike the device identities, so LoadPushToken passes null for
// it too.
void StorePushToken(const char* token) {
  if (token == nullptr) return;
  KeychainWrapper::StoreUsername(kPushToken, token, kService, nullptr, true);
}

std::optional<std::string> LoadPushToken() { return KeychainWrapper::GetPassword(kPushToken, kService, nullptr); }
