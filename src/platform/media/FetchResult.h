#pragma once

#include <cassert>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/Asset.h"

namespace platform::media {

namespace detail {
struct LibraryState;
}

// How a fetch filters and orders: by media type, and by creation date
// (otherwise the library's order, or a collection's own).
struct FetchOptions {
  std::optional<MediaType> mediaType;
  enum class Sort { none, creationDateAscending, creationDateDescending };
  Sort sort = Sort::none;
};

// The objects a fetch found, frozen at the time of the fetch: a later change
// of the library does not alter it; a change's details give the updated
// result. Any thread.
template <class T>
class FetchResult {
 public:
  using Item = std::shared_ptr<const T>;
  using Query = std::function<std::vector<Item>(const detail::LibraryState&)>;

  FetchResult(std::vector<Item> items, Query query) : items_(std::move(items)), query_(std::move(query)) {}

  size_t count() const { return items_.size(); }
  // The index must be below count().
  const Item& objectAtIndex(size_t index) const {
    assert(index < items_.size());
    return items_[index];
  }
  Item firstObject() const { return items_.empty() ? nullptr : items_.front(); }
  Item lastObject() const { return items_.empty() ? nullptr : items_.back(); }
  const std::vector<Item>& objects() const { return items_; }
  // By identifier; none when absent.
  std::optional<size_t> indexOfObject(const std::string& localIdentifier) const {
    for (size_t i = 0; i < items_.size(); ++i) {
      if (items_[i]->localIdentifier == localIdentifier) return i;
    }
    return std::nullopt;
  }
  // The same fetch run again over a state of the library.
  std::vector<Item> refetch(const detail::LibraryState& state) const { return query_(state); }
  const Query& query() const { return query_; }

 private:
  std::vector<Item> items_;
  Query query_;
};

using AssetFetchResult = FetchResult<Asset>;
using CollectionFetchResult = FetchResult<Collection>;
using AssetFetchResultPtr = std::shared_ptr<const AssetFetchResult>;
using CollectionFetchResultPtr = std::shared_ptr<const CollectionFetchResult>;

}  // namespace platform::media
