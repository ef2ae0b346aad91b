/*
 * Checks that requests for one media file share a single download. A join adds a waiter and starts
 * a transfer if none is running for that file, and leave withdraws one waiter. Outcomes are
 * delivered while runUntilIdle works, so the tests look at the running state before that call and
 * at callbacks and files after it.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "TrainingCloud.h"
#include "devcloud/DevCloud.h"
#include "platform/Dispatch.h"
#include "training/TrainingMediaTransfers.h"
#include "training/TrainingValues.h"

namespace trainingtest {
namespace {

namespace fs = std::filesystem;
using training::TrainingMediaTransfers;

class TrainingMediaTransfersTest : public TrainingCloudTest {
 protected:
  std::string url(const std::string& file) const {
    return cloud.baseUrl() + devcloud::TrainingService::kMediaPrefix + file;
  }
  std::vector<devcloud::Request> fetches(const std::string& file) const {
    return requestsTo(std::string(devcloud::TrainingService::kMediaPrefix) + file);
  }
  static TrainingMediaTransfers& transfers() { return TrainingMediaTransfers::shared(); }
};

TEST_F(TrainingMediaTransfersTest, WaitersOfOneFileShareItsTransferAndAllHearTheOutcome) {
  const size_t size = service->media("a3.mp3")->size();
  std::vector<std::string> heard;
  for (const char* who : {"first", "second", "third"}) {
    transfers().join("a3.mp3", url("a3.mp3"), size, [&heard, who](const std::optional<base::Error>& error) {
      heard.push_back(std::string(who) + (error ? " failed" : " landed"));
    });
  }
  EXPECT_TRUE(transfers().isRunning("a3.mp3"));
  platform::runUntilIdle();
  // The waiters are told in the order in which they joined.
  EXPECT_EQ(heard, (std::vector<std::string>{"first landed", "second landed", "third landed"}));
  EXPECT_EQ(fetches("a3.mp3").size(), 1u);
  EXPECT_FALSE(transfers().isRunning("a3.mp3"));

  // Over: the next one asking starts a transfer of its own.
  service->truncateMedia("a3.mp3", 3);
  // The join still declares the full size, which the shortened media cannot meet. A success would
  // be stored as the "none" error, so an empty outcome can only mean that the callback did not
  // run.
  std::optional<base::Error> outcome;
  transfers().join("a3.mp3", url("a3.mp3"), size, [&outcome](const std::optional<base::Error>& error) {
    outcome = error.value_or(base::Error{"none", 0, ""});
  });
  platform::runUntilIdle();
  EXPECT_EQ(fetches("a3.mp3").size(), 2u);
  ASSERT_TRUE(outcome);
  EXPECT_NE(outcome->domain, "none");
  EXPECT_EQ(fs::file_size(training::mediaFilePath("a3.mp3")), size) << "the failure left the landed file";
}

TEST_F(TrainingMediaTransfersTest, ATransferEndsWithItsLastWaiter) {
  // The held reply keeps the transfer running while both waiters join and leave.
  auto gate = cloud.hold("GET", std::string(devcloud::TrainingService::kMediaPrefix) + "v3m.mp4");
  int heard = 0;
  auto count = [&heard](const std::optional<base::Error>&) { ++heard; };
  const auto first = transfers().join("v3m.mp4", url("v3m.mp4"), std::nullopt, count);
  const auto second = transfers().join("v3m.mp4", url("v3m.mp4"), std::nullopt, count);
  ASSERT_TRUE(gate->waitForArrivals(1));
  transfers().leave(first);
  EXPECT_TRUE(transfers().isRunning("v3m.mp4")) << "one still waits";
  transfers().leave(second);
  EXPECT_FALSE(transfers().isRunning("v3m.mp4"));
  transfers().leave(second);  // twice: nothing
  platform::runUntilIdle();   // the cancel ends the transfer before the reply may
                              // go
  gate->open();
  platform::runUntilIdle();
  EXPECT_EQ(heard, 0) << "those who left hear nothing";
  EXPECT_FALSE(fs::exists(training::mediaFilePath("v3m.mp4")));
  // The second join found the first one's transfer and started none of its own.
  EXPECT_EQ(transfers().startedCount(), 1u);
}

}  // namespace
}  // namespace trainingtest
