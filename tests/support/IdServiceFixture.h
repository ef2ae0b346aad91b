#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "cloud/account/KVIDErrorItem.h"
#include "cloud/account/KVIDHandler.h"
#include "cloud/account/KVIDNetWorkClient.h"
#include "devcloud/DevCloud.h"
#include "platform/Console.h"

namespace tarlin::test {

// A fresh home, a fresh ID client and token handler, and the loopback cloud
// answering every ID service host. The cloud's tokens expire on the test's
// virtual wall clock. Diagnostics are on, so every test also runs the dumps.
class IdServiceTest : public TempHome {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Every ID service host pointed at `url`.
  static cloud::IdServiceHosts hostsAt(const std::string& url);
  // The cloud's address under the name "localhost": the same server, told
  // apart by the Host header.
  std::string localhostUrl() const;
  static std::string hostOf(const devcloud::Request& request);

  // Signs a provider user in at the cloud without the wire and installs the
  // tokens in the handler, saved, as a finished sign-in leaves them.
  devcloud::IdLogin signInDirectly(const std::string& thirdId = "user-1");

  // The requests that reached `path` so far.
  std::vector<devcloud::Request> requestsTo(const std::string& path) const;

  std::shared_ptr<KVIDHandler> handler() const { return KVIDHandler::sharedInstance(); }
  std::shared_ptr<KVIDNetWorkClient> client() const { return KVIDNetWorkClient::shareClient(); }

  devcloud::DevCloud cloud;
  // The diagnostics of the test, kept off standard error.
  std::optional<platform::ConsoleCapture> console;
};

// Records the events of a sign-in handler.
struct LoginEvents {
  std::vector<uint64_t> events;
  std::vector<bool> onMainThread;
  KVIDLoginItemPtr item;
  KVIDErrorItemPtr error;

  KVIDHandler::LoginEventHandler handler();
};

}  // namespace tarlin::test
