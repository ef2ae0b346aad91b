#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace desktop {

class DesktopWindow;

// The test control of a desktop window, off unless asked for: a line of text
// in, one line out for each.
//   "idle"      answered at a later poll of the window than the one it was
//               read in, once no animation that ends runs (a pulse repeating
//               forever does not count), no change is due on a timer (a
//               message that goes by itself) and the main queue is idle, after
//               presenting what changed: "idle N", N the number of the last
//               presented frame.
//   "png PATH"  writes the renderer's PNG of the last presented frame:
//               "png N PATH", or "error: ..." with none or a failed write.
//   "where NAME" the centre, in screen points, of the front-most shown view
//               whose accessibility identifier or shown text (a label's
//               text, a button's current title, a text field's or text
//               view's text) is NAME, or of the part of a view's drawing
//               it names so (a web page's heading or link): "where NAME X
//               Y", or "where NAME none"
//               when there is none or a click in its middle would not reach
//               it (another view or window covers it).
//   "text NAME" the text the front-most shown view named NAME (as for
//               "where") shows, as a JSON string: "text NAME \"5\"", or
//               "text NAME none" when there is no such view or it shows no
//               text.
//   "shown"     the class name of the controller a person sees in the
//               front-most window: "shown NAME", or "shown none".
//   "texts"     every text a person may see (platform::ui::shownViews), in
//               drawing order, as a JSON array: "texts [...]".
//   "placeholders" the names of the shown pictures drawn as crossed boxes
//               (missing artwork with no glyph to stand in for it):
//               "placeholders [...]".
//   "overflow"  every shown text that runs out of its view
//               (platform::ui::overflowingTexts) as a JSON array of objects:
//               "text", "controller" (the class of the controller whose
//               view holds it), "view" (its class), and "frame", "drawn"
//               (the letters) and "visible" (what of the view they may
//               take), each [x, y, width, height] in screen points:
//               "overflow [...]".
// The world around the phone adds commands of its own (addCommand): what a
// simulated device holds, say. Anything else answers
// "error: unknown command \"...\"". Main thread only.
class DesktopControl {
 public:
  // Installs itself as the window's after-poll hook; the window outlives it.
  DesktopControl(DesktopWindow& window, std::function<void(const std::string& answer)> answer);
  ~DesktopControl();
  DesktopControl(const DesktopControl&) = delete;
  DesktopControl& operator=(const DesktopControl&) = delete;

  // Reads from `fd` (it is made non-blocking) what is there and handles
  // every whole line; at the end of input it stops reading.
  void readFrom(int fd);
  void handleLine(const std::string& line);
  // A command of the world: a line that is `name`, or `name` and a blank and
  // arguments, answers what `answer` gives for the arguments.
  void addCommand(std::string name, std::function<std::string(const std::string& arguments)> answer);
  // Answers the waiting "idle" lines once settled; after every poll.
  void poll();

 private:
  DesktopWindow& window_;
  std::function<void(const std::string&)> answer_;
  int fd_ = -1;
  std::string partial_;
  int idleWaiting_ = 0;
  std::vector<std::pair<std::string, std::function<std::string(const std::string&)>>> commands_;
};

}  // namespace desktop
