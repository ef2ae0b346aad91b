/*
 * Checks where console text goes and how it is cut into lines. A write reaches every live capture;
 * with none alive it is dropped under a silence, or goes to the chosen file or to standard error.
 * Captures and silences last as long as their objects, so the tests use nested scopes to start and
 * end them. Tests that look at standard error point its descriptor at a temporary file for a while
 * and then put it back.
 */
#include "platform/Console.h"

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Dispatch.h"
#include "platform/Sync.h"
#include "support/TestSupport.h"

namespace platform {
namespace {

// A trailing newline ends its line and opens no further one, so "one\n" is one line, while an
// empty write still counts as an empty line. The text form closes each line with a newline.
TEST(ConsoleTest, CaptureReceivesEachLineWithoutItsNewline) {
  auto capture = Console::capture();
  Console::write("one\n");
  Console::write("two\nthree");
  Console::write("");

  EXPECT_EQ(capture.lines(), (std::vector<std::string>{"one", "two", "three", ""}));
  EXPECT_EQ(capture.text(), "one\ntwo\nthree\n\n");
}

TEST(ConsoleTest, CaptureSeesOnlyWhatWasWrittenWhileItLived) {
  Console::write("before");
  std::vector<std::string> outer;
  {
    auto first = Console::capture();
    {
      auto second = Console::capture();
      Console::write("both");
      EXPECT_EQ(second.lines(), (std::vector<std::string>{"both"}));
    }
    Console::write("first only");
    // Copied out because the capture ends with this scope.
    outer = first.lines();
  }
  EXPECT_EQ(outer, (std::vector<std::string>{"both", "first only"}));
}

// A prefixed write is the write of the joined text, line for line, for
// every capture at once and on standard error byte for byte.
TEST(ConsoleTest, PrefixedWriteIsTheWriteOfTheJoinedText) {
  // The prefix stands before the first line only: "[LOG] " with "a\nb\n" gives "[LOG] a" and "b".
  // The cases also cover a prefix with a newline of its own and a line of 70,000 characters.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"[DBG] ", ""},
      {"", "x"},
      {"[DBG] ", "one"},
      {"[DBG] ", "one\n"},
      {"[DBG] ", "\n"},
      {"[DBG] ", "\n\ntwo"},
      {"[LOG] ", "a\nb\n"},
      {"p", "a\n\nb\n\n"},
      {"two\nlines ", "x\ny"},
      {"[ERR] ", std::string(70000, 'z') + "\nend"},
  };
  for (const auto& [prefix, text] : cases) {
    auto joined = Console::capture();
    Console::write(prefix + text);
    // Taken before the prefixed write, which the still living capture receives as well.
    std::vector<std::string> expected = joined.lines();
    {
      auto first = Console::capture();
      auto second = Console::capture();
      Console::write(prefix, text);
      EXPECT_EQ(first.lines(), expected) << prefix << "|" << text.substr(0, 20);
      EXPECT_EQ(second.lines(), expected);
    }
  }

  // Returns the bytes a write sends to standard error. No capture may be alive here, since it
  // would take the lines instead.
  auto stderrOf = [](const std::function<void()>& write) {
    // Sends out text buffered earlier, so that it does not land in the temporary file.
    std::fflush(stderr);
    std::FILE* file = std::tmpfile();
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(::fileno(file), STDERR_FILENO);
    write();
    // Must come before the descriptor is restored, or buffered bytes would go to the real standard
    // error.
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    std::string out;
    std::rewind(file);
    // Read into an int, so that EOF stays distinct from every byte value.
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) out += static_cast<char>(c);
    std::fclose(file);
    return out;
  };
  for (const auto& [prefix, text] : cases) {
    // Plain copies, because C++17 does not let a lambda capture a structured binding.
    const std::string prefixCopy = prefix;
    const std::string textCopy = text;
    EXPECT_EQ(stderrOf([&] { Console::write(prefixCopy, textCopy); }),
              stderrOf([&] { Console::write(prefixCopy + textCopy); }))
        << prefix << "|" << text.substr(0, 20);
  }
}

