#pragma once
// Identity texts the game-server login sends, and the device identifiers and push token kept in
// the secret store (service "vlm").

#include <optional>
#include <string>
#include <vector>

// Configuration of the application package.
const char* GetBundleIdentifier();
const char* GetBundleShortVersion();

// "<model>_<bundle id>_<version>_Linux<system version>".
std::string GetClientVersion();
// VERSION_ID of /etc/os-release, else the kernel release.
std::string GetSystemVersion();
int GetSecondsFromGMT();
// A random UUID made once per installation and kept in the data folder, upper case with hyphens.
std::optional<std::string> GetVendorId();
std::string GetFingerprint();

// The device identity under the given account, or under "device_<model>" for none.
std::optional<std::string> LoadDeviceId(const char* account = nullptr);
void StoreDeviceId(const char* identity);
void DeleteDeviceId();
std::vector<std::string> LoadDeviceIdList();
void StorePushToken(const char* token);
std::optional<std::string> LoadPushToken();

// The data folder: VELMORA_DATA_DIR, else $XDG_DATA_HOME/velmora, else ~/.local/share/velmora.
std::string GetDataFolder();
