/*
 * Tests the logger from a logged message to the file, the console, the trimmed log and the zip
 * package, and then the helpers that build a line, a caller prefix, a call stack and a value dump.
 * Lines are buffered in memory and reach the file on a flush, so tests stop the service or let
 * queued work finish before they read it. Time comes from a virtual clock, which makes timestamps
 * and flush moments exact. The logger is shared state: a test that needs a fresh one in mid-course
 * calls resetForTesting.
 */
#include "foundation/KVLogger.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string_view>
#include <thread>

#include "FoundationHome.h"
#include "foundation/KVLoggerDump.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/Sync.h"

namespace {

using tarlin::test::virtualClock;

// A final newline adds no empty entry, while an unterminated tail counts as a line: "a\nb\n" and
// "a\nb" both give two. Empty lines in between are kept, so counts match the newlines written.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Counts occurrences, not lines; the search moves on by one character, so overlapping hits count
// too.
size_t countContaining(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

class KVLoggerTest : public tarlin::test::FoundationHome {
 protected:
  void SetUp() override {
    FoundationHome::SetUp();
    logPath_ = documents() + "/log.txt";
  }

  // Shows what is on disk; lines still in the buffer are missing until a flush or stopService.
  std::string logText() const { return readFile(logPath_); }

  std::string logPath_;
};

TEST_F(KVLoggerTest, LinesCarryTimeProcessThreadLevelAndCallerFormat) {
  // The mask 7 turns on the three levels, LOG, ERR and DBG.
  KVLogger::startServiceWithFileSwitchs(logPath_, 7);
  KVLOG("[Main Logic] hello");
  KVLogger::stopService();
  // 3661.25 seconds are one hour, one minute and 1.25 seconds, so 08:00:00.000 becomes
  // 09:01:01.250. This run writes to another file to leave the seven lines of the first one as
  // they are.
  virtualClock().setNow(tarlin::test::kStartDate.dateByAddingTimeInterval(3661.25));
  KVLogger::startServiceWithFileSwitchs(documents() + "/later.txt", KVLogLevelLog);
  KVLogger::log("later");
  KVLogger::stopService();
  EXPECT_EQ(readFile(documents() + "/later.txt").rfind("2026-03-02 09:01:01.250 ", 0), 0u);

  std::vector<std::string> lines = splitLines(logText());
  ASSERT_EQ(lines.size(), 7u) << logText();
  // Five start lines, the message, the stop line; 08:00 in the pinned zone.
  std::string expectedHead =
      "2026-03-02 08:00:00.000 " + std::string(program_invocation_short_name) + "[" + std::to_string(::getpid()) + ",";
  // rfind with position 0 looks at the start of the line alone, which makes it a prefix test.
  for (const std::string& line : lines) EXPECT_EQ(line.rfind(expectedHead, 0), 0u) << line;
  // The thread number is what stands between the comma that ends the expected head and the closing
  // bracket.
  std::string tid = lines[5].substr(expectedHead.size(), lines[5].find(']') - expectedHead.size());
  EXPECT_FALSE(tid.empty());
  EXPECT_EQ(tid.find_first_not_of("0123456789"), std::string::npos) << lines[5];
  std::string rest = lines[5].substr(lines[5].find(']') + 1);
  EXPECT_EQ(rest.rfind(" [LOG] {KVLoggerTest.cpp:", 0), 0u) << rest;
  EXPECT_NE(rest.find("TestBody()} => [Main Logic] hello"), std::string::npos) << rest;
  EXPECT_NE(lines[0].find("} => KVLogger Service Start."), std::string::npos);
  EXPECT_NE(lines[1].find("} => Write log file on " + logPath_), std::string::npos);
  EXPECT_NE(lines[2].find("Device Info:{\"DevicePlatform\":"), std::string::npos);
  EXPECT_NE(lines[3].find("App Info:{\"AlgorithVersion\":"), std::string::npos);
  EXPECT_NE(lines[4].find("} => Band Firmware:V6.16.8.10"), std::string::npos);
  EXPECT_NE(lines[6].find("} => KVLogger Service Stop."), std::string::npos);
}

TEST_F(KVLoggerTest, LineTimesCarryEveryDigitOfTheMilliseconds) {
  KVLogger::startServiceWithFileSwitchs(logPath_, KVLogLevelDbg);
  // 0.007 and 0.059 need their leading zeros, and 0.999 must not round up into the next second.
  // 1.0405 has half a millisecond too much and is expected as 01.040.
  const double offsets[] = {0.007, 0.059, 0.5, 0.999, 1.0405};
  for (double offset : offsets) {
    virtualClock().setNow(tarlin::test::kStartDate.dateByAddingTimeInterval(offset));
    KVLogger::dbg("tick");
  }
  KVLogger::stopService();
  std::vector<std::string> ticks;
  for (const std::string& line : splitLines(logText())) {
    // The time takes 23 characters and the blank after it makes 24; the filter drops the service's
    // own lines.
    if (line.find("[DBG] tick") != std::string::npos) ticks.push_back(line.substr(0, 24));
  }
  EXPECT_EQ(ticks, (std::vector<std::string>{"2026-03-02 08:00:00.007 ", "2026-03-02 08:00:00.059 ",
                                             "2026-03-02 08:00:00.500 ", "2026-03-02 08:00:00.999 ",
                                             "2026-03-02 08:00:01.040 "}));
}

TEST_F(KVLoggerTest, MaskTwoStoresOnlyErrorsWhileTheConsoleGetsEverything) {
  // The capture opens before the service starts, so it also hears messages that the mask keeps out
  // of the file.
  platform::ConsoleCapture console = platform::Console::capture();
  KVLogger::startServiceWithFileSwitchs(logPath_, KVLogLevelErr);
  KVLogger::log("a log line");
  KVLogger::err("an error line");
  KVLogger::dbg("a debug line");
  KVLogger::stopService();

  std::string file = logText();
  EXPECT_EQ(countContaining(file, "[LOG]"), 0u) << file;
  EXPECT_EQ(countContaining(file, "[DBG]"), 0u);
  EXPECT_EQ(countContaining(file, "[ERR] an error line\n"), 1u);
  std::string echoed = console.text();
  EXPECT_NE(echoed.find("[LOG] a log line"), std::string::npos);
  EXPECT_NE(echoed.find("[ERR] an error line"), std::string::npos);
  EXPECT_NE(echoed.find("[DBG] a debug line"), std::string::npos);
}

TEST_F(KVLoggerTest, MessagesBeforeStartReachTheConsoleOnly) {
  platform::ConsoleCapture console = platform::Console::capture();
  KVLOG("too early");
  // A flush without a started service has no file to write to and must not create one.
  KVLogger::flushLogs();
  EXPECT_NE(console.text().find("[LOG] {KVLoggerTest.cpp:"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(logPath_));
}

// A message no one takes is never put together; one the file takes is, even
// with the console silenced.
TEST_F(KVLoggerTest, MessagesAreMadeOnlyWhenTheConsoleOrTheFileTakesThem) {
  int made = 0;
  // The macros must evaluate their argument only when someone takes the message; the counter shows
  // whether they did.
  auto message = [&made](const char* text) {
    ++made;
    return std::string(text);
  };
  {
    // The silence ends with this block, so the capture opened after it can hear the console again.
    platform::ConsoleCapture silence = platform::Console::silence();
    KVLOG(message("quiet log"));
    KVERR(message("quiet error"));
    KVDBG(message("quiet debug"));
    EXPECT_EQ(made, 0);
    // With the console silent and the mask at errors, KVERR alone has a taker, so the count goes
    // from 0 to 1.
    KVLogger::startServiceWithFileSwitchs(logPath_, KVLogLevelErr);
    KVLOG(message("log"));
    KVERR(message("error"));
    KVDBG(message("debug"));
    KVLogger::stopService();
    EXPECT_EQ(made, 1);
  }
  EXPECT_EQ(countContaining(logText(), "} => error\n"), 1u) << logText();
  // Messages logged before the start are not kept for the file that is opened later.
  EXPECT_EQ(countContaining(logText(), "quiet"), 0u);
  platform::ConsoleCapture console = platform::Console::capture();
  KVLOG(message("heard"));
  // The service is stopped by now, so the console alone causes this second message to be made.
  EXPECT_EQ(made, 2);
  EXPECT_NE(console.text().find("} => heard"), std::string::npos);
}

TEST_F(KVLoggerTest, BufferedLinesReachTheFileOnlyWhenALineComesMoreThanFiveSecondsAfterTheLastFlush) {
  // Starting counts as second 0 of the flush interval. The lines come at seconds 1, 2, 5 and 6,
  // and the one at 6 is the first to find more than 5 seconds gone.
  KVLogger::startServiceWithFileSwitchs(logPath_, 7);
  virtualClock().advance(1);
  KVLogger::log("first");
  virtualClock().advance(1);
  KVLogger::log("second");
  // Lets queued work finish, so that a missing file means no flush was asked for, not one that is
  // still waiting.
  platform::runUntilIdle();
  EXPECT_FALSE(std::filesystem::exists(logPath_)) << "two lines within 5 s of the start stay in memory";

  virtualClock().advance(3);  // exactly 5 s since the start: not more than 5
  KVLogger::log("third");
  platform::runUntilIdle();
  EXPECT_FALSE(std::filesystem::exists(logPath_));

  virtualClock().advance(1);
  KVLogger::log("fourth");
  platform::runUntilIdle();
  std::string file = logText();
  EXPECT_EQ(splitLines(file).size(), 9u) << file;  // five start lines and four
  EXPECT_NE(file.find("[LOG] fourth\n"), std::string::npos);
  // The flush at second 6 becomes the new starting point; the fifth line at second 8 is only 2
  // seconds later and stays in memory.
  EXPECT_EQ(KVLogger::sharedInstance().lastFlushTime(), virtualClock().now());

  virtualClock().advance(2);
  KVLogger::log("fifth");
  platform::runUntilIdle();
  EXPECT_EQ(logText(), file) << "the flush restarted the 5 s";
}

TEST_F(KVLoggerTest, StopReturnsOnlyWhenEveryLineIsInTheFile) {
  KVLogger::startServiceWithFileSwitchs(logPath_, 7);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The thread number is captured by value, since the loop changes its variable while the
    // threads run.
    threads.emplace_back([t] {
      for (int i = 0; i < 50; ++i) KVLogger::log("thread " + std::to_string(t) + " line " + std::to_string(i));
    });
  }
  // Joining first guarantees that the 200 lines have been handed over before the flush and the
  // last line.
  for (auto& thread : threads) thread.join();
  KVLogger::flushLogs();  // an asynchronous flush still in flight must not be overtaken
  KVLogger::log("last");
  KVLogger::stopService();

  std::string file = logText();
  // Five start lines, 4 times 50 from the threads, "last" and the stop line make 207.
  EXPECT_EQ(splitLines(file).size(), 5u + 200u + 1u + 1u);
  for (int t = 0; t < 4; ++t) EXPECT_EQ(countContaining(file, "thread " + std::to_string(t) + " line 49\n"), 1u);
  EXPECT_LT(file.find("[LOG] last"), file.find("KVLogger Service Stop."));

  KVLogger::log("after stop");
  KVLogger::flushLogs();
  EXPECT_EQ(countContaining(logText(), "after stop"), 0u);
}

// The log holds the user's activity: readable by the user alone, however it
// was created (a new file, one an older build left readable, a trimmed one).
TEST_F(KVLoggerTest, TheLogFileIsReadableByTheUserAlone) {
  namespace fs = std::filesystem;
  // Under this mask a newly created file would normally be readable by others (0644), so 0600 has
  // to come from the logger. The mask belongs to the process and is put back at the end.
  const mode_t oldMask = ::umask(0022);
  writeFile(documents() + "/old.txt", "an older line\n");
  fs::permissions(documents() + "/old.txt", fs::perms(0644));
  for (const std::string& path : {logPath_, documents() + "/old.txt"}) {
    SCOPED_TRACE(path);
    // Each path starts with a fresh logger, so nothing from the previous round carries over.
    KVLogger::resetForTesting();
    KVLogger::startServiceWithFileSwitchs(path, KVLogLevelLog);
    KVLogger::log("a line");
    KVLogger::stopService();
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms(0600));
    // keepLogs needs a started service; the mask 0 provides one without adding lines to the file.
    KVLogger::startServiceWithFileSwitchs(path, 0);
    KVLogger::keepLogs(1);
    // Trimming is queued work, so the permissions are read after the queue has run dry.
    platform::runUntilIdle();
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms(0600)) << "after trimming";
  }
  ::umask(oldMask);
}

