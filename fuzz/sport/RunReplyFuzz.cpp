// Feeds arbitrary reply bodies to the run service requests: the envelope, the
// summary and detail records, the history pages and the statistics, and
// checks what the run history relies on. Input: one byte choosing the
// request, then the body. No run store is open, so the handlers' store
// writes are refused (and logged) without touching a file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "sport/KVSportRunItem.h"
#include "sport/KVSportRunRequest.h"
#include "sport/KVSportStatRequest.h"
#include "support/FuzzCheck.h"

namespace {

// The app-token refusal asks the ID service again: not a reply to read here.
bool asksTheIdService(const std::string& body) {
  base::json envelope = base::json::parse(body, nullptr, false);
  if (!envelope.is_object()) return false;
  auto code = envelope.find("code");
  return code != envelope.end() && code->is_number_integer() && code->get<int64_t>() == 103001;
}

// A record read from its JSON form reads back the same from its own form.
template <typename Item>
void checkRecordRoundTrip(const base::json& data) {
  if (!data.is_object()) return;
  base::json once = Item::initWithDictionary(data).dictionary();
  check(Item::initWithDictionary(once).dictionary() == once);
}

struct Outcome : KVSportBaseRequestDelegate {
  void requestDidFinished(const std::shared_ptr<KVSportBaseRequest>&) override { ++calls; }
  void requestDidFailedError(const std::shared_ptr<KVSportBaseRequest>&, const base::Error&) override {
    ++calls;
    failed = true;
  }
  int calls = 0;
  bool failed = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  auto quiet = platform::Console::capture();
  const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (asksTheIdService(body)) return 0;
  const int kind = data[0] % 6;

  std::shared_ptr<KVSportBaseRequest> request;
  std::shared_ptr<KVSportRunGetHistoryRequest> history;
  std::shared_ptr<KVSportStatRequest> stats;
  switch (kind) {
    case 0: {
      history = std::make_shared<KVSportRunGetHistoryRequest>();
      history->source = std::string(KVSportWatchRunSource);
      request = history;
      break;
    }
    case 1: {
      stats = std::make_shared<KVSportStatRequest>();
      stats->type = KVSportStatTypeMonth;
      stats->date = "202603";
      request = stats;
      break;
    }
    case 2: {
      auto r = std::make_shared<KVSportRunGetSummaryRequest>();
      r->trackid = 1772409600;
      request = r;
      break;
    }
    case 3: {
      auto r = std::make_shared<KVSportRunGetDetailRequest>();
      r->trackid = 1772409600;
      request = r;
      break;
    }
    case 4:
      request = std::make_shared<KVSportRunPostSummaryRequest>(KVSportRunSummaryItem{});
      break;
    default:
      request = std::make_shared<KVSportRunDeleteSummaryRequest>();
      break;
  }
  // The outcome through the delegate: nothing is loaded, the body is the reply.
  auto outcome = std::make_shared<Outcome>();
  request->delegate = outcome;
  request->complateHandleWithDataError(body, std::nullopt);
  platform::runUntilIdle();
  check(outcome->calls == 1);
  const bool failed = outcome->failed;

  if (history && !failed) {
    auto page = history->resultObject();
    base::json envelope = base::json::parse(body, nullptr, false);
    // A page answered in full has a list (maybe empty) of runs that can be stored.
    if (envelope.is_object() && envelope.contains("data") && envelope["data"].is_object()) {
      check(page.has_value());
      for (const KVSportRunSummaryItem& item : *page) {
        check(item.trackId > 0);
        check(item.isSynced);
        check(item.source.has_value() && !item.source->empty());
      }
    }
  }
  if (stats && !failed) {
    for (const KVSportStatItem& item : stats->resultObject().value_or(std::vector<KVSportStatItem>{})) {
      check(item.type == KVSportStatTypeMonth);
    }
  }
  base::json envelope = base::json::parse(body, nullptr, false);
  if (envelope.is_object() && envelope.contains("data")) {
    checkRecordRoundTrip<KVSportRunSummaryItem>(envelope["data"]);
    checkRecordRoundTrip<KVSportRunDetailItem>(envelope["data"]);
  }
  return 0;
}
