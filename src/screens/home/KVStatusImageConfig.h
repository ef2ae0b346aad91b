#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/Json.h"
#include "screens/home/KVStatusImageConfigItem.h"

namespace platform {
class Preferences;
}
namespace platform::graphics {
class Image;
}

// The home screen's background pictures: the list the server chooses
// ("v1/homepage_items.json", asked once per run, when the store is made),
// kept in the preference suite "KVStatusImageConfig" as one archive per entry,
// and the pictures downloaded only over Wi-Fi into the shared web image
// cache. The picture shown is the last entry of the list that is valid now
// and already on disk, so a picture fetched in this run shows from the next
// ask (in practice the next run). Only "http" and "https" addresses are
// downloaded; an address is only a cache key, never a path. Main thread.
class KVStatusImageConfig : public std::enable_shared_from_this<KVStatusImageConfig> {
 public:
  static constexpr const char* kSuiteName = "KVStatusImageConfig";
  static constexpr const char* kArrayKey = "KVStatusImageConfig";
  static constexpr const char* kPath = "v1/homepage_items.json";

  // The picture of the shared store; what the home screen asks once its view
  // has loaded. Null when none is valid and on disk.
  static std::shared_ptr<const platform::graphics::Image> statusBGImage();
  // Made on first use: it loads the stored list, starts the reachability
  // monitor and asks the server (requestServer). Forgotten between tests.
  static std::shared_ptr<KVStatusImageConfig> shareInstance();

  // Use shareInstance(); made without asking anything.
  KVStatusImageConfig();

  // GET with "w" and "h", the screen in pixels, and the app token. An array
  // in the reply replaces the list (entries that are not well formed are
  // left out) and is stored; the valid entries not on disk download while on
  // Wi-Fi. A failure or data that is no array changes nothing.
  void requestServer();
  // The picture to show now (see the class comment); asks for the valid
  // entries not on disk while on Wi-Fi.
  std::shared_ptr<const platform::graphics::Image> statusBGImageOfStore();
  // Loads an "http" or "https" address into the shared cache, memory and
  // disk; anything else is refused with a console line.
  void downloadImgWithURL(const std::string& url);

  const std::vector<KVStatusImageConfigItem>& itemArray() const { return itemArray_; }

  // The list under `key` of the suite, written at once; false when it could
  // not be written.
  bool saveObjectArrayForArrayKey(const std::vector<KVStatusImageConfigItem>& items, const std::string& key);
  // Missing or unreadable: empty. Archives that do not decode are skipped.
  std::vector<KVStatusImageConfigItem> readObjectArrayForKey(const std::string& key) const;

  // The stored form and back.
  static base::json archiveItems(const std::vector<KVStatusImageConfigItem>& items);
  static std::vector<KVStatusImageConfigItem> unarchiveItems(const base::json& stored);
  // The reply's data as entries, in order; nothing for data that is no array.
  static std::vector<KVStatusImageConfigItem> itemsFromReplyData(const base::json& data);
  // The request's parameters: the screen's size in pixels as whole numbers.
  static base::json screenParameters();

 private:
  void initialize();
  void applyReplyData(const base::json& data);
  static bool onWiFi();

  std::vector<KVStatusImageConfigItem> itemArray_;
  platform::Preferences* userdefault_ = nullptr;
};
