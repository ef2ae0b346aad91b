#pragma once

#include <string>
#include <vector>

#include "platform/media/Asset.h"

namespace platform::media::detail {

// The library at one instant, immutable once published: fetch results
// re-run their query over it and a change's details compare against it.
struct LibraryState {
  std::vector<AssetPtr> assets;  // the library's order
  std::vector<CollectionPtr> collections;

  AssetPtr asset(const std::string& id) const {
    for (const AssetPtr& a : assets) {
      if (a->localIdentifier == id) return a;
    }
    return nullptr;
  }
  CollectionPtr collection(const std::string& id) const {
    for (const CollectionPtr& c : collections) {
      if (c->localIdentifier == id) return c;
    }
    return nullptr;
  }
};

}  // namespace platform::media::detail