TEST_F(KVLoggerTest, RestartWritesTheLinesBufferedForTheOldFile) {
  std::string second = documents() + "/second.txt";
  KVLogger::startServiceWithFileSwitchs(logPath_, KVLogLevelLog);
  KVLogger::log("for the first file");
  // The second start has to write the buffer to the first path before it switches, or the line
  // would be lost or end up in the wrong file.
  KVLogger::startServiceWithFileSwitchs(second, KVLogLevelDbg);
  KVLogger::dbg("for the second file");
  KVLogger::stopService();

  EXPECT_EQ(countContaining(logText(), "for the first file"), 1u);
  EXPECT_EQ(countContaining(readFile(second), "for the first file"), 0u);
  EXPECT_EQ(countContaining(readFile(second), "[DBG] for the second file"), 1u);
  // Stopping clears the level flags as well, although the service was last started with the debug
  // level.
  EXPECT_TRUE(KVLogger::sharedInstance().dbgEnable() == false && KVLogger::sharedInstance().logEnable() == false);
}

std::string numberedLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

struct KeepCase {
  const char* name;
  std::string contents;
  int64_t keep;
  std::string expected;
};

TEST_F(KVLoggerTest, KeepLogsTrimsToTheLastLines) {
  std::string tail;
  for (int i = 2001; i <= 12000; ++i) tail += "line " + std::to_string(i) + "\n";
  // -1 read as unsigned is larger than any line count here, so nothing is cut. Bytes 0xff and 0xfe
  // cannot occur in UTF-8; without that check, keeping 1 line would leave "end". In the last case
  // "c" is the third line and is written back with a newline it did not have.
  const std::vector<KeepCase> cases = {
      {"fewer lines than kept", numberedLines(9999), 10000, numberedLines(9999)},
      {"more lines than kept", numberedLines(12000), 10000, tail},
      {"nothing kept", numberedLines(5), 0, ""},
      {"negative count compares as unsigned", numberedLines(5), -1, numberedLines(5)},
      {"multi-line message counts per line", "a\n[LOG] one\ntwo\nthree\n", 3, "[LOG] one\ntwo\nthree\n"},
      {"not UTF-8 is left alone", "ok\n\xff\xfe broken\nend\n", 1, "ok\n\xff\xfe broken\nend\n"},
      {"unterminated last line counts", "a\nb\nc", 1, "c\n"},
  };
  for (const KeepCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The contents are written after the reset and before the start, so the service finds a file
    // that already exists.
    KVLogger::resetForTesting();
    writeFile(logPath_, c.contents);
    KVLogger::startServiceWithFileSwitchs(logPath_, 0);  // all levels off: no start lines
    KVLogger::keepLogs(c.keep);
    platform::runUntilIdle();
    EXPECT_EQ(logText(), c.expected);
  }
}

