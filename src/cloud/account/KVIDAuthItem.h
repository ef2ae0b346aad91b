#pragma once

#include <string>

// The credential handed to a sign-in. An empty text stands for none.
struct KVIDAuthItem {
  std::string thirdToken;   // the provider's authorisation code or access token
  std::string thirdId;      // the user's identifier at the provider (or a token identifier)
  std::string user_region;  // a region given with the credential (the e-mail account service's)
};