TEST(ConsoleTest, TakenLinesAreNotTakenAgain) {
  auto capture = Console::capture();
  Console::write("one\ntwo");
  EXPECT_EQ(capture.takeLines(), (std::vector<std::string>{"one", "two"}));
  Console::write("three");
  EXPECT_EQ(capture.takeLines(), (std::vector<std::string>{"three"}));
  EXPECT_TRUE(capture.takeLines().empty());
  EXPECT_TRUE(capture.lines().empty());
}

// A silence drops what no capture keeps, standard error included, and says
// so; a capture started inside it still gets every line.
TEST(ConsoleTest, SilenceDropsWhatNoCaptureKeeps) {
  std::fflush(stderr);
  std::FILE* err = std::tmpfile();
  const int saved = ::dup(STDERR_FILENO);
  ::dup2(::fileno(err), STDERR_FILENO);
  // With neither capture nor silence, standard error counts as a taker.
  EXPECT_TRUE(Console::takesLines());
  std::vector<std::string> kept;
  std::vector<std::string> silenced;
  {
    auto silence = Console::silence();
    EXPECT_FALSE(Console::takesLines());
    Console::write("dropped");
    {
      auto capture = Console::capture();
      EXPECT_TRUE(Console::takesLines());
      Console::write("[LOG] ", "kept");
      kept = capture.lines();
    }
    EXPECT_FALSE(Console::takesLines());
    {
      // Ending the inner silence must not lift the outer one, as the check after this scope shows.
      auto inner = Console::silence();
      Console::write("dropped too");
    }
    EXPECT_FALSE(Console::takesLines());
    silenced = silence.lines();
  }
  EXPECT_TRUE(Console::takesLines());
  Console::write("heard");
  std::fflush(stderr);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  std::string out;
  std::rewind(err);
  for (int c = std::fgetc(err); c != EOF; c = std::fgetc(err)) out += static_cast<char>(c);
  std::fclose(err);
  EXPECT_EQ(kept, (std::vector<std::string>{"[LOG] kept"}));
  EXPECT_TRUE(silenced.empty());
  EXPECT_EQ(out, "heard\n");
}

// A benchmark sends its console to a file: lines go there and not to standard
// error until the stream is given back; a capture still takes them first.
TEST(ConsoleTest, FileTakesTheLinesNoCaptureTakes) {
  const std::string path = ::testing::TempDir() + "console-file-test.log";
  std::fflush(stderr);
  std::FILE* err = std::tmpfile();
  const int saved = ::dup(STDERR_FILENO);
  ::dup2(::fileno(err), STDERR_FILENO);
  // From here until the empty path below, lines that no capture takes go to this file.
  ASSERT_TRUE(Console::writeToFile(path));
  Console::write("[LOG] ", "to the file");
  {
    auto capture = Console::capture();
    Console::write("captured");
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"captured"}));
  }
  // A file that cannot be opened gives false and leaves the earlier file in use.
  EXPECT_FALSE(Console::writeToFile("/nonexistent-folder/x.log"));
  Console::write("still the file");
  ASSERT_TRUE(Console::writeToFile(""));
  Console::write("standard error");
  std::fflush(stderr);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  const auto read = [](std::FILE* file) {
    std::string out;
    std::rewind(file);
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) out += static_cast<char>(c);
    return out;
  };
  EXPECT_EQ(read(err), "standard error\n");
  std::fclose(err);
  std::FILE* file = std::fopen(path.c_str(), "r");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(read(file), "[LOG] to the file\nstill the file\n");
  std::fclose(file);
  std::remove(path.c_str());
}

TEST(ConsoleTest, LinesFromManyQueuesArriveWhole) {
  auto capture = Console::capture();
  std::vector<std::shared_ptr<DispatchQueue>> writers;
  for (int w = 0; w < 4; ++w) writers.push_back(DispatchQueue::create("writer"));
  const std::string line(200, 'x');
  for (auto& writer : writers) {
    writer->async([&] {
      for (int i = 0; i < 100; ++i) Console::write(line + "\n");
    });
  }
  // Waits until each queue has run its earlier block. The blocks hold the line by reference, and
  // all 4 * 100 writes must be in before the count.
  for (auto& writer : writers) writer->sync([] {});

  auto lines = capture.lines();
  EXPECT_EQ(lines.size(), 400u);
  // The lines are alike, so the order of the queues does not matter, but a torn or mixed line
  // would differ.
  for (const auto& l : lines) EXPECT_EQ(l, line);
}

}  // namespace
}  // namespace platform
