#include "social/PartnerError.h"

#include <nlohmann/json.hpp>

#include "base/Format.h"

namespace social {

PartnerError::PartnerError(std::string domain, long code, const base::json& userInfo)
    : domain_(std::move(domain)), code_(code), userInfo_(userInfo.is_object() ? userInfo : base::json::object()) {}

PartnerError PartnerError::fromError(const base::Error& error) {
  base::json userInfo = base::json::object();
  if (!error.message.empty()) userInfo[kLocalizedDescriptionKey] = error.message;
  return PartnerError(error.domain, error.code, userInfo);
}

std::string PartnerError::localizedDescription() const {
  if (auto it = userInfo_.find(kLocalizedDescriptionKey); it != userInfo_.end() && it->is_string()) {
    return it->get<std::string>();
  }
  return base::stringWithFormat("The operation couldn\u2019t be completed. (%@ error %ld.)", domain_, code_);
}

}  // namespace social
