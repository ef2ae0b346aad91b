/*
 * Answers questions about the machine through uname and /proc, and keeps the one SystemFacts that
 * shared() hands out. install() swaps the object in the slot, so calls to shared() made afterwards
 * reach the new one. UnameSystemFacts stores nothing: each call asks the system again.
 */
#include "platform/SystemFacts.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>
#include <string_view>

#include "base/SharedInstance.h"

namespace platform {

namespace {

base::SharedInstance<SystemFacts>& slot() {
  // Never deleted, so destructors that run at process exit can still reach it.
  static auto* s = new base::SharedInstance<SystemFacts>([] { return std::make_shared<UnameSystemFacts>(); });
  return *s;
}

// The command name field holds 15 characters and its terminator.
constexpr size_t kCommandNameLimit = 16;

}  // namespace

SystemFacts::~SystemFacts() = default;

std::shared_ptr<SystemFacts> SystemFacts::shared() { return slot().get(); }

void SystemFacts::install(std::shared_ptr<SystemFacts> facts) {
  if (facts) {
    slot().set(std::move(facts));
  } else {
    slot().reset();
  }
}

std::optional<std::string> UnameSystemFacts::valueForName(const std::string& name) const {
  utsname info{};
  if (::uname(&info) != 0) return std::nullopt;
  if (name == "hw.machine") return std::string(info.machine);
  if (name == "kern.osversion") return std::string(info.version);
  if (name == "kern.osrelease") return std::string(info.release);
  if (name == "kern.ostype") return std::string(info.sysname);
  return std::nullopt;
}

std::string UnameSystemFacts::systemVersion() const { return valueForName("kern.osrelease").value_or(""); }

std::optional<std::string> UnameSystemFacts::parentProcessName() const {
  // The parent is looked up on each call, because getppid gives another process once the first
  // parent has exited.
  std::ifstream comm("/proc/" + std::to_string(::getppid()) + "/comm");
  std::string name;
  // getline drops the newline that ends the name; a file that opens but yields nothing also gives
  // none.
  if (!comm || !std::getline(comm, name)) return std::nullopt;
  if (name.size() > kCommandNameLimit) name.resize(kCommandNameLimit);
  return name;
}

}  // namespace platform
