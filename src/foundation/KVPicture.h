#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/KVBaseModel.h"

// A picture reference whose image is fetched into the shared web image cache
// (platform::web::WebImageCache::shared()) as soon as its address is set.
class KVPicture : public KVBaseModel {
 public:
  static std::string getTableName();
  static const std::vector<foundation::ModelColumn>& columns();
  const std::vector<foundation::ModelColumn>& modelColumns() const override;

  // Stores the address and asks the shared downloader to load it into the
  // cache; returns at once (a failed load is logged by the downloader).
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
