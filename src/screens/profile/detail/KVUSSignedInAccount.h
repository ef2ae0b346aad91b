#pragma once

#include <optional>
#include <string>

namespace screens::profile::detail {

// The address of the e-mail account that signed in, kept apart from the
// remembered address that prefills the log-in field (which follows every
// attempt). Password change and confirmation resend act on it, so a later
// failed log-in for another address does not redirect them. It counts only
// while the stored login source is "email", which signing out removes.
struct KVUSSignedInAccount {
  static constexpr const char* kKey = "KVUSSignedInEmailAccount";
  static void remember(const std::string& address);
  static std::optional<std::string> current();
};

}  // namespace screens::profile::detail
