/*
 * Keeps the list of background pictures and picks the one to show. Making the shared instance
 * reads the stored list and then asks the server, so the earlier list serves until a usable reply
 * comes. applyReplyData turns the reply into entries, asks for missing pictures, replaces
 * itemArray_ and stores it. statusBGImageOfStore checks that same list against the clock and the
 * disk cache. The order of entries is kept from reply to archive and back, because it decides
 * which picture wins.
 */
#include "screens/home/KVStatusImageConfig.h"

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "base/SharedInstance.h"
#include "cloud/network/KVBaseNetworkTask.h"
#include "cloud/network/KVNetworkCommon.h"
#include "foundation/StoreCoder.h"
#include "platform/Console.h"
#include "platform/Preferences.h"
#include "platform/Reachability.h"
#include "platform/ui/Screen.h"
#include "platform/web/WebImageCache.h"
#include "platform/web/WebImageDownloader.h"

namespace {

using platform::web::WebImageCache;

// The request is made in the second callback and not in the constructor, because requestServer
// uses weak_from_this, which yields an empty pointer until a shared_ptr owns the object. The
// holder is allocated with new and not deleted, so it has no destruction at exit.
base::SharedInstance<KVStatusImageConfig>& slot() {
  static auto* instance = new base::SharedInstance<KVStatusImageConfig>(
      [] { return std::make_shared<KVStatusImageConfig>(); },
      [](const std::shared_ptr<KVStatusImageConfig>& made) { made->requestServer(); });
  return *instance;
}

bool isWebAddress(const std::string& url) {
  const auto colon = url.find(':');
  if (colon == std::string::npos) return false;
  std::string scheme = url.substr(0, colon);
  // std::tolower is undefined for negative values other than EOF, hence the cast to unsigned char.
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme == "http" || scheme == "https";
}

}  // namespace

std::shared_ptr<const platform::graphics::Image> KVStatusImageConfig::statusBGImage() {
  return shareInstance()->statusBGImageOfStore();
}

std::shared_ptr<KVStatusImageConfig> KVStatusImageConfig::shareInstance() { return slot().get(); }

KVStatusImageConfig::KVStatusImageConfig() { initialize(); }

void KVStatusImageConfig::initialize() {
  base::Result<platform::Preferences*> suite = platform::Preferences::suite(kSuiteName);
  if (suite.ok()) {
    // If the suite cannot be opened, userdefault_ stays null: reading then gives an empty list and
    // saving returns false, but the list of this run still works from memory.
    userdefault_ = suite.value();
  } else {
    platform::Console::write("KVStatusImageConfig: no suite: " + suite.error().message);
  }
  // Must follow the opening of the suite, since reading without one returns an empty list.
  itemArray_ = readObjectArrayForKey(kArrayKey);
  platform::Reachability::sharedManager().startMonitoring();
}

base::json KVStatusImageConfig::screenParameters() {
  const auto& screen = platform::ui::Screen::main();
  const auto size = screen.bounds().size;
  // Points times scale, sent as text: a 375 by 667 screen at scale 2 gives "750" and "1334".
  return {{"w", base::stringWithFormat("%.0f", size.width * screen.scale())},
          {"h", base::stringWithFormat("%.0f", size.height * screen.scale())}};
}

void KVStatusImageConfig::requestServer() {
  // The callback holds a weak pointer, so a pending request does not keep the store alive, and a
  // reply after its end is dropped.
  std::weak_ptr<KVStatusImageConfig> weak = weak_from_this();
  KVBaseNetworkTask().GETParametersNeedAppTokenCompeletion(
      KVNetworkCommon::appServerHost() + kPath, screenParameters(), true,
      [weak](bool success, const std::optional<std::string>&, const base::json& data, int64_t) {
        auto self = weak.lock();
        // An empty array passes this check and clears the list, in memory and in the suite.
        if (!self || !success || !data.is_array()) return;
        self->applyReplyData(data);
      });
}

