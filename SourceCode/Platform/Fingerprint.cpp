/*
 * Gathers facts about the machine from environment variables, system files and system calls, joins
 * them in a fixed order and hashes the text into an identifier. GetFingerprint runs
 * BuildRawString, which calls the fact methods, and passes the result to FromRawString. Nothing is
 * cached between calls except the scheme list, so a changed host name or language setting gives a
 * different fingerprint. Changing the order, spelling or fallback of a fact changes it too.
 */
#include "Fingerprint.h"

#include "DataUtils.h"
#include "DeviceIdentity.h"
#include "UIDeviceHardware.h"

#include "QNText.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sys/statvfs.h>
#include <unistd.h>

#include <openssl/evp.h>

namespace {

// A file that is missing or unreadable gives an empty line, which callers take as "not known".
std::string ReadFirstLine(const char* path) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  return line;
}

std::string EnvText(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// "en_US.UTF-8@euro" -> "en_US"; C and POSIX name no locale.
std::string NormaliseLocale(std::string locale) {
  // Without a "." or "@" the search gives npos and substr keeps the whole text. C.UTF-8 is cut to
  // C first and so also ends up empty.
  locale = locale.substr(0, locale.find_first_of(".@"));
  if (locale == "C" || locale == "POSIX") return "";
  return locale;
}

// Schemes that some desktop entry handles, from the mimeapps.list and mimeinfo.cache files.
std::set<std::string> HandledSchemes() {
  std::vector<std::string> files;
  const std::string home = EnvText("HOME");
  std::string configHome = EnvText("XDG_CONFIG_HOME");
  // The fallbacks here and below are the defaults of the XDG base directory specification for
  // unset or empty variables.
  if (configHome.empty() && !home.empty()) configHome = home + "/.config";
  std::string dataHome = EnvText("XDG_DATA_HOME");
  if (dataHome.empty() && !home.empty()) dataHome = home + "/.local/share";
  std::string dataDirs = EnvText("XDG_DATA_DIRS");
  if (dataDirs.empty()) dataDirs = "/usr/local/share:/usr/share";
  if (!configHome.empty()) files.push_back(configHome + "/mimeapps.list");
  std::vector<std::string> dirs;
  if (!dataHome.empty()) dirs.push_back(dataHome);
  for (const auto& dir : SplitString(dataDirs.c_str(), ":")) dirs.push_back(dir);
  for (const auto& dir : dirs) {
    files.push_back(dir + "/applications/mimeapps.list");
    files.push_back(dir + "/applications/mimeinfo.cache");
  }
  const std::string prefix = "x-scheme-handler/";
  std::set<std::string> schemes;
  for (const auto& path : files) {
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
      // A line such as x-scheme-handler/spotify=spotify.desktop adds "spotify"; one with nothing
      // after the "=" is skipped. The set merges repeats across files, and a file that does not
      // exist simply yields no lines.
      if (line.compare(0, prefix.size(), prefix) != 0) continue;
      const size_t equals = line.find('=');
      if (equals == std::string::npos || equals + 1 >= line.size()) continue;
      schemes.insert(line.substr(prefix.size(), equals - prefix.size()));
    }
  }
  return schemes;
}

bool ProgramOnPath(const char* name) {
  for (const auto& dir : SplitString(EnvText("PATH").c_str(), ":")) {
    const std::string path = dir + "/" + name;
    if (access(path.c_str(), X_OK) == 0) return true;
  }
  return false;
}

}  // namespace

const std::vector<std::string>& Fingerprint::ProbedSchemes() {
  // The position in this list is the position of the letter in CanOpenApps, so reordering or
  // inserting entries alters the fingerprint.
  static const std::vector<std::string> schemes = {
      "fb",          "twitter",     "ibooks",          "comgooglemaps",  "youtube",   "googlechrome", "googledrive",
      "googlevoice", "googlephotos", "googleearth",    "googledocs",     "googlegmail", "airbnb",     "alexa",
      "firefox",     "googletranslate", "instagram",   "microsoft-edge", "ms-outlook", "word",        "nflx",
      "reddit",      "shazam",      "sgnl",            "skype",          "snapchat",  "spotify",      "telegram",
      "twitch",      "uber",        "yandexbrowser",   "zoomus"};
  return schemes;
}

std::string Fingerprint::FromRawString(const std::string& raw) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  // EVP_Digest sets size to the 20 bytes that SHA-1 fills, and only those are written as
  // hexadecimal.
  EVP_Digest(raw.data(), raw.size(), digest, &size, EVP_sha1(), nullptr);
  return "v1_" + HexadecimalString(digest, size);
}

