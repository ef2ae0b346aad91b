#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

// The command bridge of the outside services' pages: a page navigates to
// "bracelet://za.zev.iv.adivor/<command>?<argument>", and the service page
// runs the command. This is the parsing, pure; any thread.
class KVServiceBridge {
 public:
  static constexpr std::string_view kScheme = "bracelet://";
  enum Command {
    kSetTitleVisible = 0,
    kSetTitleContent = 1,
    kSetTitleBackgroundColor = 2,
    kSetStatusBarColor = 3,
    kSetBackButton = 4,
    kExit = 5,
    kShare = 6,
    kRun = 7,
  };

  // Whole command address -> command number (serviceProtocolsDic).
  static std::map<std::string, int> commandTable();

  // The address with its percent escapes replaced as UTF-8; none when an
  // escape is malformed or the bytes are no valid UTF-8.
  static std::optional<std::string> decodedAddress(std::string_view address);

  struct Call {
    std::string address;                  // before the first "?"
    std::optional<std::string> argument;  // after it; none when empty or absent
  };
  // A decoded address of the bridge's scheme split at its first "?"; none
  // for any other address.
  static std::optional<Call> callOf(std::string_view decoded);
  // The command of an address: an exact, case-sensitive match in the table.
  static std::optional<Command> commandOf(const std::string& address);
  // The value form: the argument split at every "="; the second piece when
  // there are exactly two.
  static std::optional<std::string> valueOf(const std::optional<std::string>& argument);
};
