/*
 * Drives the file store behind KeychainWrapper, both through its calls and through the file on
 * disk. The fixture gives each test its own folder and shortens the calls to Get and Put with a
 * fixed service name. Tests of damage plant a file with WriteRaw, expect Get to find nothing, and
 * then expect the next Put to work. Reset makes the wrapper forget what it has loaded, so it
 * separates tests and forces a reload within one.
 */
#include "KeychainWrapper.h"
#include "TempFolder.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

class Keychain : public ::testing::Test {
protected:
  void SetUp() override {
    // A subfolder that does not exist yet: the store has to create it, which lets a test check the
    // permissions it gets.
    _folder = _temp.Path() + "/private";
    setenv("VELMORA_KEYCHAIN_DIR", _folder.c_str(), 1);
    KeychainWrapper::Reset();
    // The other checks look at files, so they mean nothing unless the file store is in use.
    ASSERT_TRUE(KeychainWrapper::UsesFileStore());
  }
  void TearDown() override {
    unsetenv("VELMORA_KEYCHAIN_DIR");
    KeychainWrapper::Reset();
  }

  static std::optional<std::string> Get(const char* account, const char* group = nullptr, int* error = nullptr) {
    return KeychainWrapper::GetPassword(account, "vlm", group, error);
  }
  // Here replace comes before group, the other way round from StoreUsername, because most callers
  // set neither the group nor the error.
  static bool Put(const char* account, const char* text, bool replace = true, const char* group = nullptr,
                  int* error = nullptr) {
    return KeychainWrapper::StoreUsername(account, text, "vlm", group, replace, error);
  }
  // Replaces the whole store file. mkdir simply fails when the folder is there already, and the
  // temporary stream closes at the end of its statement, so the bytes are in the file before the
  // next call.
  void WriteRaw(const std::string& bytes) {
    mkdir(_folder.c_str(), 0700);
    std::ofstream(_folder + "/keychain.json") << bytes;
  }

  TempFolder _temp;
  std::string _folder;
};

TEST_F(Keychain, MissingItemGivesNoResultAndNoError) {
  // Starts at 99 so that the 0 below can only have been written by the call.
  int error = 99;
  EXPECT_FALSE(Get("nothing", nullptr, &error).has_value());
  EXPECT_EQ(error, 0);
}

TEST_F(Keychain, StoreRulesForExistingItems) {
  int error = 99;
  ASSERT_TRUE(Put("token", "one", true, nullptr, &error));
  EXPECT_EQ(error, 0);
  EXPECT_EQ(Get("token").value_or("?"), "one");

  EXPECT_TRUE(Put("token", "one"));  // same text: success, unchanged
  EXPECT_EQ(Get("token").value_or("?"), "one");

  EXPECT_TRUE(Put("token", "two", false));  // replacing not allowed: success, old text kept
  EXPECT_EQ(Get("token").value_or("?"), "one");

  EXPECT_TRUE(Put("token", "two", true));
  EXPECT_EQ(Get("token").value_or("?"), "two");
}

TEST_F(Keychain, AccessGroupsKeepItemsApart) {
  ASSERT_TRUE(Put("device", "grouped", true, "G"));
  ASSERT_TRUE(Put("device", "plain", true, nullptr));
  EXPECT_EQ(Get("device", "G").value_or("?"), "grouped");
  EXPECT_EQ(Get("device").value_or("?"), "plain");
  // The group is part of an item's key: deleting "device" in group "G" leaves the item of the same
  // name without a group.
  EXPECT_TRUE(KeychainWrapper::DeleteItem("device", "vlm", "G"));
  EXPECT_FALSE(Get("device", "G").has_value());
  EXPECT_EQ(Get("device").value_or("?"), "plain");
}

TEST_F(Keychain, DeleteReportsStatus) {
  int error = 0;
  EXPECT_FALSE(KeychainWrapper::DeleteItem("absent", "vlm", nullptr, &error));
  EXPECT_EQ(error, KeychainWrapper::kStatusItemNotFound);
  ASSERT_TRUE(Put("present", "x"));
  EXPECT_TRUE(KeychainWrapper::DeleteItem("present", "vlm", nullptr, &error));
  EXPECT_EQ(error, 0);
  EXPECT_FALSE(Get("present").has_value());
}

