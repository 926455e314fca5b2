/*
 * Runs the device identity, push token, client version, vendor id and fingerprint functions
 * against temporary folders. The fixture points the data folder and the keychain at its own folder
 * through environment variables, so a test can store through one function and check through
 * another, or look into the keychain or the file directly. The fingerprint tests do without the
 * fixture: they set the variables they need, take the result and unset them before checking it.
 */
#include "../../Engine/Data/HostileFile.h"
#include "DeviceIdentity.h"
#include "Fingerprint.h"
#include "KeychainWrapper.h"
#include "TempFolder.h"
#include "UIDeviceHardware.h"

#include <fstream>
#include <gtest/gtest.h>
#include <regex>

namespace {

class DeviceIdentity : public ::testing::Test {
protected:
  void SetUp() override {
    setenv("VELMORA_DATA_DIR", _temp.Path().c_str(), 1);
    setenv("VELMORA_KEYCHAIN_DIR", (_temp.Path() + "/keychain").c_str(), 1);
    // Reset follows the variables, so the store opened next is the one in this test's folder and
    // not one an earlier test had in use.
    KeychainWrapper::Reset();
  }
  void TearDown() override {
    unsetenv("VELMORA_DATA_DIR");
    unsetenv("VELMORA_KEYCHAIN_DIR");
    KeychainWrapper::Reset();
  }
  // Reads the keychain item itself, past the Load functions, so that a test sees the text exactly
  // as it was stored.
  static std::optional<std::string> Item(const char* account) {
    return KeychainWrapper::GetPassword(account, "vlm", "Q7RT3M8XZ2.com.orvane.vlm");
  }
  TempFolder _temp;
};

TEST_F(DeviceIdentity, StoringTwiceListsTheAccountOnce) {
  const std::string id = "0123456789abcdef0123456789abcdef0123";
  StoreDeviceId(id.c_str());
  StoreDeviceId(id.c_str());
  // The account name carries the hardware model, which is why a list can name accounts of several
  // models.
  const std::string account = "device_" + UIDeviceHardware::Platform();
  EXPECT_EQ(Item("device_list2").value_or("?"), account);
  EXPECT_EQ(LoadDeviceId().value_or("?"), id);
  EXPECT_EQ(LoadDeviceId(account.c_str()).value_or("?"), id);
  // The list stores account names, but LoadDeviceIdList returns the identities found under them.
  EXPECT_EQ(LoadDeviceIdList(), std::vector<std::string>{id});

  DeleteDeviceId();
  EXPECT_FALSE(LoadDeviceId().has_value());
  EXPECT_EQ(Item("device_list2").value_or("?"), account);  // the list stays
  // The list still names the account, but its item is gone. An account without an item is left out
  // of the result, not returned as an empty text.
  EXPECT_TRUE(LoadDeviceIdList().empty());
}

TEST_F(DeviceIdentity, ListKeepsAccountsOfOtherModels) {
  KeychainWrapper::StoreUsername("device_iPhone10,3", "OLD", "vlm", "Q7RT3M8XZ2.com.orvane.vlm", true);
  // Plants a list that already names another model's account. Storing must append to it after a
  // ";" and keep the old entry in front.
  KeychainWrapper::StoreUsername("device_list2", "device_iPhone10,3", "vlm", "Q7RT3M8XZ2.com.orvane.vlm", true);
  StoreDeviceId("NEW");
  EXPECT_EQ(Item("device_list2").value_or("?"), "device_iPhone10,3;device_" + UIDeviceHardware::Platform());
  EXPECT_EQ(LoadDeviceIdList(), (std::vector<std::string>{"OLD", "NEW"}));
}

TEST_F(DeviceIdentity, OlderListHoldsIdentitiesThemselves) {
  // With no "device_list2" present, the identities come from "device_list". The empty piece
  // between the two semicolons is dropped, so "A;;B" gives two entries.
  KeychainWrapper::StoreUsername("device_list", "A;;B", "vlm", "Q7RT3M8XZ2.com.orvane.vlm", true);
  EXPECT_EQ(LoadDeviceIdList(), (std::vector<std::string>{"A", "B"}));
}

TEST_F(DeviceIdentity, PushTokenHasNoAccessGroup) {
  EXPECT_FALSE(LoadPushToken().has_value());
  StorePushToken("0aff");
  EXPECT_EQ(LoadPushToken().value_or("?"), "0aff");
  // A null access group finds the token, whereas the device items above are stored and read with a
  // group.
  EXPECT_EQ(KeychainWrapper::GetPassword("notif_token", "vlm", nullptr).value_or("?"), "0aff");
}

TEST_F(DeviceIdentity, ClientVersionHasFourPartsEndingInLinux) {
  // Readers split the text at "_" and count the parts from the end, so only the model may hold one.
  const std::string version = GetClientVersion();
  const std::string model = UIDeviceHardware::Platform();
  // The model is checked and cut off as a prefix first, because it may hold "_" itself, as in
  // "x86_64". Splitting the whole text at "_" would miscount the parts.
  ASSERT_EQ(version.compare(0, model.size() + 1, model + "_"), 0) << version;
  const std::string rest = version.substr(model.size() + 1);
  std::smatch parts;
  ASSERT_TRUE(std::regex_match(rest, parts, std::regex("([^_]+)_([^_]+)_Linux([^_]*)"))) << version;
  EXPECT_EQ(parts[1], "com.orvane.vlm");
  EXPECT_EQ(parts[2], GetBundleShortVersion());
  EXPECT_FALSE(parts[3].str().empty());
}

TEST_F(DeviceIdentity, VendorIdIsMadeOnceAndKept) {
  const auto first = GetVendorId();
  ASSERT_TRUE(first.has_value());
  // The form of a random (version 4) UUID in upper case: the third group starts with 4 and the
  // fourth with 8, 9, A or B.
  EXPECT_TRUE(std::regex_match(*first, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
      << *first;
  std::ifstream file(_temp.Path() + "/vendor_id");
  std::string stored;
  std::getline(file, stored);
  EXPECT_EQ(stored, *first);
  EXPECT_EQ(GetVendorId(), first);

  // Another installation (another data folder) gets its own.
  TempFolder other;
  setenv("VELMORA_DATA_DIR", other.Path().c_str(), 1);
  // The folder changes within one process, so an id remembered for the first folder must not be
  // returned for the second.
  const auto second = GetVendorId();
  ASSERT_TRUE(second.has_value());
  EXPECT_NE(*second, *first);
}

TEST_F(DeviceIdentity, DamagedVendorFileIsReplaced) {
  std::ofstream(_temp.Path() + "/vendor_id") << "not-a-uuid\n";
  TempFolder other;  // leave the cache of an earlier test behind
  setenv("VELMORA_DATA_DIR", other.Path().c_str(), 1);
  ASSERT_TRUE(GetVendorId().has_value());
  setenv("VELMORA_DATA_DIR", _temp.Path().c_str(), 1);
  // The variable names the damaged folder again, so the file has to be read anew. Its text is no
  // UUID, and a new id of 36 characters takes its place.
  const auto id = GetVendorId();
  ASSERT_TRUE(id.has_value());
  EXPECT_EQ(id->size(), 36u);
  EXPECT_NE(*id, "not-a-uuid");
}

TEST_F(DeviceIdentity, HostileVendorFileIsReplacedWithoutWaiting) {
  for (Hostile kind : kEveryHostile) {
    SCOPED_TRACE(HostileName(kind));
    // Each kind gets a folder of its own, so no id written in one round can help the next.
    TempFolder home;
    ASSERT_TRUE(MakeHostile(home.Path() + "/vendor_id", kind));
    setenv("VELMORA_DATA_DIR", home.Path().c_str(), 1);
    std::optional<std::string> id;
    // ASSERT leaves the test when the call takes more than ten seconds, so the checks below see id
    // only after the call has ended.
    ASSERT_TRUE(EndsWithin(std::chrono::seconds(10), [&] { id = GetVendorId(); }));
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(id->size(), 36u);
  }
  // The last round's folder no longer exists as an object here, so the variable goes back to the
  // fixture's folder.
  setenv("VELMORA_DATA_DIR", _temp.Path().c_str(), 1);
}

// The result is "v1_" and 40 lower-case hexadecimal digits, the length of a SHA-1 digest. An empty
// raw text is hashed like any other.
TEST(Fingerprint, HashOfTheRawText) {
  EXPECT_EQ(Fingerprint::FromRawString("x86_64,box,12,PC,UTC,1000,en_US,FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF,en,,FF"),
            "v1_88a09dd5b172138dc73477060335af5a5498a175");
  EXPECT_EQ(Fingerprint::FromRawString(""), "v1_da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_TRUE(std::regex_match(GetFingerprint(), std::regex("v1_[0-9a-f]{40}")));
}

TEST(Fingerprint, RawTextHasElevenFactsInOrder) {
  setenv("TZ", "Europe/Berlin", 1);
  // Two languages, parted by a colon here. In the raw text they become "de-DE" and "en", with a
  // hyphen for the underscore and a comma between them.
  setenv("LANGUAGE", "de_DE:en", 1);
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  const std::string raw = Fingerprint::BuildRawString();
  // The variables are unset before the first ASSERT, so a failure cannot leave them to later
  // tests.
  unsetenv("TZ");
  unsetenv("LANGUAGE");
  unsetenv("LC_ALL");
  std::vector<std::string> parts;
  size_t start = 0;
  // Cuts at each comma and keeps empty pieces, which the empty carrier field needs. The text after
  // the last comma is added below the loop.
  for (size_t comma; (comma = raw.find(',', start)) != std::string::npos; start = comma + 1)
    parts.push_back(raw.substr(start, comma - start));
  parts.push_back(raw.substr(start));
  // The language list adds one comma per extra language: 11 facts + 1.
  ASSERT_EQ(parts.size(), 12u) << raw;
  EXPECT_EQ(parts[0], UIDeviceHardware::Platform());
  EXPECT_EQ(parts[2], GetSystemVersion());
  EXPECT_EQ(parts[4], "Europe/Berlin");
  EXPECT_TRUE(std::regex_match(parts[5], std::regex("[0-9]+"))) << parts[5];
  EXPECT_EQ(parts[6], "de_DE");
  EXPECT_TRUE(std::regex_match(parts[7], std::regex("[TF]{32}"))) << parts[7];
  EXPECT_EQ(parts[8], "de-DE");
  EXPECT_EQ(parts[9], "en");
  EXPECT_EQ(parts[10], "");  // no carrier
  EXPECT_TRUE(std::regex_match(parts[11], std::regex("[TF]F"))) << parts[11];
}

TEST(Fingerprint, SchemesComeFromTheDesktopHandlerLists) {
  TempFolder data;
  const std::string apps = data.Path() + "/applications";
  std::filesystem::create_directories(apps);
  std::ofstream(apps + "/mimeinfo.cache") << "[MIME Cache]\nx-scheme-handler/telegram=telegram.desktop;\n"
                                             "x-scheme-handler/fb=\nx-scheme-handler/zoomus=zoom.desktop;\n";
  setenv("XDG_DATA_DIRS", data.Path().c_str(), 1);
  // Points the user's own folders at a path that was never created, so handlers installed on the
  // machine running the test cannot change the letters.
  setenv("XDG_DATA_HOME", (data.Path() + "/none").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (data.Path() + "/none").c_str(), 1);
  const std::string letters = Fingerprint::CanOpenApps();
  unsetenv("XDG_DATA_DIRS");
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_CONFIG_HOME");
  // One letter for each of 32 schemes, at a fixed position: T where a handler is named, F
  // otherwise.
  std::string expected(32, 'F');
  expected[27] = 'T';  // telegram
  expected[31] = 'T';  // zoomus; "fb" has no handler named
  EXPECT_EQ(letters, expected);
}

}  // namespace