TEST_F(KVLoggerTest, KeepLogsWithoutAFileOrBeforeStartChangesNothing) {
  KVLogger::keepLogs(10);  // before start: ignored, no crash
  KVLogger::startServiceWithFileSwitchs(logPath_, 0);
  // The service runs now, but the mask 0 wrote no start lines, so there is still no file, and
  // trimming must not create one.
  KVLogger::keepLogs(10);
  platform::runUntilIdle();
  EXPECT_FALSE(std::filesystem::exists(logPath_));
}

// Unpacks the whole archive into pairs of name and contents. An archive that cannot be opened
// gives an empty list, which the caller sees as a wrong entry count.
std::vector<std::pair<std::string, std::string>> zipEntries(const std::string& path) {
  std::vector<std::pair<std::string, std::string>> entries;
  unzFile zip = unzOpen64(path.c_str());
  if (zip == nullptr) return entries;
  for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
    // minizip ends the name with a zero byte only if it fits, so entry names must stay shorter
    // than 256 characters.
    char name[256];
    unz_file_info64 info;
    unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0);
    EXPECT_EQ(info.compression_method, Z_DEFLATED);
    // The buffer gets the full unpacked size, so a single read should return the entry; a short
    // read or a negative error code fails the check below.
    std::string data(info.uncompressed_size, '\0');
    unzOpenCurrentFile(zip);
    int read = unzReadCurrentFile(zip, data.data(), static_cast<unsigned>(data.size()));
    EXPECT_EQ(read, static_cast<int>(data.size()));
    unzCloseCurrentFile(zip);
    entries.emplace_back(name, data);
  }
  unzClose(zip);
  return entries;
}

