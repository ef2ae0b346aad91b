#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/Error.h"
#include "base/Json.h"

namespace platform::graphics {
class Image;
}

namespace social {

// An error of the partner account's clients as they hand it on: a domain, a
// code and user information (a JSON object: a service's reply, a localized
// description under kLocalizedDescriptionKey), and the captcha picture a
// captcha error may carry ("captImage", which JSON cannot hold). A value.
class PartnerError {
 public:
  static constexpr const char* kLocalizedDescriptionKey = "NSLocalizedDescription";

  PartnerError(std::string domain, long code, const base::json& userInfo = base::json::object());
  // A transport or local error; its message becomes the localized description.
  static PartnerError fromError(const base::Error& error);

  const std::string& domain() const { return domain_; }
  long code() const { return code_; }
  // Always an object (empty when there is none).
  const base::json& userInfo() const { return userInfo_; }
  // The text under kLocalizedDescriptionKey, else the platform's sentence
  // naming the domain and the code.
  std::string localizedDescription() const;

  const std::shared_ptr<const platform::graphics::Image>& captImage() const { return captImage_; }
  void setCaptImage(std::shared_ptr<const platform::graphics::Image> image) { captImage_ = std::move(image); }

 private:
  std::string domain_;
  long code_ = 0;
  base::json userInfo_;
  std::shared_ptr<const platform::graphics::Image> captImage_;
};

// A partner reply's "code" as a whole number: a JSON integer or a number with
// no fraction, within ±9e15. None for anything else (a text, true, null, a
// list, an object, a fraction, 1e300): no such reply says it succeeded.
std::optional<long> replyCodeOf(const base::json& code);

}  // namespace social
