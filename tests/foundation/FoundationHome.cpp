#include "FoundationHome.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/Localization.h"
#include "foundation/KVAPPLanguage.h"
#include "foundation/KVAppCommonInfo.h"
#include "foundation/KVBaseModel.h"
#include "foundation/KVLogger.h"
#include "foundation/KVProductInfo.h"
#include "foundation/KVRealTimeLogger.h"
#include "foundation/KVUserInfo.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/Preferences.h"
#include "platform/web/WebImageCache.h"
#include "platform/web/WebImageDownloader.h"

namespace tarlin::test {

namespace {
void resetFoundation() {
  KVRealTimeLogger::resetForTesting();
  KVLogger::resetForTesting();
  KVUserInfo::resetForTesting();
  KVUserInfo::setUnitSettingsReader(nullptr);
  KVAppCommonInfo::resetForTesting();
  KVProductInfo::resetForTesting();
  KVBaseModel::resetForTesting();
  KVAPPLanguageCommon::resetForTesting();
  base::setLocalizationLanguage("en");
  platform::web::WebImageCache::shared().clearMemory();
  platform::web::WebImageDownloader::shared().resetLoaders();
}
}  // namespace

void FoundationHome::SetUp() {
  TempHome::SetUp();
  resetFoundation();
}

void FoundationHome::TearDown() {
  platform::runUntilIdle();
  resetFoundation();
  TempHome::TearDown();
}

void FoundationHome::signIn(const std::string& userId) {
  platform::Preferences::standard().setObjectForKey(userId, "TARLIN_USERINFO_SAVE_STR");
  std::filesystem::create_directories(documents() + "/" + userId + "/UserConfig");
  KVUserInfo::defaultUserInfo()->updateUserId(userId);
}

void FoundationHome::signOut() {
  KVUserInfo::defaultUserInfo()->clear();
  platform::Preferences::standard().setObjectForKey("", "TARLIN_USERINFO_SAVE_STR");
}

std::string FoundationHome::documents() const { return platform::Files::documentsDirectory(); }

std::string FoundationHome::readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void FoundationHome::writeFile(const std::string& path, const std::string& contents) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << contents;
}

}  // namespace tarlin::test