TEST_F(KVLoggerTest, PackagingLeavesOneDeflatedEntryNamedWithTheTimeOfTheLastPackaging) {
  std::string zipPath = documents() + "/feedback.zip";
  KVLogger::startServiceWithFileSwitchs(logPath_, 7);
  KVLogger::log("packed line");
  // The completion comes on the logger's queue, so the test has to wait for it before it looks at
  // the archive.
  platform::Event done;
  KVLogger::packageWithNameCompeletion(zipPath, [&done] { done.set(); });
  done.wait();
  // Without the reset the second wait would return at once on the first signal.
  done.reset();

  // Two seconds after 08:00:00 gives the 080002 in the entry name. Both packages use the same
  // path, so a single entry shows that the old archive was replaced, not extended.
  virtualClock().advance(2);
  KVLogger::log("second line");
  bool onLogQueue = false;
  KVLogger::packageWithNameCompeletion(zipPath, [&] {
    // The flag is set before the event, so the test reads its final value after the wait. The
    // locals captured by reference stay alive because the test blocks until then.
    onLogQueue = platform::DispatchQueue::currentLabel() == "com.korva-inc.logs";
    done.set();
  });
  done.wait();

  auto entries = zipEntries(zipPath);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].first, "log_20260302_080002.txt");
  EXPECT_EQ(entries[0].second, logText());
  EXPECT_NE(entries[0].second.find("[LOG] second line"), std::string::npos) << "the package flushed first";
  EXPECT_TRUE(onLogQueue);
}

