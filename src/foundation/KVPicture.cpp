#include "foundation/KVPicture.h"

#include <mutex>

#include "foundation/ModelColumns.h"

namespace {

struct Prefetch {
  std::mutex mutex;  // guards fetch
  std::function<void(const std::string&)> fetch;
};

Prefetch& prefetch() {
  static auto* p = new Prefetch;
  return *p;
}

}  // namespace

std::string KVPicture::getTableName() { return "KVPicture"; }

const std::vector<platform::ModelColumn>& KVPicture::columns() {
  static const std::vector<platform::ModelColumn> kColumns = {
      platform::column("w", &KVPicture::w_),
      platform::column("h", &KVPicture::h_),
      platform::column("url", &KVPicture::url_),
  };
  return kColumns;
}

const std::vector<platform::ModelColumn>& KVPicture::modelColumns() const { return columns(); }

void KVPicture::setImagePrefetcher(std::function<void(const std::string&)> prefetcher) {
  std::lock_guard lock(prefetch().mutex);
  prefetch().fetch = std::move(prefetcher);
}

void KVPicture::setUrl(const std::string& url) {
  url_ = url;
  std::function<void(const std::string&)> fetch;
  {
    std::lock_guard lock(prefetch().mutex);
    fetch = prefetch().fetch;
  }
  if (fetch) fetch(url);
}
