#include "platform/ui/ShownViews.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "platform/graphics/TextMeasurer.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayerValue.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/Touch.h"
#include "platform/ui/UiPasses.h"
#include "platform/ui/VisualEffectView.h"
#include "platform/ui/Window.h"

namespace platform::ui {

namespace {

// A view, with the part of it (in its bounds) that carries the name.
struct Found {
  std::shared_ptr<View> view;
  Rect part;
};

// What of the window a view's subviews may show in, in the window's
// coordinates: the window, cut to each holder that clips to its bounds (a
// table's rows scrolled out of it are not drawn).
Rect clipFor(const View& view, const Rect& clip, const View& window) {
  if (!view.clipsToBounds()) return clip;
  const Rect own = view.convertRectToView(view.bounds(), &window);
  const double left = std::max(clip.minX(), own.minX()), top = std::max(clip.minY(), own.minY());
  const double right = std::min(clip.maxX(), own.maxX()), bottom = std::min(clip.maxY(), own.maxY());
  return Rect::make(left, top, std::max(0.0, right - left), std::max(0.0, bottom - top));
}

Rect intersection(const Rect& a, const Rect& b) {
  const double left = std::max(a.minX(), b.minX()), top = std::max(a.minY(), b.minY());
  const double right = std::min(a.maxX(), b.maxX()), bottom = std::min(a.maxY(), b.maxY());
  return Rect::make(left, top, std::max(0.0, right - left), std::max(0.0, bottom - top));
}

Rect onScreen(Rect inWindow, const Window& window) {
  inWindow.origin.x += window.frame().origin.x;
  inWindow.origin.y += window.frame().origin.y;
  return inWindow;
}

// What an opaque view drawn in front hides: a page presented over another
// that stays in the window, say. A view is covered when a view drawn after
// it (not one it holds), fully opaque on its way up, with an opaque
// background or a blur of what lies under it, square and unmasked, takes
// the whole of what is seen of it.
class Occlusion {
 public:
  Occlusion() {
    for (const auto& window : Window::windows()) {
      if (!window->isHidden()) walk(window, *window, window->bounds(), 1, false);
    }
  }
  // `seen`: what of the view shows, in screen points.
  bool covered(const View& view, const Rect& seen) const {
    const auto at = order_.find(&view);
    if (at == order_.end()) return false;
    for (const Cover& cover : covers_) {
      if (cover.order <= at->second || cover.view->isDescendantOf(view)) continue;
      if (contains(cover.onScreen, seen)) return true;
    }
    return false;
  }

 private:
  struct Cover {
    size_t order;
    const View* view;
    Rect onScreen;
  };
  static bool contains(const Rect& outer, const Rect& inner) {
    constexpr double kTolerance = 0.5;
    return inner.minX() >= outer.minX() - kTolerance && inner.maxX() <= outer.maxX() + kTolerance &&
           inner.minY() >= outer.minY() - kTolerance && inner.maxY() <= outer.maxY() + kTolerance;
  }
  // An opaque background hides what lies under it, and so does a blur:
  // what a visual effect view blurs cannot be read.
  static bool hides(const View& view) {
    const auto& background = view.backgroundColor();
    if (background && background->alpha >= 0.99) return true;
    const auto* effect = dynamic_cast<const VisualEffectView*>(&view);
    return effect != nullptr && effect->blurLayer() && effect->blurLayer()->blurRadius > 0;
  }
  void walk(const std::shared_ptr<View>& view, const Window& window, const Rect& clip, double alpha, bool masked) {
    if (view->isHidden() || view->alpha() <= 0.01) return;
    alpha *= view->alpha();
    masked = masked || view->layer()->mask() != nullptr;
    const size_t order = order_.size();
    order_.emplace(view.get(), order);
    if (!masked && alpha >= 0.99 && view->layer()->cornerRadius() <= 0 && hides(*view)) {
      const Rect seen = intersection(view->convertRectToView(view->bounds(), &window), clip);
      if (!seen.isEmpty()) covers_.push_back(Cover{order, view.get(), onScreen(seen, window)});
    }
    const Rect inside = clipFor(*view, clip, window);
    for (const auto& subview : view->subviews()) walk(subview, window, inside, alpha, masked);
  }

  std::unordered_map<const View*, size_t> order_;
  std::vector<Cover> covers_;
};

// Whether what shows of a view (its bounds in the window, within `clip`)
// lies under an opaque view in front.
bool coveredIn(const Occlusion& occlusion, const View& view, const Rect& part, const Window& window, const Rect& clip) {
  return occlusion.covered(view, onScreen(intersection(view.convertRectToView(part, &window), clip), window));
}

std::optional<Found> find(const std::shared_ptr<View>& view, const std::string& name, const Window& window,
                          const Rect& clip, const Occlusion& occlusion) {
  if (view->isHidden() || view->alpha() <= 0.01) return std::nullopt;
  const auto& subviews = view->subviews();
  const Rect inside = clipFor(*view, clip, window);
  for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
    if (auto found = find(*it, name, window, inside, occlusion)) return found;
  }
  auto middleShows = [&](const Rect& part) {
    const Rect inWindow = view->convertRectToView(part, &window);
    return clip.contains({inWindow.midX(), inWindow.midY()}) && !coveredIn(occlusion, *view, part, window, clip);
  };
  // Later elements are in front, as subviews are.
  const std::vector<AccessibilityElement> elements = view->accessibilityElements();
  for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
    if (it->label != name || !view->bounds().contains({it->frame.midX(), it->frame.midY()})) continue;
    if (middleShows(it->frame)) return Found{view, it->frame};
  }
  if (view->accessibilityIdentifier() != name && shownText(*view) != name) return std::nullopt;
  if (!middleShows(view->bounds())) return std::nullopt;
  return Found{view, view->bounds()};
}