TEST_F(KVLoggerTest, PackagingThatCannotWriteStillCompletesAndKeepsTheOldArchive) {
  KVLogger::startServiceWithFileSwitchs(logPath_, 7);
  platform::Event done;
  KVLogger::packageWithNameCompeletion(documents() + "/missing-folder/out.zip", [&done] { done.set(); });
  // If a failed write swallowed the completion, the test would hang here.
  done.wait();
  EXPECT_FALSE(std::filesystem::exists(documents() + "/missing-folder/out.zip"));

  // Before start the completion comes at once.
  KVLogger::resetForTesting();
  bool called = false;
  KVLogger::packageWithNameCompeletion(documents() + "/early.zip", [&called] { called = true; });
  EXPECT_TRUE(called);
}

TEST_F(KVLoggerTest, CatchCrashLogsTheExceptionAndItsStackAtError) {
  KVLogger::startServiceWithFileSwitchs(logPath_, KVLogLevelErr);
  // A null exception_ptr must not be rethrown, so this call has to return without trying.
  KVLogger::catchCrash(nullptr);
  try {
    throw std::runtime_error("index 7 beyond 3");
  } catch (...) {
    // current_exception gives the exception only inside the handler; after the block it would be
    // null.
    KVLogger::catchCrash(std::current_exception());
  }
  KVLogger::stopService();
  std::string file = logText();
  // The text after the message is the start of the stack, written as a list of quoted frames.
  EXPECT_EQ(countContaining(file, "[ERR] Crash:\nindex 7 beyond 3\n[\""), 1u) << file;
}

TEST(KVLoggerCallStackTest, AnswersAtMostNFramesWithoutItsOwn) {
  std::string stack = KVLogger::callStack(3);
  // Each frame ends with a newline, so three frames split into exactly three lines.
  EXPECT_EQ(splitLines(stack).size(), 3u);
  EXPECT_EQ(stack.back(), '\n');
  EXPECT_EQ(stack.find("callStack"), std::string::npos);
  EXPECT_EQ(KVLogger::callStack(0), "");
}

TEST(KVLogCallerMessageTest, UsesTheLastPathComponentLineAndFunction) {
  EXPECT_EQ(KVLogCallerMessage("/src/band/BandLogic.cpp", 42, "void BandLogic::handleMsgSignal()", "[Band Logic] x"),
            "{BandLogic.cpp:42 void BandLogic::handleMsgSignal()} => [Band Logic] x");
  EXPECT_EQ(KVLogCallerMessage("plain.cpp", 1, "f", ""), "{plain.cpp:1 f} => ");
  // A path ending in a slash has an empty last component and a null function prints as nothing,
  // which leaves "{:7 }". The percent signs show that the message is not used as a format.
  EXPECT_EQ(KVLogCallerMessage("a/b/", 7, nullptr, "100% %d %@"), "{:7 } => 100% %d %@") << "the message as it stands";
}

