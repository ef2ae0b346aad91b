#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/KVBaseModel.h"

// A picture reference whose image is fetched into the shared image cache as
// soon as its address is set.
class KVPicture : public KVBaseModel {
 public:
  static std::string getTableName();
  static const std::vector<platform::ModelColumn>& columns();
  const std::vector<platform::ModelColumn>& modelColumns() const override;

  // The web image cache's loader; the view layer registers it at start-up.
  // Until then addresses are only stored.
  static void setImagePrefetcher(std::function<void(const std::string& url)> prefetcher);

  // Stores the address and asks the prefetcher to load it.
  void setUrl(const std::string& url);
  const std::optional<std::string>& url() const { return url_; }
  const std::optional<uint64_t>& w() const { return w_; }
  void setW(std::optional<uint64_t> v) { w_ = v; }
  const std::optional<uint64_t>& h() const { return h_; }
  void setH(std::optional<uint64_t> v) { h_ = v; }

 private:
  std::optional<uint64_t> w_;
  std::optional<uint64_t> h_;
  std::optional<std::string> url_;
};
