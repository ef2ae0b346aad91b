/*
 * Turns an address into a decoded image, joining requests for the same address into one load.
 * downloadImage answers from memory, or files the completion in inFlight and, for the first
 * request only, posts start to the core's queue. start tries the disk store, then the loader for
 * the scheme, whose bytes come back to the queue for decode. finish ends each of these paths: it
 * takes the entry out of inFlight and posts the completions to the main queue. Queued steps and
 * loader callbacks hold the core weakly and do nothing once it is gone.
 */
#include "platform/web/WebImageDownloader.h"

#include <cctype>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "base/SharedInstance.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/web/WebImageCache.h"

namespace platform::web {

namespace {

constexpr const char* kQueueLabel = "web.image.downloader";

std::string lowercase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::map<std::string, std::shared_ptr<ImageLoader>> builtInLoaders() {
  return {{"file", std::make_shared<FileImageLoader>()}};
}

}  // namespace

// The state and steps of loading, kept apart from the downloader so that late callbacks can hold
// it by weak_ptr and find out whether it still exists.
struct WebImageDownloader::Core {
  struct Pending {
    // May be empty, when the callers passed no completion; the entry still marks the address as
    // loading.
    std::vector<Completion> completions;
    // Set by the request that starts the load and held until finish has posted the completions.
    std::unique_ptr<ExternalWork> work;
  };

  explicit Core(WebImageCache& c) : cache(c), queue(DispatchQueue::create(kQueueLabel)) {}

  void start(const std::weak_ptr<Core>& self, const std::string& url);
  void decode(const std::string& url, const base::Result<std::string>& bytes);
  void finish(const std::string& url, std::shared_ptr<const graphics::Image> image,
              const std::optional<base::Error>& error);

