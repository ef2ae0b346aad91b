/*
 * Builds partner errors whose user information is an object whatever was passed in, and reads a
 * reply's code strictly, giving a number only when the conversion to long loses nothing.
 */
#include "social/PartnerError.h"

#include <cmath>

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

std::optional<long> replyCodeOf(const base::json& code) {
  constexpr double kLargest = 9e15;
  // Unsigned comes first because the JSON library counts unsigned values as integers too; read as
  // signed, 18446744073709551615 would turn into -1.
  if (code.is_number_unsigned()) {
    const auto value = code.get<uint64_t>();
    if (value > static_cast<uint64_t>(kLargest)) return std::nullopt;
    return static_cast<long>(value);
  }
  if (code.is_number_integer()) {
    const auto value = code.get<int64_t>();
    if (value > static_cast<int64_t>(kLargest) || value < -static_cast<int64_t>(kLargest)) return std::nullopt;
    return static_cast<long>(value);
  }
  if (code.is_number_float()) {
    const double number = code.get<double>();
    // 3.0 passes and gives 3, 3.5 fails the floor test and 1e300 the range test. The tests must
    // precede the cast, since converting an out-of-range double is undefined.
    if (std::isfinite(number) && std::floor(number) == number && std::fabs(number) < kLargest) {
      return static_cast<long>(number);
    }
  }
  return std::nullopt;
}

}  // namespace social