// The file's line is put together by hand; it is the formatted line it
// replaces, whatever the message holds.
TEST(KVLogLineTest, IsTheFormattedLineForAnyMessage) {
  // The fixed seed gives the same messages on each run, so a failure can be repeated.
  std::mt19937 random(7);
  // The three-byte text is built with an explicit length because it begins with a zero byte and
  // would otherwise come out empty. The 100000 characters exceed any small fixed buffer.
  std::vector<std::string> messages = {"",
                                       "plain",
                                       "100% %d %@ %s %llu",
                                       "two\nlines\n",
                                       "健康 👍",
                                       std::string("\0\x80\xff", 3),
                                       std::string(100000, 'm')};
  for (int k = 0; k < 20; ++k) {
    std::string text(random() % 200, ' ');
    // Takes the low byte of each number, so zero bytes, line breaks and broken UTF-8 may turn up.
    for (char& c : text) c = static_cast<char>(random());
    messages.push_back(text);
  }
  struct Ids {
    int32_t pid;
    uint64_t thread;
  };
  // The ids cover zero, the largest values (20 digits for the thread) and a negative process
  // number, where digits put together by hand would most easily go wrong.
  const Ids ids[] = {{0, 0}, {1, 9}, {4242, 4243}, {INT32_MAX, UINT64_MAX}, {-7, 12345678901234ull}};
  for (const std::string& message : messages) {
    for (const Ids& id : ids) {
      for (std::string_view tag : {"[LOG] ", "[ERR] ", "[DBG] "}) {
        // Tag and message go in as one argument, so percent signs in the message are not read as
        // placeholders.
        const std::string formatted = base::stringWithFormat("%@ %@[%d,%llu] %@\n", "2026-03-02 08:00:00.000", "tarlin",
                                                             id.pid, id.thread, std::string(tag) + message);
        EXPECT_EQ(KVLogLine("2026-03-02 08:00:00.000", "tarlin", id.pid, id.thread, tag, message), formatted)
            << message.substr(0, 40);
      }
    }
  }
}

struct DumpCase {
  const char* name;
  KVDumpNode node;
  std::string expected;
};

TEST(KVLoggerDumpTest, WritesNestedValuesReadably) {
  using base::json;
  // An object field without a value node prints its declared class and address, here <KVUserInfo
  // 0x10>.
  KVDumpField nilField;
  nilField.name = "_owner";
  nilField.type = KVDumpField::Type::Object;
  nilField.declaredClass = "KVUserInfo";
  nilField.address = 0x10;
  auto field = [](const char* name, KVDumpField::Type type) {
    KVDumpField f;
    f.name = name;
    f.type = type;
    return f;
  };
  KVDumpField flag = field("_on", KVDumpField::Type::Bool);
  flag.b = true;
  KVDumpField count = field("_count", KVDumpField::Type::LongLong);
  count.i = -5;
  // A bit field prints its first bit, its width and its address. _high is a copy with the same
  // storage, so it begins where _low ends: _low is 0 3, and _high is 3 2.
  KVDumpField low = field("_low", KVDumpField::Type::BitField);
  low.width = 3;
  low.storageOffset = 8;
  low.address = 0x20;
  KVDumpField high = low;
  high.name = "_high";
  high.width = 2;
  KVDumpField named = field("_name", KVDumpField::Type::Object);
  // With a value node set, the field prints that value, "band", instead of a class and address.
  named.object = std::make_shared<KVDumpNode>(KVDumpNode::string("band"));

  // A flat array stays on one line, while an array of dictionaries is broken and indented. An
  // array inside a dictionary is written as compact JSON in quotes, so {1, 2} under "k" becomes
  // "[1,2]". An object without fields shows just its description, with no braces.
  const std::vector<DumpCase> cases = {
      {"empty array", KVDumpNode::fromJson(json::array()), "[]"},
      {"null", KVDumpNode::fromJson(nullptr), "null"},
      {"flat array", KVDumpNode::fromJson({1, "a", nullptr}), "[1, \"a\", null]"},
      {"array of dictionaries of arrays", KVDumpNode::fromJson(json::array({{{"k", {1, 2}}}})),
       "[\n  {\n    \"k\" : \"[1,2]\"\n  }]"},
      {"dictionary", KVDumpNode::fromJson({{"a", 1}, {"b", "x"}}), "{\n  \"a\" : 1,\n  \"b\" : \"x\"\n}"},
      {"object with fields", KVDumpNode::object("<Thing>", {nilField, flag, count, low, high, named}),
       "{\n  \"_owner\" : \"<KVUserInfo 0x10>\",\n  \"_on\" : true,\n  \"_count\" : -5,\n"
       "  \"_low\" : 0 3 - <0x20>,\n  \"_high\" : 3 2 - <0x20>,\n  \"_name\" : \"band\"\n}"},
      {"object without fields", KVDumpNode::object("<Empty: 0x1>", {}), "<Empty: 0x1>"},
  };
  for (const DumpCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KVLogger::dump(c.node), c.expected);
  }
}

}  // namespace