std::string Fingerprint::GetFingerprint() { return FromRawString(BuildRawString()); }

std::string Fingerprint::BuildRawString() {
  const std::string facts[] = {UIDeviceHardware::Platform(),
                               DeviceName(),
                               GetSystemVersion(),
                               ModelText(),
                               TimeZoneName(),
                               DiskSpace(),
                               LocaleIdentifier(),
                               CanOpenApps(),
                               LanguageList(),
                               CarrierInfo(),
                               MessageConfigs()};
  std::string raw;
  for (const auto& fact : facts) {
    // Comparing addresses rather than testing for an empty raw keeps the comma after an empty
    // first fact: "", "a", "b" gives ",a,b". LanguageList can hold commas of its own, so the text
    // cannot be split back reliably.
    if (&fact != &facts[0]) raw.push_back(',');
    raw += fact;
  }
  return raw;
}

std::string Fingerprint::DeviceName() {
  // The array is zeroed and its last byte withheld from gethostname, so the name stays terminated
  // even if it was cut.
  char name[HOST_NAME_MAX + 1] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

std::string Fingerprint::ModelText() {
  const std::string product = ReadFirstLine("/sys/class/dmi/id/product_name");
  return product.empty() ? "Linux" : product;
}

std::string Fingerprint::TimeZoneName() {
  std::string tz = EnvText("TZ");
  if (!tz.empty() && tz[0] == ':') tz.erase(0, 1);
  if (!tz.empty()) return tz;
  char target[PATH_MAX] = {};
  // The link usually points to something like /usr/share/zoneinfo/Europe/Berlin, which gives
  // Europe/Berlin. readlink adds no terminator, hence the explicit length. It fails when
  // /etc/localtime is a plain file, and /etc/timezone is read instead.
  const ssize_t length = readlink("/etc/localtime", target, sizeof target - 1);
  if (length > 0) {
    const std::string link(target, size_t(length));
    const std::string marker = "zoneinfo/";
    if (const size_t at = link.find(marker); at != std::string::npos) return link.substr(at + marker.size());
  }
  return ReadFirstLine("/etc/timezone");
}

std::string Fingerprint::DiskSpace() {
  // The file system of the data folder, or of its nearest existing parent.
  std::string path = GetDataFolder();
  struct statvfs info {};
  // Each failure drops the last path component, from /a/b to /a to /, so the loop ends at the root
  // at the latest.
  while (statvfs(path.c_str(), &info) != 0) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || path == "/") return "";
    path = slash == 0 ? "/" : path.substr(0, slash);
  }
  // This is the total size, not the free space, so writing files does not change it. The cast
  // makes the product at least 64 bits wide.
  return std::to_string(static_cast<unsigned long long>(info.f_blocks) * info.f_frsize);
}

std::string Fingerprint::LocaleIdentifier() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const std::string value = EnvText(name);
    // The first variable that is set decides, even if it normalises to nothing: LC_ALL=C with
    // LANG=de_DE gives an empty text.
    if (!value.empty()) return NormaliseLocale(value);
  }
  return "";
}

std::string Fingerprint::CanOpenApps() {
  const std::set<std::string> handled = HandledSchemes();
  std::string letters;
  // One letter per probed scheme: if only twitter is handled, the text is F, T and then thirty
  // times F.
  for (const auto& scheme : ProbedSchemes()) letters.push_back(handled.count(scheme) ? 'T' : 'F');
  return letters;
}

std::string Fingerprint::LanguageList() {
  // LANGUAGE is a priority list: de_DE:en becomes "de-DE,en". If it yields no entries, the single
  // locale stands in, with en_US becoming "en-US".
  std::vector<std::string> languages = SplitString(EnvText("LANGUAGE").c_str(), ":");
  if (languages.empty()) {
    const std::string locale = LocaleIdentifier();
    if (!locale.empty()) languages.push_back(locale);
  }
  std::string list;
  for (auto language : languages) {
    for (char& c : language) {
      if (c == '_') c = '-';
    }
    if (!list.empty()) list.push_back(',');
    list += language;
  }
  return list;
}

std::string Fingerprint::CarrierInfo() { return ""; }  // a desktop has no cellular provider

std::string Fingerprint::MessageConfigs() {
  std::string configs;
  configs.push_back(ProgramOnPath("xdg-email") ? 'T' : 'F');
  configs.push_back('F');  // no text messages from a desktop
  return configs;
}
