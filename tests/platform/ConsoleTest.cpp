#include "platform/Console.h"

#include <string>
#include <vector>

#include "platform/Dispatch.h"
#include "platform/Sync.h"
#include "support/TestSupport.h"

namespace platform {
namespace {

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
    outer = first.lines();
  }
  EXPECT_EQ(outer, (std::vector<std::string>{"both", "first only"}));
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
  for (auto& writer : writers) writer->sync([] {});

  auto lines = capture.lines();
  EXPECT_EQ(lines.size(), 400u);
  for (const auto& l : lines) EXPECT_EQ(l, line);
}

}  // namespace
}  // namespace platform
