/*
 * Keeps the window list, runs layout and display passes over it, and routes touches to views and
 * gesture recognisers. schedulePasses() marks passes as due, and a hook at the end of a main loop
 * turn calls runPasses(), which lays out the whole list before displaying it. Window and the free
 * functions share one registry. Each finger has a session in its window, opened when a touch lands
 * on a view and dropped when it ends or is cancelled.
 */
#include "platform/ui/Window.h"

#include <algorithm>
#include <atomic>

#include "base/SharedInstance.h"
#include "platform/Dispatch.h"
#include "platform/ui/Control.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/LayerActivity.h"
#include "platform/ui/UiPasses.h"
#include "platform/ui/UiThread.h"
#include "platform/ui/ViewController.h"

namespace platform::ui {

namespace {

struct Registry {
  std::vector<std::weak_ptr<Window>> windows;
  std::weak_ptr<Window> key;
  // Only grows, so a window given a fresh number sorts in front of the others at its level.
  uint64_t nextOrder = 0;
  bool passesDue = false;
  bool hookInstalled = false;
  uint64_t passesRun = 0;
  std::vector<std::function<void()>> afterPasses;
};

Registry& registry() {
  // The windows are held weakly; a test forgets which one was key.
  static auto* r = base::withResetHook(new Registry, [] { registry().key.reset(); });
  return *r;
}

void layoutTree(View& v) { v.layoutIfNeeded(); }

void displayTree(View& v) {
  v.displayIfNeeded();
  // A copy with strong references, so a display that changes the subview list cannot upset this
  // loop.
  std::vector<std::shared_ptr<View>> subs = v.subviews();
  for (const auto& s : subs) displayTree(*s);
}

// Whether an enabled control lies between the touched view (included) and
// the recogniser's view (excluded).
bool controlBelow(const View& hit, const View& recognizerView) {
  for (auto v = const_cast<View&>(hit).shared_from_this(); v && v.get() != &recognizerView; v = v->superview()) {
    if (v->isKindOfClass("Control") && static_cast<const Control&>(*v).isEnabled()) return true;
  }
  return false;
}

// Whether an enabled control between the touched view (included) and the
// recogniser's view (excluded) drags with the finger at `point` (window).
bool dragControlBelow(const View& hit, const View& recognizerView, const Point& point) {
  for (auto v = const_cast<View&>(hit).shared_from_this(); v && v.get() != &recognizerView; v = v->superview()) {
    if (!v->isKindOfClass("Control")) continue;
    const auto& control = static_cast<const Control&>(*v);
    if (control.isEnabled() && control.tracksDragAt(control.convertPointFromView(point, nullptr))) return true;
  }
  return false;
}

}  // namespace

void schedulePasses() {
  Registry& r = registry();
  r.passesDue = true;
  if (!r.hookInstalled) {
    r.hookInstalled = true;
    setMainLoopTurnEndHook([] {
      if (registry().passesDue) runPasses();
    });
  }
}

void runPasses() {
  // Cleared before the work starts, so passes scheduled by layout, display or the queued work stay
  // due for another run.
  registry().passesDue = false;
  ++registry().passesRun;
  const auto windows = Window::windows();
  for (const auto& w : windows) layoutTree(*w);
  for (const auto& w : windows) displayTree(*w);
  // Moved out first: work that calls afterPasses() adds to the next run's list, not to the one
  // being walked.
  std::vector<std::function<void()>> after = std::move(registry().afterPasses);
  registry().afterPasses.clear();
  for (const auto& work : after) work();
}

uint64_t passesRun() { return registry().passesRun; }

namespace {
int motions = 0;  // main thread
}  // namespace

Motion::Motion() {
  assertUiThread("Motion");
  ++motions;
}
Motion::~Motion() { --motions; }
int motionsRunning() { return motions; }

namespace {
// Atomic, so the count stays right if a PendingChange is destroyed on another thread; only its
// creation is asserted to be on the UI thread.
std::atomic<int> pending{0};
}  // namespace

PendingChange::PendingChange() {
  assertUiThread("PendingChange");
  ++pending;
}
PendingChange::~PendingChange() { --pending; }
int pendingChanges() { return pending.load(); }

// Empty work is dropped. Scheduling passes here makes the work run even when nothing else has
// asked for them.
void afterPasses(std::function<void()> work) {
  if (!work) return;
  registry().afterPasses.push_back(std::move(work));
  schedulePasses();
}

Window::Window(const Rect& frame) : View(frame) {
  layer()->setIsWindowRoot(true);
  setHidden(true);
}

Window::~Window() {
  auto& list = registry().windows;
  // This window's own weak entry has already expired, since its last shared owner is gone, so the
  // sweep removes it too.
  list.erase(std::remove_if(list.begin(), list.end(), [](const auto& w) { return w.expired(); }), list.end());
}

std::shared_ptr<Window> Window::create() { return create(Screen::main().bounds()); }

std::shared_ptr<Window> Window::create(const Rect& frame) {
  auto window = std::make_shared<Window>(frame);
  registerWindow(window);
  return window;
}

void Window::registerWindow(const std::shared_ptr<Window>& window) {
  window->order_ = registry().nextOrder++;
  registry().windows.push_back(window);
}

void Window::makeKeyAndVisible() {
  setHidden(false);
  // With two windows at one level numbered 0 and 1, showing the first gives it 2, so it now sorts
  // after the second and lies in front.
  order_ = registry().nextOrder++;
  makeKeyWindow();
  schedulePasses();
  // The local copy keeps the controller alive should its appearance callbacks set another root.
  if (auto root = root_) {
    root->beginAppearanceTransition(true, false);
    root->endAppearanceTransition();
  }
}

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
  if (controller == root_) return;
  std::shared_ptr<ViewController> former = std::move(root_);
  root_ = std::move(controller);
  const bool shown = !isHidden();
  if (former) {
    if (shown) former->beginAppearanceTransition(false, false);
    // isViewLoaded() is asked first because view() would load a view merely to remove it. The
    // superview check leaves alone a view that has since moved elsewhere.
    if (former->isViewLoaded() && former->view()->superview().get() == this) former->view()->removeFromSuperview();
    if (shown) former->endAppearanceTransition();
  }
  if (!root_) return;
  // Loading the new root's view may set another root (a launch screen that
  // routes at once): the root set last wins, and this one's view stays out.
  const std::shared_ptr<ViewController> root = root_;
  const std::shared_ptr<View> view = root->view();
  if (root_ != root) return;
  view->setFrame(bounds());
  insertSubviewAtIndex(view, 0);
  if (shown) {
    root->beginAppearanceTransition(true, false);
    root->endAppearanceTransition();
  }
  schedulePasses();
}