void collect(const std::shared_ptr<View>& view, const std::shared_ptr<Window>& window, const Rect& clip,
             const Occlusion& occlusion, std::vector<ShownView>& into) {
  if (view->isHidden() || view->alpha() <= 0.01) return;
  const Rect frame = view->convertRectToView(view->bounds(), window.get());
  if (clip.contains({frame.midX(), frame.midY()}) && !coveredIn(occlusion, *view, view->bounds(), *window, clip)) {
    into.push_back(ShownView{view, window, onScreen(frame, *window)});
  }
  const Rect inside = clipFor(*view, clip, *window);
  for (const auto& subview : view->subviews()) collect(subview, window, inside, occlusion, into);
}

// The views from the window down to `view`.
std::vector<const View*> chainTo(const View& view) {
  std::vector<const View*> chain;
  for (const View* at = &view; at != nullptr; at = at->superview().get()) chain.push_back(at);
  std::reverse(chain.begin(), chain.end());
  return chain;
}

// Whether `a` is drawn over `b`: below their common holder, a's branch comes
// later among its subviews. A view holding the other is drawn under it.
bool drawnAfter(const View& a, const View& b) {
  const auto chainA = chainTo(a), chainB = chainTo(b);
  size_t common = 0;
  while (common < chainA.size() && common < chainB.size() && chainA[common] == chainB[common]) ++common;
  if (common == 0 || common == chainA.size() || common == chainB.size()) return false;
  const auto& siblings = chainA[common - 1]->subviews();
  const auto indexOf = [&siblings](const View* view) {
    return std::find_if(siblings.begin(), siblings.end(), [view](const auto& s) { return s.get() == view; });
  };
  return indexOf(chainA[common]) > indexOf(chainB[common]);
}

// A view's drawn text in its bounds: the letters' box and the room the view
// gives them.
struct DrawnText {
  Rect letters;
  Rect room;
};

// The room a line leaves above and below the letters of `font`, half its
// leading, by the installed measurer.
double halfLeading(const Font& font) {
  const double line =
      graphics::TextMeasurer::installed()->sizeFor(graphics::AttributedString(" ", {.font = font}), 0).height;
  return std::max(0.0, (line - font.pointSize) / 2);
}

// The largest font of a label's text: its lines are that font's height.
Font largestFont(const Label& label) {
  Font largest = label.font();
  if (const auto& attributed = label.attributedText()) {
    for (const auto& run : attributed->runs()) {
      if (run.attributes.font && run.attributes.font->pointSize > largest.pointSize) largest = *run.attributes.font;
    }
  }
  return largest;
}

std::optional<DrawnText> drawnText(const View& view) {
  Rect frame, room;
  double leading = 0;
  if (const auto* label = dynamic_cast<const Label*>(&view)) {
    frame = label->textFrame();
    room = label->bounds();
    leading = halfLeading(largestFont(*label));
  } else if (const auto* field = dynamic_cast<const TextField*>(&view)) {
    if (field->isEditing()) return std::nullopt;
    frame = field->textFrame();
    room = field->textArea();
    room.origin.x += field->bounds().origin.x;
    room.origin.y += field->bounds().origin.y;
    leading = halfLeading(field->font());
  } else {
    return std::nullopt;
  }
  if (frame.size.width <= 0 && frame.size.height <= 0) return std::nullopt;
  if (frame.size.height > 2 * leading) {
    frame.origin.y += leading;
    frame.size.height -= 2 * leading;
  }
  return DrawnText{frame, room};
}

// Frames are laid out in whole or half points; a text that measures a
// fraction more still fits.
constexpr double kTolerance = 0.5;

bool within(const Rect& inner, const Rect& outer) {
  return inner.minX() >= outer.minX() - kTolerance && inner.maxX() <= outer.maxX() + kTolerance &&
         inner.minY() >= outer.minY() - kTolerance && inner.maxY() <= outer.maxY() + kTolerance;
}

}  // namespace

std::optional<std::string> shownText(const View& view) {
  if (const auto* label = dynamic_cast<const Label*>(&view)) return label->text();
  if (const auto* button = dynamic_cast<const Button*>(&view)) return button->currentTitle();
  // A secure field shows its bullets, never what was typed.
  if (const auto* field = dynamic_cast<const TextField*>(&view); field && field->isSecureTextEntry()) {
    return field->displayedText();
  }
  if (const auto* input = dynamic_cast<const TextInput*>(&view)) return input->text();
  return std::nullopt;
}