TEST_F(Keychain, MissingArgumentsAreRefused) {
  // error goes back to 0 before each call, so a code left by the one before cannot pass. Account,
  // service and text are required; a null group is not an error.
  int error = 0;
  EXPECT_FALSE(KeychainWrapper::GetPassword(nullptr, "vlm", nullptr, &error).has_value());
  EXPECT_EQ(error, KeychainWrapper::kErrorMissingArgument);
  error = 0;
  EXPECT_FALSE(KeychainWrapper::GetPassword("a", nullptr, nullptr, &error).has_value());
  EXPECT_EQ(error, KeychainWrapper::kErrorMissingArgument);
  error = 0;
  EXPECT_FALSE(KeychainWrapper::StoreUsername("a", nullptr, "vlm", nullptr, true, &error));
  EXPECT_EQ(error, KeychainWrapper::kErrorMissingArgument);
  error = 0;
  EXPECT_FALSE(KeychainWrapper::DeleteItem("a", nullptr, nullptr, &error));
  EXPECT_EQ(error, KeychainWrapper::kErrorMissingArgument);
}

TEST_F(Keychain, UnreadableItemIsReportedThenRewrittenByTheNextStore) {
  // The document has the store's shape and only this item's data is a number, so the error
  // concerns the item. A nested object as data counts as damage to the whole file instead, as a
  // later test shows.
  WriteRaw(R"([{"account":"token","service":"vlm","data":17}])");
  int error = 0;
  EXPECT_FALSE(Get("token", nullptr, &error).has_value());
  EXPECT_EQ(error, KeychainWrapper::kErrorUnreadableItem);
  EXPECT_TRUE(Put("token", "fresh", false));  // even without replacing: the broken item is gone first
  EXPECT_EQ(Get("token").value_or("?"), "fresh");
}

TEST_F(Keychain, FileAndFolderArePrivate) {
  ASSERT_TRUE(Put("token", "secret"));
  struct stat info {};
  ASSERT_EQ(stat(_folder.c_str(), &info), 0);
  // st_mode also holds the file type, so the mask leaves only the permission bits: the owner alone
  // may enter the folder, and read or write the file below.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(KeychainWrapper::FileStorePath().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_NE(stat((KeychainWrapper::FileStorePath() + ".tmp").c_str(), &info), 0);  // renamed over, none left
}

TEST_F(Keychain, DamagedFileIsMovedAsideNotOverwritten) {
  WriteRaw("{not json");
  EXPECT_FALSE(Get("token").has_value());
  std::ifstream aside(_folder + "/keychain.json.corrupt");
  // The extra parentheses around the first argument keep this from being read as a function
  // declaration.
  std::string kept((std::istreambuf_iterator<char>(aside)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, "{not json");
  EXPECT_TRUE(Put("token", "new"));
  EXPECT_EQ(Get("token").value_or("?"), "new");
}

// Whatever is not the store's own shape, or not a file of ours, is moved aside like any damage; the
// next store then works (a deep document used to load, and the next save overflowed the stack).
TEST_F(Keychain, DocumentsNotOfTheStoreShapeAreMovedAside) {
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  // The last text is a valid empty list behind 2 << 20 = 2,097,152 spaces, so its size is the only
  // reason to turn it down.
  const std::string cases[] = {
      deep,
      R"([[{"account":"token","service":"vlm","data":"x"}]])",
      R"([{"account":"token","service":"vlm","data":{"nested":"x"}}])",
      R"({"account":"token"})",
      R"(["token"])",
      std::string(2u << 20, ' ') + "[]",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text.substr(0, 60));
    // Removes the copy of the round before, so that the stat below proves this round's file was
    // moved.
    std::remove((_folder + "/keychain.json.corrupt").c_str());
    WriteRaw(text);
    // There is no Reset between the rounds, so Get has to notice that the file changed after the
    // last Put and not answer from what it had loaded.
    EXPECT_FALSE(Get("token").has_value());
    struct stat info {};
    EXPECT_EQ(stat((_folder + "/keychain.json.corrupt").c_str(), &info), 0);
    EXPECT_TRUE(Put("token", "new"));
    EXPECT_EQ(Get("token").value_or("?"), "new");
  }
  // Not a regular file: moved aside too, without waiting on it.
  std::remove(KeychainWrapper::FileStorePath().c_str());
  // Opening a FIFO for reading normally blocks until a writer comes, and none comes here, so a
  // plain open would hang.
  ASSERT_EQ(mkfifo(KeychainWrapper::FileStorePath().c_str(), 0600), 0);
  EXPECT_FALSE(Get("token").has_value());
  EXPECT_TRUE(Put("token", "again"));
  EXPECT_EQ(Get("token").value_or("?"), "again");
}

TEST_F(Keychain, TextsSurviveAReload) {
  const std::string text = "line\nwith \"quotes\" and \xC3\xA9";
  ASSERT_TRUE(Put("odd", text.c_str()));
  // Drops what is in memory, so the text has to come back from the file, through the JSON escapes
  // for the line break and the quotes.
  KeychainWrapper::Reset();
  EXPECT_EQ(Get("odd").value_or("?"), text);
}

}  // namespace
