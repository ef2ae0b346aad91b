#pragma once

#include <memory>
#include <optional>
#include <string>

namespace platform {

// The system's own facts by the names of its information table ("hw.machine",
// "kern.osversion"), its version, and the command name of the process that
// started this one. Here the system is this machine: uname and /proc answer.
// Every member may be called from any thread.
class SystemFacts {
 public:
  virtual ~SystemFacts();

  // The installed facts: a UnameSystemFacts unless a test installed others;
  // install(nullptr) restores it. Holders keep what they were handed.
  static std::shared_ptr<SystemFacts> shared();
  static void install(std::shared_ptr<SystemFacts> facts);

  // The named value; none for a name the system does not know.
  virtual std::optional<std::string> valueForName(const std::string& name) const = 0;
  // The system's version text; "" when the system gives none.
  virtual std::string systemVersion() const = 0;
  // The parent process's command name (at most 16 characters); none when the
  // process table cannot be read.
  virtual std::optional<std::string> parentProcessName() const = 0;
};

// The facts of this machine. Names: "hw.machine" (uname's machine),
// "kern.osversion" (its version), "kern.osrelease" (its release),
// "kern.ostype" (its system name). The system version is the release; the
// parent's name comes from /proc/<ppid>/comm.
class UnameSystemFacts final : public SystemFacts {
 public:
  std::optional<std::string> valueForName(const std::string& name) const override;
  std::string systemVersion() const override;
  std::optional<std::string> parentProcessName() const override;
};

// Forwards every call; a test overrides the one it changes.
class ForwardingSystemFacts : public SystemFacts {
 public:
  explicit ForwardingSystemFacts(std::shared_ptr<SystemFacts> target = std::make_shared<UnameSystemFacts>())
      : target_(std::move(target)) {}
  std::optional<std::string> valueForName(const std::string& name) const override {
    return target_->valueForName(name);
  }
  std::string systemVersion() const override { return target_->systemVersion(); }
  std::optional<std::string> parentProcessName() const override { return target_->parentProcessName(); }

 private:
  std::shared_ptr<SystemFacts> target_;
};

}  // namespace platform