  WebImageCache& cache;
  const std::shared_ptr<DispatchQueue> queue;
  std::mutex mutex;  // guards loaders, headers and inFlight
  ImageLoader::Headers headers;
  std::map<std::string, std::shared_ptr<ImageLoader>> loaders = builtInLoaders();
  std::map<std::string, Pending> inFlight;  // by address
};

// Runs on the core's queue. self points to this core and is what the loader's callback captures; a
// shared_ptr there would let a slow loader keep the core alive.
void WebImageDownloader::Core::start(const std::weak_ptr<Core>& self, const std::string& url) {
  size_t separator = url.find("://");
  std::string scheme = separator == std::string::npos ? "" : lowercase(url.substr(0, separator));
  // A file an earlier launch stored spares the network.
  const std::string key = WebImageCache::cacheKeyForURL(url);
  if (std::shared_ptr<const graphics::Image> stored = cache.imageFromDiskCacheForKey(key)) {
    finish(url, stored, std::nullopt);
    return;
  }
  std::shared_ptr<ImageLoader> loader;
  ImageLoader::Headers sent;
  {
    // Loader and headers are copied so that the loader is called without the mutex; one replaced
    // meanwhile lives on until the call returns.
    std::lock_guard lock(mutex);
    auto found = loaders.find(scheme);
    if (found != loaders.end()) loader = found->second;
    sent = headers;
  }
  if (!loader) {
    std::string what = scheme.empty() ? "an address without a scheme" : "no loader for the scheme \"" + scheme + "\"";
    finish(url, nullptr, base::Error{kErrorDomain, kErrorUnsupportedAddress, what});
    return;
  }
  loader->loadWithHeaders(url, sent, [self, url](base::Result<std::string> bytes) {
    std::shared_ptr<Core> core = self.lock();
    if (!core) return;
    // Decoding stays off the loader's thread (the HTTP delivery queue).
    core->queue->async([self, url, bytes = std::move(bytes)] {
      if (std::shared_ptr<Core> alive = self.lock()) alive->decode(url, bytes);
    });
  });
}

// Runs on the core's queue. An image that could not be written to the disk is still delivered,
// since the result of that write is not used.
void WebImageDownloader::Core::decode(const std::string& url, const base::Result<std::string>& bytes) {
  if (!bytes.ok()) {
    finish(url, nullptr, bytes.error());
    return;
  }
  base::Result<graphics::Image> image = graphics::Image::fromData(bytes.value());
  if (!image.ok()) {
    finish(url, nullptr, base::Error{kErrorDomain, kErrorUndecodable, image.error().message});
    return;
  }
  auto decoded = std::make_shared<const graphics::Image>(std::move(image).value());
  // Memory is filled before finish drops the inFlight entry, so that a request coming after it can
  // find the image instead of starting another load.
  cache.storeImage(decoded, WebImageCache::cacheKeyForURL(url));
  // The disk store keeps addresses from the network only: a file address is
  // on the disk already.
  if (lowercase(url.substr(0, 5)) != "file:") {
    (void)cache.storeImageDataToDisk(bytes.value(), WebImageCache::cacheKeyForURL(url));
  }
  finish(url, decoded, std::nullopt);
}

void WebImageDownloader::Core::finish(const std::string& url, std::shared_ptr<const graphics::Image> image,
                                      const std::optional<base::Error>& error) {
  Pending pending;
  {
    std::lock_guard lock(mutex);
    auto found = inFlight.find(url);
    // No entry means nobody is waiting, as when a loader calls back twice for one load.
    if (found == inFlight.end()) return;
    // The entry is moved out and erased under one lock: a request that came before is answered
    // here, one that comes after makes a new entry.
    pending = std::move(found->second);
    inFlight.erase(found);
  }
  if (error) {
    Console::write("WebImageDownloader: cannot load " + addressForLog(url) + ": " + error->message + " (" +
                   error->domain + " " + std::to_string(error->code) + ")");
  }
  for (Completion& completion : pending.completions) {
    mainQueue().async([completion = std::move(completion), image, error] { completion(image, error); });
  }
  // pending.work ends here, once the completions are posted.
}

WebImageDownloader::WebImageDownloader(WebImageCache& cache) : core_(std::make_shared<Core>(cache)) {}

WebImageDownloader::~WebImageDownloader() = default;

WebImageDownloader& WebImageDownloader::shared() {
  static auto* downloader = [] {
    auto* made = new WebImageDownloader(WebImageCache::shared());  // loads may finish during exit
    base::registerResetHook([made] { made->resetLoaders(); });
    return made;
  }();
  return *downloader;
}

// A null loader takes the scheme out, and loads that need it then end with
// kErrorUnsupportedAddress. A load that has already picked its loader is not affected.
void WebImageDownloader::setLoader(const std::string& scheme, std::shared_ptr<ImageLoader> loader) {
  std::lock_guard lock(core_->mutex);
  if (loader) {
    core_->loaders[lowercase(scheme)] = std::move(loader);
  } else {
    core_->loaders.erase(lowercase(scheme));
  }
}

void WebImageDownloader::resetLoaders() {
  std::lock_guard lock(core_->mutex);
  core_->loaders = builtInLoaders();
}

void WebImageDownloader::downloadImage(const std::string& url, Completion completion) {
  // A memory hit is also answered through the main queue, so the completion runs there whether or
  // not the image was at hand.
  if (std::shared_ptr<const graphics::Image> cached = core_->cache.imageForKey(url)) {
    if (completion) {
      mainQueue().async([completion = std::move(completion), cached] { completion(cached, std::nullopt); });
    }
    return;
  }
  // Made outside the lock (it takes the world's); unused when the address is
  // already in flight.
  auto work = std::make_unique<ExternalWork>();
  {
    std::lock_guard lock(core_->mutex);
    // Looking up and inserting under one lock lets just one caller see added as true. Three
    // requests during one load give one entry with three completions and a single start.
    auto [entry, added] = core_->inFlight.try_emplace(url);
    if (completion) entry->second.completions.push_back(std::move(completion));
    if (!added) return;
    entry->second.work = std::move(work);
  }
  std::weak_ptr<Core> self = core_;
  core_->queue->async([self, url] {
    if (std::shared_ptr<Core> core = self.lock()) core->start(self, url);
  });
}

void WebImageDownloader::setValueForHTTPHeaderField(const std::string& value, const std::string& field) {
  std::lock_guard lock(core_->mutex);
  auto& headers = core_->headers;
  // Field names match without regard to case: setting "accept" after "Accept" leaves one entry,
  // spelled the new way. An empty value only removes the field.
  std::erase_if(headers, [&](const auto& h) { return lowercase(h.first) == lowercase(field); });
  if (!value.empty()) headers.emplace_back(field, value);
}

std::string WebImageDownloader::valueForHTTPHeaderField(const std::string& field) const {
  std::lock_guard lock(core_->mutex);
  for (const auto& [name, value] : core_->headers) {
    if (lowercase(name) == lowercase(field)) return value;
  }
  // Empty means the field is not set, since empty values are not stored.
  return {};
}

ImageLoader::Headers WebImageDownloader::httpHeaders() const {
  std::lock_guard lock(core_->mutex);
  return core_->headers;
}

}  // namespace platform::web