void Window::makeKeyWindow() { registry().key = selfAs<Window>(); }

bool Window::isKeyWindow() const { return registry().key.lock().get() == this; }

std::vector<std::shared_ptr<Window>> Window::windows() {
  std::vector<std::shared_ptr<Window>> alive;
  for (const auto& w : registry().windows) {
    if (auto s = w.lock()) alive.push_back(s);
  }
  std::stable_sort(alive.begin(), alive.end(), [](const auto& a, const auto& b) {
    // Level decides first: a window at level 1000 follows one at level 0 whatever their order
    // numbers.
    if (a->level_ != b->level_) return a->level_ < b->level_;
    return a->order_ < b->order_;
  });
  return alive;
}

std::shared_ptr<Window> Window::keyWindow() { return registry().key.lock(); }

void Window::screenBoundsChanged(const Rect& former, const Rect& now) {
  if (former == now) return;
  for (const auto& window : windows()) {
    if (window->frame() != former) continue;
    // Read before the frame changes, as the size that filling subviews still have. If a window
    // goes from 320x568 to 568x320, a subview framed 320x568 at the origin takes the new bounds,
    // while a 320x44 bar keeps its frame.
    const Rect filled = window->bounds();
    window->setFrame(now);
    for (const auto& view : window->subviews()) {
      if (view->frame() == filled) view->setFrame(window->bounds());
    }
    window->setNeedsLayout();
  }
  schedulePasses();
}

