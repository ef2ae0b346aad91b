#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

// This test executable started again to run one disabled test, with
// `variable`=`value` added to its environment, its standard output discarded
// and descriptor `reportFd` the write end of a pipe. Answers the child's pid
// (0 when it could not start) and the pipe's read end.
struct DisabledTestChild {
  pid_t pid = 0;
  int reports = -1;
};

inline DisabledTestChild spawnDisabledTest(const std::string& test, const char* variable, const std::string& value,
                                           int reportFd) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {};
  std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=" + test;
  std::vector<char*> argv = {exe.data(), const_cast<char*>("--gtest_also_run_disabled_tests"), filter.data(), nullptr};
  std::vector<std::string> variables;
  for (char** e = environ; *e; ++e) variables.emplace_back(*e);
  variables.push_back(std::string(variable) + "=" + value);
  std::vector<char*> envp;
  for (auto& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The read end first: it may sit on the descriptor the report goes to.
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], reportFd);
  if (pipeFds[1] != reportFd) posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (spawned != 0) {
    ::close(pipeFds[0]);
    return {};
  }
  return {child, pipeFds[0]};
}
