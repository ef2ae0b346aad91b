/*
 * Follows an address from a web page through the steps of KVServiceBridge: decodedAddress undoes
 * the percent escapes, callOf splits address from argument, commandOf looks the address up, and
 * valueOf takes the value out of the argument. Input that a step can't accept yields an empty
 * result instead of a partial one, so the tables pair their inputs with a value or std::nullopt.
 */
#include "discovery/KVServiceBridge.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

TEST(KVServiceBridgeTest, EscapesDecodeAsUtf8OrTheAddressIsNoText) {
  struct Case {
    const char* address;
    std::optional<std::string> decoded;
  };
  // Hex digits may be of either case, and one bad escape refuses the whole address. The later rows
  // have proper hex but bytes that are not UTF-8: E4 BD lacks a third byte, C0 AF spells a slash
  // in two bytes, ED A0 80 is the surrogate U+D800, and F4 90 80 80 is U+110000, one past the last
  // code point.
  const Case cases[] = {
      {"bracelet://za.zev.iv.adivor/set_title_content?t=%E4%BD%A0%E5%A5%BD",
       "bracelet://za.zev.iv.adivor/set_title_content?t=你好"},
      {"a%23b%3d", "a#b="},
      {"plain", "plain"},
      {"broken%2", std::nullopt},
      {"broken%zz", std::nullopt},
      {"lone%E4%BD", std::nullopt},
      {"overlong%C0%AF", std::nullopt},
      {"surrogate%ED%A0%80", std::nullopt},
      {"beyond%F4%90%80%80", std::nullopt},
      {"latin1%E9", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(KVServiceBridge::decodedAddress(c.address), c.decoded) << c.address;
}

// An escape cut short at the very end is no escape, and nothing past the
// address is read: the bytes after it in memory would complete it.
TEST(KVServiceBridgeTest, AnEscapeCutShortAtTheEndIsRefusedWithoutReadingPastTheAddress) {
  const std::string longer = "bracelet://za.zev.iv.adivor/set_title_content?t=%41";
  // Cutting one character leaves "%4" at the end, cutting two leaves a bare "%".
  for (size_t cut : {1, 2}) {
    const std::string_view address(longer.data(), longer.size() - cut);
    EXPECT_EQ(KVServiceBridge::decodedAddress(address), std::nullopt) << address;
    // The same bytes alone on the heap, so that a read past them is caught.
    const std::vector<char> exact(address.begin(), address.end());
    EXPECT_EQ(KVServiceBridge::decodedAddress(std::string_view(exact.data(), exact.size())), std::nullopt) << address;
  }
  // The uncut address decodes, so the refusals above come from the cut alone.
  EXPECT_EQ(KVServiceBridge::decodedAddress(longer), "bracelet://za.zev.iv.adivor/set_title_content?t=A");
}

TEST(KVServiceBridgeTest, ACommandIsTheExactAddressBeforeTheFirstQuestionMark) {
  struct Case {
    const char* decoded;
    std::optional<KVServiceBridge::Command> command;
    std::optional<std::string> argument;
  };
  // Only the first '?' splits, so share keeps "title=a?b" whole. A '?' with nothing after it gives
  // no argument, not an empty one. A trailing slash, another case or another host still makes a
  // call, but one that matches no command; a different scheme makes no call at all.
  const Case cases[] = {
      {"bracelet://za.zev.iv.adivor/exit", KVServiceBridge::kExit, std::nullopt},
      {"bracelet://za.zev.iv.adivor/exit?", KVServiceBridge::kExit, std::nullopt},
      {"bracelet://za.zev.iv.adivor/share?title=a?b", KVServiceBridge::kShare, "title=a?b"},
      {"bracelet://za.zev.iv.adivor/run?x", KVServiceBridge::kRun, "x"},
      {"bracelet://za.zev.iv.adivor/set_title_visible?visible=false", KVServiceBridge::kSetTitleVisible,
       "visible=false"},
      {"bracelet://za.zev.iv.adivor/exit/", std::nullopt, std::nullopt},
      {"bracelet://za.zev.iv.adivor/Exit", std::nullopt, std::nullopt},
      {"bracelet://other.host/exit", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto call = KVServiceBridge::callOf(c.decoded);
    ASSERT_TRUE(call) << c.decoded;
    EXPECT_EQ(KVServiceBridge::commandOf(call->address), c.command) << c.decoded;
    EXPECT_EQ(call->argument, c.argument) << c.decoded;
  }
  EXPECT_FALSE(KVServiceBridge::callOf("BRACELET://za.zev.iv.adivor/exit")) << "the scheme is case-sensitive";
  EXPECT_FALSE(KVServiceBridge::callOf("https://za.zev.iv.adivor/exit"));
  // A command added to the table needs this count raised.
  EXPECT_EQ(KVServiceBridge::commandTable().size(), 8u);
}

TEST(KVServiceBridgeTest, AValueIsTheSecondOfExactlyTwoPieces) {
  struct Case {
    std::optional<std::string> argument;
    std::optional<std::string> value;
  };
  // The name before '=' is not looked at, so "x=false" works like "visible=false". "c=" has two
  // pieces and gives an empty value, while "a=b=c" has three and gives none.
  const Case cases[] = {
      {"visible=false", "false"},
      {"x=false", "false"},
      {"c=", ""},
      {"=v", "v"},
      {"visible", std::nullopt},
      {"a=b=c", std::nullopt},
      {std::nullopt, std::nullopt},
      {"color=#FF6600", "#FF6600"},
  };
  for (const Case& c : cases) EXPECT_EQ(KVServiceBridge::valueOf(c.argument), c.value) << c.argument.value_or("(none)");
  const std::string large = "v=" + std::string(64 << 10, 'x');
  EXPECT_EQ(KVServiceBridge::valueOf(large)->size(), size_t{64} << 10);
}

}  // namespace
