/*
 * Shares one running download among all callers that want the same file. `transfers_` owns the
 * running transfers by file name, and `tickets_` leads from a waiter back to its file. join adds a
 * waiter and starts a download if needed; finished or the last leave removes the transfer. Both
 * maps are updated before outside code is called, so callbacks may call back into this class.
 */
#include "training/TrainingMediaTransfers.h"

#include <vector>

#include "base/SharedInstance.h"
#include "training/KVTrainingCenterNetwork.h"

namespace training {

TrainingMediaTransfers& TrainingMediaTransfers::shared() {
  static auto* instance = base::withResetHook(new TrainingMediaTransfers(), &TrainingMediaTransfers::resetForTesting);
  return *instance;
}

// A late outcome of a forgotten transfer finds it gone through its weak
// holder, so it reaches nobody.
void TrainingMediaTransfers::resetForTesting() {
  TrainingMediaTransfers& transfers = shared();
  for (auto& [name, transfer] : transfers.transfers_) {
    // Marked before cancelling, so an outcome reported from inside cancel() is ignored and cannot
    // alter the map during this loop.
    transfer->cancelled = true;
    transfer->waiters.clear();
    if (transfer->task) transfer->task->cancel();
  }
  transfers.transfers_.clear();
  transfers.tickets_.clear();
  // The ticket counter is not reset, so a ticket from before cannot match a later waiter.
  transfers.started_ = 0;
}

TrainingMediaTransfers::Ticket TrainingMediaTransfers::join(const std::string& fileName, const std::string& url,
                                                            std::optional<size_t> expectedBytes, Done done) {
  const Ticket ticket = nextTicket_++;
  tickets_[ticket] = fileName;
  auto found = transfers_.find(fileName);
  // A joiner's own `url` and `expectedBytes` are not used; the running transfer keeps those it
  // started with.
  if (found != transfers_.end()) {
    found->second->waiters[ticket] = std::move(done);
    return ticket;
  }
  auto transfer = std::make_shared<Transfer>();
  transfer->waiters[ticket] = std::move(done);
  transfers_[fileName] = transfer;
  ++started_;
  // The callbacks hold the transfer weakly, so a late outcome cannot end a newer transfer of the
  // same file.
  std::weak_ptr<Transfer> weak = transfer;
  auto outcome = [this, weak, fileName](const std::optional<base::Error>& error) {
    auto held = weak.lock();
    // The flag is needed besides the weak pointer, because leave still holds the transfer while it
    // cancels.
    if (!held || held->cancelled) return;
    finished(fileName, error);
  };
  KVTrainingCenterNetwork::defaultNetWorkTask()->downloadFileWithURLFilenameSuccessFailureProgressCompeletion(
      url, fileName, expectedBytes, [outcome] { outcome(std::nullopt); },
      [outcome](const base::Error& error) { outcome(error); }, {},
      [weak](const KVNewNetworkTask::TaskPtr& task) {
        if (auto held = weak.lock()) held->task = task;
      });
  return ticket;
}

void TrainingMediaTransfers::finished(const std::string& fileName, const std::optional<base::Error>& error) {
  auto found = transfers_.find(fileName);
  if (found == transfers_.end()) return;
  const std::shared_ptr<Transfer> transfer = found->second;
  // Removed before the waiters are told, so one that asks for the file again starts a new
  // transfer.
  transfers_.erase(found);
  std::vector<Done> waiting;
  for (auto& [ticket, done] : transfer->waiters) {
    tickets_.erase(ticket);
    waiting.push_back(std::move(done));
  }
  for (const Done& done : waiting) {
    if (done) done(error);
  }
}

void TrainingMediaTransfers::leave(Ticket ticket) {
  auto named = tickets_.find(ticket);
  if (named == tickets_.end()) return;
  // Copied because erasing the ticket destroys the stored name.
  const std::string fileName = named->second;
  tickets_.erase(named);
  auto found = transfers_.find(fileName);
  if (found == transfers_.end()) return;
  const std::shared_ptr<Transfer> transfer = found->second;
  transfer->waiters.erase(ticket);
  if (!transfer->waiters.empty()) return;
  transfer->cancelled = true;
  transfers_.erase(found);
  // The task is null until the network layer has handed it over.
  if (transfer->task) transfer->task->cancel();
}

bool TrainingMediaTransfers::isRunning(const std::string& fileName) const { return transfers_.count(fileName) != 0; }

}  // namespace training