std::optional<ShownView> frontMostShownView(const std::string& name) {
  runPasses();  // frames as they will be drawn
  const Occlusion occlusion;
  const auto windows = Window::windows();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    const auto& window = *it;
    if (window->isHidden()) continue;
    if (auto found = find(window, name, *window, window->bounds(), occlusion)) {
      Rect frame = found->view->convertRectToView(found->part, window.get());
      frame.origin.x += window->frame().origin.x;
      frame.origin.y += window->frame().origin.y;
      return ShownView{found->view, window, frame};
    }
  }
  return std::nullopt;
}

std::vector<ShownView> shownViews() {
  runPasses();
  const Occlusion occlusion;
  std::vector<ShownView> views;
  for (const auto& window : Window::windows()) {
    if (!window->isHidden()) collect(window, window, window->bounds(), occlusion, views);
  }
  return views;
}

std::vector<TextOverflow> overflowingTexts() {
  std::vector<TextOverflow> found;
  for (const ShownView& shown : shownViews()) {
    const auto drawn = drawnText(*shown.view);
    if (!drawn) continue;
    // In the window's points: the room, narrowed by each clipping holder up
    // to a scroll view, which moves its content into view.
    const Window* window = shown.window.get();
    const Rect letters = shown.view->convertRectToView(drawn->letters, window);
    Rect visible = shown.view->convertRectToView(drawn->room, window);
    std::optional<Rect> clip;
    const auto narrow = [&clip](const Rect& by) { clip = clip ? intersection(*clip, by) : by; };
    bool scrolls = false;
    for (auto at = shown.view->superview(); at && at.get() != window && !scrolls; at = at->superview()) {
      scrolls = dynamic_cast<const ScrollView*>(at.get()) != nullptr;
      if (!scrolls && at->clipsToBounds()) narrow(at->convertRectToView(at->bounds(), window));
    }
    if (!scrolls) narrow(window->bounds());
    if (clip) {
      // Clipped away whole, the text is not seen at all (a row folded shut).
      if (intersection(letters, *clip).isEmpty()) continue;
      visible = intersection(visible, *clip);
    }
    if (within(letters, visible)) continue;
    const Point origin = window->frame().origin;
    const auto onScreen = [&origin](Rect r) {
      r.origin.x += origin.x;
      r.origin.y += origin.y;
      return r;
    };
    std::string text = shownText(*shown.view).value_or("");
    if (const auto* field = dynamic_cast<const TextField*>(shown.view.get()); field && text.empty()) {
      text = field->placeholder();
    }
    found.push_back(TextOverflow{shown, std::move(text), onScreen(letters), onScreen(visible)});
  }
  return found;
}

std::shared_ptr<ViewController> shownController(const Window& window) {
  auto shown = window.rootViewController();
  while (shown && shown->presentedViewController()) shown = shown->presentedViewController();
  while (shown) {
    std::shared_ptr<ViewController> inner;
    if (shown->isKindOfClass("NavigationController")) {
      inner = static_cast<NavigationController&>(*shown).topViewController();
    } else if (shown->isKindOfClass("TabBarController")) {
      inner = static_cast<TabBarController&>(*shown).selectedViewController();
    }
    if (!inner) break;
    shown = inner;
  }
  return shown;
}

std::shared_ptr<ViewController> frontMostShownController() {
  const auto windows = Window::windows();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    if ((*it)->isHidden() || !(*it)->rootViewController()) continue;
    return shownController(**it);
  }
  return nullptr;
}

bool touchReaches(const ShownView& shown) {
  const Point onScreen{shown.frameOnScreen.midX(), shown.frameOnScreen.midY()};
  // A shown window in front that takes the touch there covers the view.
  const auto windows = Window::windows();
  for (auto it = windows.rbegin(); it != windows.rend() && *it != shown.window; ++it) {
    const auto& window = *it;
    if (window->isHidden() || !window->frame().contains(onScreen)) continue;
    if (window->hitTest({onScreen.x - window->frame().origin.x, onScreen.y - window->frame().origin.y})) return false;
  }
  const Point middle{onScreen.x - shown.window->frame().origin.x, onScreen.y - shown.window->frame().origin.y};
  auto hit = shown.window->hitTest(middle);
  if (!hit) return false;
  if (hit == shown.view || hit->isDescendantOf(*shown.view)) return true;
  // A view that takes no touches itself (a label) passes them to the one
  // holding it or to one behind it; it is covered only by one in front.
  return !shown.view->isUserInteractionEnabled() && !drawnAfter(*hit, *shown.view);
}

void tapInTheMiddle(const ShownView& shown) {
  Touch touch;
  touch.id = 1;
  touch.locationInWindow = {shown.frameOnScreen.midX() - shown.window->frame().origin.x,
                            shown.frameOnScreen.midY() - shown.window->frame().origin.y};
  touch.timestamp = currentMediaTime();
  touch.phase = TouchPhase::began;
  shown.window->sendTouch(touch);
  touch.phase = TouchPhase::ended;
  shown.window->sendTouch(touch);
}

}  // namespace platform::ui
