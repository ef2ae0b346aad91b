// Feeds arbitrary bytes as one of the statistics client's files (the crash
// record, or the point pool and the network pool, in one temporary folder
// shared by every run) or as a network report's reply; the first byte says
// which. Nothing may crash; a file read must give a record that writes and
// reads back the same, or none; the pools keep what they held when a file is
// not theirs; the reply sets only what it carries as numbers.
//
// Files are written through the platform's file system without their syncs,
// in memory-backed storage where the machine has it: durability is not under
// test here, and a sync per file made an input cost milliseconds.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/Console.h"
#include "platform/Files.h"
#include "stats/RvACrashReportStore.h"
#include "stats/RvANetworkUtils.h"
#include "stats/RvAPSBase.h"
#include "stats/RvStatSDKController.h"
#include "support/FastFiles.h"
#include "support/FuzzCheck.h"

extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

namespace fs = std::filesystem;

namespace {

void put(const std::string& path, std::string_view bytes) {
  std::error_code ignored;
  fs::create_directories(fs::path(path).parent_path(), ignored);
  check(platform::Files::writeFileAtomically(path, bytes).ok());
}

void crashFile(std::string_view bytes) {
  auto store = RvACrashReportStore::shareSingletion();
  put(store->getPath(), bytes);
  std::optional<RvACrashMessage> message = store->getCrashMessage();
  check(store->hasCrashFile());
  if (!message) return;
  (void)message->getCrashInfomation();
  (void)message->getCrashTimeString();
  std::optional<RvACrashMessage> again = RvACrashReportStore::unarchive(RvACrashReportStore::archive(*message));
  check(again && *again == *message);
}

void pools(std::string_view bytes) {
  const std::string folder = platform::Files::tmpDirectory() + "/" + RvAPSBase::kFolderName + "/";
  put(folder + RvAPSStat::kFileName, bytes);
  put(folder + RvAPSNet::kFileName, bytes);

  RvAPSStat points;
  RvAPointLocalModel held;
  held.strKey = "held";
  points.add(held);
  points.load();
  const std::vector<RvAPointLocalModel> items = points.arrItem();
  check(!items.empty() && items.back() == held);
  for (const RvAPointLocalModel& point : items) (void)point.description();
  points.save();
  RvAPSStat reread;
  reread.load();
  check(reread.arrItem() == items);

  RvAPSNet records;
  records.load();
  for (const RvANetRequestModel& record : records.arrItem()) (void)record.description();
  (void)records.get();
  records.removeAll();
  check(records.arrItem().empty());
}

void reply(std::string_view bytes) {
  base::json output = base::json::object();
  const RvStatResultCode code = RvANetworkUtils::judgeReply(bytes, output);
  const RvStatNetworkControl control = RvStatSDKController::networkControlFromReply(output);
  if (code != kRvStatResultSuccess) return;
  check(!control.sampleRate || output.at("sample_rate").is_number());
  check(!control.delay || output.at("delay").is_number());
  check(!control.banTime || (output.at("ban_time").is_number() && std::isfinite(*control.banTime)));
  (void)RvStatSDKController::netRequestPeriod(control.delay.value_or(0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  fuzzing::fastRoot("stats-files-fuzz");
  platform::ConsoleCapture quiet = platform::Console::capture();
  // The first byte says which of the client's inputs the rest is.
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 3) {
    case 0:
      crashFile(bytes);
      break;
    case 1:
      pools(bytes);
      break;
    default:
      reply(bytes);
      break;
  }
  return 0;
}
