#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BandDataHome.h"
#include "base/Json.h"
#include "devcloud/BandDataService.h"
#include "devcloud/DevCloud.h"
#include "platform/Console.h"
#include "platform/health/HealthStore.h"

namespace tarlin::test {

// What one completion of the application host's request layer received.
struct Reply {
  int calls = 0;
  bool success = false;
  std::optional<std::string> message;
  base::json data;
  int64_t code = 0;
};

// A band data home whose user is signed in at the loopback cloud, with the
// band endpoints installed, every application host pointed at the cloud and a
// fresh in-memory health store as the phone's. Console lines are captured.
class BandCloudHome : public BandDataHome {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A completion that records into `reply`.
  static std::function<void(bool, const std::optional<std::string>&, const base::json&, int64_t)> record(
      std::shared_ptr<Reply> reply);
  // The requests that reached the path ("/v1/data/band.json").
  std::vector<devcloud::Request> requestsTo(const std::string& path) const;
  // Signs the user out at the account layer (tokens gone).
  void signOutTokens();

  devcloud::DevCloud cloud;
  std::shared_ptr<devcloud::BandDataService> band;
  std::shared_ptr<platform::health::InMemoryHealthStore> health;
  std::string userId;
  std::optional<platform::ConsoleCapture> console;
};

}  // namespace tarlin::test
