#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "base/Error.h"
#include "cloud/network/KVNewNetworkTask.h"

namespace training {

// The media transfers of guided training, one per file of the media folder
// however many actions, pages or runs ask for it: whoever asks for a file
// while its transfer runs joins that transfer and hears how it ended. A
// waiter that leaves (a cancelled download run) hears nothing more; the
// transfer is cancelled when its last waiter leaves. The file itself only
// ever lands whole (KVTrainingCenterNetwork's download), so no failure here
// removes a file another transfer completed. Main thread; the outcome
// arrives on the main queue.
class TrainingMediaTransfers {
 public:
  using Done = std::function<void(const std::optional<base::Error>& error)>;
  using Ticket = uint64_t;

  static TrainingMediaTransfers& shared();

  // Joins the transfer of `fileName` (a plain name in the media folder),
  // starting it from `url` when none runs; `expectedBytes` is the declared
  // length the file must have (none: any length). A ticket to leave with.
  Ticket join(const std::string& fileName, const std::string& url, std::optional<size_t> expectedBytes, Done done);
  // The waiter leaves; nothing when the ticket's transfer has ended.
  void leave(Ticket ticket);
  // Whether a transfer of the file runs now.
  bool isRunning(const std::string& fileName) const;
  // Transfers started so far (each file once while it runs).
  uint64_t startedCount() const { return started_; }

  // Tests: cancels every transfer silently and forgets them.
  static void resetForTesting();

 private:
  struct Transfer {
    KVNewNetworkTask::TaskPtr task;
    std::map<Ticket, Done> waiters;
    bool cancelled = false;
  };
  void finished(const std::string& fileName, const std::optional<base::Error>& error);

  std::map<std::string, std::shared_ptr<Transfer>> transfers_;  // by file name
  std::map<Ticket, std::string> tickets_;
  Ticket nextTicket_ = 1;
  uint64_t started_ = 0;
};

}  // namespace training
