#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"

namespace platform::ui {

class View;
class ViewController;
class Window;

// The text a view shows: a label's text, a button's current title, a text
// field's or text view's text; none for other views.
std::optional<std::string> shownText(const View& view);

// A view as a person finds it on the screen.
struct ShownView {
  std::shared_ptr<View> view;
  std::shared_ptr<Window> window;
  Rect frameOnScreen;  // in screen points
};

// The front-most shown view, over the shown windows from the front, whose
// accessibility identifier or shown text is `name`, or which names a part of
// its own drawing so (an accessibility element: the frame is then that
// part's). Later subviews and later elements are in front, and a view's own
// drawing lies behind its subviews; hidden or transparent views and what they hold are skipped,
// and so is a view or part whose middle lies outside its window, outside
// the view or outside a view holding it that clips to its bounds (a table's
// row scrolled out of the table). Runs the pending layout passes first. Main
// thread.
std::optional<ShownView> frontMostShownView(const std::string& name);

// Every view a person may see, over the shown windows from the back, each
// window's views in drawing order: not hidden or transparent, nor inside
// one that is, its middle inside its window and inside every view holding
// it that clips to its bounds. Runs the pending layout passes first. Main
// thread.
std::vector<ShownView> shownViews();

// A shown text drawn past what a person sees of its view: past the view's
// bounds (a text field's: past the part it clips its text to) or past an
// ancestor that clips what it holds, up to the nearest scroll view, which
// scrolls what it clips into view. A text the view cut with "…" or wrapped
// within its bounds fits, and so does a text field's while it is edited (it
// scrolls to the caret). The letters count, not the line: the leading above
// and below a line's letters may stand outside.
struct TextOverflow {
  ShownView shown;
  std::string text;      // an empty text field's: its placeholder
  Rect textOnScreen;     // the letters' box, in screen points
  Rect visibleOnScreen;  // what of the view they may take, in screen points
};

// Every shown label's and text field's text that runs out of its view, in
// drawing order, measured by the installed text measurer as the views lay
// their text out. Runs the pending layout passes first. Main thread.
std::vector<TextOverflow> overflowingTexts();

// The controller a person sees in the window: the last one presented from
// its root (else the root), then repeatedly the top of its navigation stack
// or its selected tab. Null without a root.
std::shared_ptr<ViewController> shownController(const Window& window);
// The same in the front-most shown window that has a root. Main thread.
std::shared_ptr<ViewController> frontMostShownController();

// Whether a touch in the middle of the view reaches it or a view inside it
// (for a view that takes no touches itself, such as a label, one holding it
// or behind it: its button, its row's cell): not while another view in front
// of it, or a shown window in front, takes the touch, nor while an animation
// that blocks touches runs on its way. Main thread.
bool touchReaches(const ShownView& shown);

// A tap in the middle of the view, through the window's hit testing. Main thread.
void tapInTheMiddle(const ShownView& shown);

}  // namespace platform::ui
