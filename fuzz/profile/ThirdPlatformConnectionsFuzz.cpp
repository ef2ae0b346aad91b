// Feeds arbitrary bytes as the outside-connections store file and as a
// binding service's bind-state reply. The file must load (a damaged one
// giving the defaults) and give the same record back after a save; a reply
// must leave the record connected exactly when it keeps a nickname, with a
// head-image address that is empty or a web address.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/JsonParse.h"
#include "platform/Console.h"
#include "platform/Files.h"
#include "platform/Preferences.h"
#include "screens/profile/KVThirdAppViewController.h"
#include "screens/profile/KVThirdPlatformConnectionsInfo.h"
#include "support/FastFiles.h"
#include "support/FuzzCheck.h"

namespace {

using Record = KVThirdPlatformConnectionsInfo;

void setUp() {
  static const bool done = [] {
    fuzzing::fastRoot("third-platform-connections-fuzz");
    platform::Preferences::standard().setObjectForKey("fuzz-user", "TARLIN_USERINFO_SAVE_STR");
    return true;
  }();
  (void)done;
}

bool sameRecord(const Record& a, const Record& b) {
  return a.isWeChatConnection() == b.isWeChatConnection() && a.wechatNickName() == b.wechatNickName() &&
         a.wechatHeadImgURL() == b.wechatHeadImgURL() && a.qqNickName() == b.qqNickName() &&
         a.qqAccessToken() == b.qqAccessToken() && a.qqOpenId() == b.qqOpenId() && a.qqAppid() == b.qqAppid() &&
         a.qqExpirationDate() == b.qqExpirationDate();
}

bool isWebAddressOrEmpty(const std::string& address) {
  if (address.empty()) return true;
  std::string head = address.substr(0, 8);
  for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return head.rfind("http://", 0) == 0 || head.rfind("https://", 0) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  setUp();
  platform::ConsoleCapture quiet = platform::Console::capture();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fuzzing::putFile(KVBaseConfigStore::getFilePath(Record::storeFileName()), bytes);

  Record::reLoad();
  auto loaded = Record::sharedInstance();
  (void)loaded->isQQConnection();
  check(loaded->saveToFile());
  Record::reLoad();
  check(sameRecord(*loaded, *Record::sharedInstance()));

  const base::json reply = base::parseJson(bytes);
  const bool connected = Record::sharedInstance()->isWeChatConnection();
  const KVWeChatBindReply read = KVWeChatBindReply::read(reply, connected);
  check(!read.newlyBound || !connected);
  if (read.apply) {
    check(isWebAddressOrEmpty(read.apply->headImgUrl));
    Record::sharedInstance()->setWechatHeadImgURL(read.apply->headImgUrl);
    Record::updateNickNamePlatform(read.apply->nickName, KVThirdPlatformTypeWeChat);
    auto applied = Record::sharedInstance();
    check(applied->isWeChatConnection() == !read.apply->nickName.empty());
    check(applied->wechatNickName() == read.apply->nickName);
  }
  return 0;
}
