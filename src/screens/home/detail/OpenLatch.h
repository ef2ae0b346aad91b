#pragma once

#include <functional>
#include <vector>

namespace screens::home::detail {

// Holds work until it is opened once, then lets all of it through, without a
// waiting thread: each job runs on a later turn of the main queue, in the
// order it came, the held ones when open() is first called, later ones at
// once. Main thread.
class OpenLatch {
 public:
  void whenOpen(std::function<void()> job);
  void open();
  bool isOpen() const { return open_; }

 private:
  bool open_ = false;
  std::vector<std::function<void()>> held_;
};

}  // namespace screens::home::detail