void KVStatusImageConfig::applyReplyData(const base::json& data) {
  std::vector<KVStatusImageConfigItem> items = itemsFromReplyData(data);
  auto& cache = WebImageCache::shared();
  for (const KVStatusImageConfigItem& item : items) {
    // Entries outside their time span stay in the list without being downloaded;
    // statusBGImageOfStore asks for them once they are valid.
    if (item.isValid() && !cache.diskImageExistsWithKey(WebImageCache::cacheKeyForURL(item.url)) && onWiFi()) {
      downloadImgWithURL(item.url);
    }
  }
  // The move empties items, so it has to come after the download loop.
  itemArray_ = std::move(items);
  (void)saveObjectArrayForArrayKey(itemArray_, kArrayKey);
}

std::shared_ptr<const platform::graphics::Image> KVStatusImageConfig::statusBGImageOfStore() {
  auto& cache = WebImageCache::shared();
  std::string candidate;
  // The loop does not stop at a match: later entries replace the candidate, and missing pictures
  // further on are still asked for. With A and B on disk and C missing, all valid, B is shown and
  // C is requested if on Wi-Fi.
  for (const KVStatusImageConfigItem& item : itemArray_) {
    if (!item.isValid()) continue;
    if (cache.diskImageExistsWithKey(WebImageCache::cacheKeyForURL(item.url))) {
      candidate = item.url;
    } else if (onWiFi()) {
      downloadImgWithURL(item.url);
    }
  }
  if (candidate.empty()) return nullptr;
  return cache.imageFromDiskCacheForKey(WebImageCache::cacheKeyForURL(candidate));
}

void KVStatusImageConfig::downloadImgWithURL(const std::string& url) {
  // The address comes from the server: only web addresses are fetched, so a
  // "file" address cannot copy a local file into the cache.
  if (!isWebAddress(url)) {
    platform::Console::write("KVStatusImageConfig: not a web address, not downloaded");
    return;
  }
  // The downloader files what it loads in the shared cache, memory and disk.
  platform::web::WebImageDownloader::shared().downloadImage(url);
}

bool KVStatusImageConfig::onWiFi() { return platform::Reachability::sharedManager().isReachableViaWiFi(); }

// --- the stored list

base::json KVStatusImageConfig::archiveItems(const std::vector<KVStatusImageConfigItem>& items) {
  // Created as an array so that an empty list is archived as [] and not as null.
  base::json archives = base::json::array();
  for (const KVStatusImageConfigItem& item : items) {
    foundation::StoreCoder coder;
    item.encodeWithCoder(coder);
    archives.push_back(coder.values());
  }
  return archives;
}

std::vector<KVStatusImageConfigItem> KVStatusImageConfig::unarchiveItems(const base::json& stored) {
  std::vector<KVStatusImageConfigItem> items;
  if (!stored.is_array()) return items;
  for (const base::json& archive : stored) {
    if (!archive.is_object()) continue;
    if (auto item = KVStatusImageConfigItem::initWithCoder(foundation::StoreCoder(archive))) {
      items.push_back(std::move(*item));
    }
  }
  return items;
}

std::vector<KVStatusImageConfigItem> KVStatusImageConfig::itemsFromReplyData(const base::json& data) {
  std::vector<KVStatusImageConfigItem> items;
  if (!data.is_array()) return items;
  for (const base::json& element : data) {
    if (auto item = KVStatusImageConfigItem::fromReplyElement(element)) items.push_back(std::move(*item));
  }
  return items;
}

// The list only repeats what the server holds: a failed write is said on the
// console and the next run asks again.
bool KVStatusImageConfig::saveObjectArrayForArrayKey(const std::vector<KVStatusImageConfigItem>& items,
                                                     const std::string& key) {
  if (!userdefault_) return false;
  // synchronize runs only if the value was set, and saved is true only when both succeed.
  const bool saved = userdefault_->setObjectForKey(archiveItems(items), key) && userdefault_->synchronize();
  if (!saved) platform::Console::write("KVStatusImageConfig: the list was not stored");
  return saved;
}

std::vector<KVStatusImageConfigItem> KVStatusImageConfig::readObjectArrayForKey(const std::string& key) const {
  if (!userdefault_) return {};
  std::optional<base::json> stored = userdefault_->objectForKey(key);
  return stored ? unarchiveItems(*stored) : std::vector<KVStatusImageConfigItem>{};
}