void Window::recognized(Session& session, GestureRecognizer& winner) {
  for (const auto& other : session.recognizers) {
    if (other.get() == &winner || other->isDone()) continue;
    auto da = winner.delegate.lock();
    auto db = other->delegate.lock();
    // One consenting delegate is enough, and each is asked with its own recogniser first. With no
    // delegate on either side, the other recogniser is cancelled.
    const bool together = (da && da->gestureRecognizerShouldRecognizeSimultaneouslyWith(winner, *other)) ||
                          (db && db->gestureRecognizerShouldRecognizeSimultaneouslyWith(*other, winner));
    if (!together) other->cancel();
  }
  if (winner.cancelsTouchesInView && !session.viewCancelled) {
    // Set before the view is told, so the view hears of the cancellation once and sendTouch()
    // withholds the rest of this finger's events from it.
    session.viewCancelled = true;
    if (auto view = session.view.lock()) {
      // Only the phase and the view are filled in, so touchesCancelled() cannot rely on this
      // touch's id or location.
      Touch cancelled;
      cancelled.phase = TouchPhase::cancelled;
      cancelled.view = view;
      view->touchesCancelled({cancelled});
    }
  }
}

void Window::sendTouch(Touch touch) {
  // Keeps the window alive to the end of the call, even if a handler releases it.
  std::shared_ptr<Window> keep = selfAs<Window>();
  if (touch.phase == TouchPhase::began) {
    sessions_.erase(touch.id);
    std::shared_ptr<View> hit = hitTest(touch.locationInWindow);
    // Without a hit no session is opened, so later events for this finger are ignored.
    if (!hit) return;
    touch.view = hit;
    Session& session = sessions_[touch.id];
    session.view = hit;
    // Walks outwards from the touched view, so recognisers on inner views receive each event
    // before those further out.
    for (auto v = hit; v; v = v->superview()) {
      for (const auto& r : v->gestureRecognizers()) {
        if (!r->isEnabled()) continue;
        // For a tap on an enabled button inside a panel, the panel's tap recogniser is skipped.
        // One on the button itself stays, because the search stops before the recogniser's own
        // view.
        if (dynamic_cast<TapGestureRecognizer*>(r.get()) && controlBelow(*hit, *v)) continue;
        if ((dynamic_cast<PanGestureRecognizer*>(r.get()) || dynamic_cast<SwipeGestureRecognizer*>(r.get())) &&
            dragControlBelow(*hit, *v, touch.locationInWindow)) {
          continue;
        }
        if (auto d = r->delegate.lock(); d && !d->gestureRecognizerShouldReceiveTouch(*r, touch)) continue;
        session.recognizers.push_back(r);
      }
    }
    const int id = touch.id;
    std::weak_ptr<Window> weak = keep;
    for (const auto& r : session.recognizers) {
      // The session is looked up by id at the time of the call, since it may have ended by then.
      // The weak window keeps a stored callback from prolonging the window's life.
      r->begin(touch, [weak, id](GestureRecognizer& winner) {
        auto w = weak.lock();
        if (!w) return;
        auto it = w->sessions_.find(id);
        if (it != w->sessions_.end()) w->recognized(it->second, winner);
      });
    }
    // A recogniser may already have won inside begin(), in which case touchesBegan() is withheld.
    if (!session.viewCancelled) hit->touchesBegan({touch});
    return;
  }
  auto it = sessions_.find(touch.id);
  if (it == sessions_.end()) return;
  std::shared_ptr<View> view = it->second.view.lock();
  touch.view = view;
  // Copied because a recogniser's handler may change sessions_ while the loop runs. For the same
  // reason the session is looked up again afterwards.
  std::vector<std::shared_ptr<GestureRecognizer>> recognizers = it->second.recognizers;
  for (const auto& r : recognizers) {
    if (touch.phase == TouchPhase::moved) r->move(touch);
    if (touch.phase == TouchPhase::ended) r->end(touch);
    if (touch.phase == TouchPhase::cancelled) r->cancel();
  }
  it = sessions_.find(touch.id);
  if (it == sessions_.end()) return;
  // Read after the recognisers have run, so a win on this very event counts. When a tap is
  // recognised in end() and cancels touches, the view gets touchesCancelled() from recognized()
  // and no touchesEnded().
  const bool cancelled = it->second.viewCancelled;
  const bool last = touch.phase == TouchPhase::ended || touch.phase == TouchPhase::cancelled;
  // Erased before the view is called, so a handler that sends a new touch under the same id keeps
  // its fresh session.
  if (last) sessions_.erase(it);
  if (!view || cancelled) return;
  if (touch.phase == TouchPhase::moved) view->touchesMoved({touch});
  if (touch.phase == TouchPhase::ended) view->touchesEnded({touch});
  if (touch.phase == TouchPhase::cancelled) view->touchesCancelled({touch});
}

}  // namespace platform::ui
