#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "cloud/email/WSBaseRequest.h"
#include "cloud/email/WSError.h"
#include "devcloud/DevCloud.h"

namespace tarlin::test {

// What a request's completion block received.
struct EmailOutcome {
  int calls = 0;
  std::optional<cloud::WSError> error;
  bool onMainThread = false;
};

// A fresh home, a fresh e-mail request engine and its settings, and the
// loopback cloud answering for the e-mail account service (its host and the
// redirect address point at the cloud). The cloud's tokens expire on the
// test's virtual wall clock.
class EmailServiceTest : public TempHome {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The sign-in success page the requests send as their redirect address.
  std::string redirectAddress() const;

  // Loads `request` with a completion block and pumps the main queue until it
  // is idle.
  std::shared_ptr<EmailOutcome> loadAndWait(const std::shared_ptr<WSBaseRequest>& request);

  // The requests that reached `path` so far.
  std::vector<devcloud::Request> requestsTo(const std::string& path) const;

  devcloud::DevCloud cloud;
};

}  // namespace tarlin::test
