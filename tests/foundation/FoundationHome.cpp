/*
 * Gives the foundation tests a temp home, a way to put a user in place or take one away without a
 * real sign-in, and plain file access that bypasses the code under test.
 */
#include "FoundationHome.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/SharedInstance.h"
#include "foundation/KVUserInfo.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/Preferences.h"

namespace tarlin::test {

void FoundationHome::SetUp() { TempHome::SetUp(); }

// Shared state goes before the home does: the logger may still write there.
void FoundationHome::TearDown() {
  // Work still queued runs while the shared objects exist, and not after they have been reset.
  platform::runUntilIdle();
  base::resetSharedInstances();
  TempHome::TearDown();
}

void FoundationHome::signIn(const std::string& userId) {
  platform::Preferences::standard().setObjectForKey(userId, "TARLIN_USERINFO_SAVE_STR");
  std::filesystem::create_directories(documents() + "/" + userId + "/UserConfig");
  KVUserInfo::defaultUserInfo()->updateUserId(userId);
}

void FoundationHome::signOut() {
  KVUserInfo::defaultUserInfo()->clear();
  // The key stays present with empty text; it is not removed.
  platform::Preferences::standard().setObjectForKey("", "TARLIN_USERINFO_SAVE_STR");
}

std::string FoundationHome::documents() const { return platform::Files::documentsDirectory(); }

std::string FoundationHome::readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  // A missing file and an empty one both give an empty string, so existence needs a check of its
  // own.
  out << in.rdbuf();
  return out.str();
}

void FoundationHome::writeFile(const std::string& path, const std::string& contents) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << contents;
}

}  // namespace tarlin::test
