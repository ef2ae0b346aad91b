/*
 * Walks a view tree and collects the views that meet all the conditions set, and words views and
 * trees for failure messages. The setters each store a condition and return the query, so calls
 * chain; setting one again replaces it. The search tests every view from the root down, and a
 * condition left unset lets any view pass. No passes are run, so the answers reflect the frames as
 * they stand.
 */
#include "support/ui/UiQuery.h"

#include <functional>
#include <sstream>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"

namespace tarlin::test {

using platform::ui::View;

UiQuery& UiQuery::identifier(std::string id) {
  identifier_ = std::move(id);
  return *this;
}
UiQuery& UiQuery::tag(long tag) {
  tag_ = tag;
  return *this;
}
UiQuery& UiQuery::kindOf(std::string className) {
  className_ = std::move(className);
  return *this;
}
UiQuery& UiQuery::text(std::string text) {
  text_ = std::move(text);
  return *this;
}
UiQuery& UiQuery::within(std::shared_ptr<View> ancestor) {
  within_ = std::move(ancestor);
  return *this;
}
UiQuery& UiQuery::visibleOnly() {
  visibleOnly_ = true;
  return *this;
}

std::optional<std::string> UiQuery::shownText(const View& view) {
  // A button without a title answers an empty string, while a view of a kind that shows no text
  // answers nullopt.
  if (const auto* button = dynamic_cast<const platform::ui::Button*>(&view)) return button->currentTitle().value_or("");
  if (const auto* label = dynamic_cast<const platform::ui::Label*>(&view)) return label->text();
  if (const auto* text = dynamic_cast<const platform::ui::TextView*>(&view)) return text->text();
  return std::nullopt;
}

bool UiQuery::isShown(const View& view) {
  for (const View* v = &view; v != nullptr; v = v->superview().get()) {
    // Each view's alpha is judged alone, not multiplied along the way: a view at 0.1 inside
    // another at 0.1 still counts as shown.
    if (v->isHidden() || v->alpha() <= 0.01) return false;
  }
  return true;
}

bool UiQuery::matches(const View& view) const {
  if (identifier_ && view.accessibilityIdentifier() != *identifier_) return false;
  if (tag_ && view.tag() != *tag_) return false;
  if (className_ && !view.isKindOfClass(*className_)) return false;
  // Compares optionals, so a view that shows no text never matches, not even an empty text.
  if (text_ && shownText(view) != text_) return false;
  // The ancestor itself is excluded explicitly, because isDescendantOf counts a view as its own
  // descendant.
  if (within_ && (&view == within_.get() || !view.isDescendantOf(*within_))) return false;
  if (visibleOnly_) {
    if (!isShown(view)) return false;
    // Compared in the root's coordinates. A view that merely touches an edge is out: with a root
    // 320 wide, one starting at x 320 fails. Clipping by views in between is not considered.
    const platform::ui::Rect inRoot = view.convertRectToView(view.bounds(), root_.get());
    const platform::ui::Rect b = root_->bounds();
    if (inRoot.maxX() <= b.minX() || inRoot.minX() >= b.maxX() || inRoot.maxY() <= b.minY() ||
        inRoot.minY() >= b.maxY()) {
      return false;
    }
  }
  return true;
}

std::vector<std::shared_ptr<View>> UiQuery::all() const {
  std::vector<std::shared_ptr<View>> found;
  const std::function<void(const std::shared_ptr<View>&)> walk = [&](const std::shared_ptr<View>& v) {
    if (matches(*v)) found.push_back(v);
    // Subviews are searched whether or not their parent matched, so nested matches are all found.
    for (const auto& s : v->subviews()) walk(s);
  };
  if (root_) walk(root_);
  return found;
}

std::string UiQuery::describe() const {
  std::ostringstream out;
  out << "{";
  if (identifier_) out << " identifier \"" << *identifier_ << "\"";
  if (tag_) out << " tag " << *tag_;
  if (className_) out << " kind of " << *className_;
  if (text_) out << " text \"" << *text_ << "\"";
  if (within_) out << " within a " << within_->className();
  if (visibleOnly_) out << " visible";
  out << " }";
  return out.str();
}

std::string UiQuery::dump(const View& root) {
  std::ostringstream out;
  const std::function<void(const View&, int)> walk = [&](const View& v, int depth) {
    out << std::string(2 * depth, ' ') << v.className() << " " << v.frame();
    if (!v.accessibilityIdentifier().empty()) out << " id=\"" << v.accessibilityIdentifier() << "\"";
    if (v.tag() != 0) out << " tag=" << v.tag();
    // Tag, text, alpha and the like are printed only when they differ from the usual value, which
    // keeps the lines short.
    if (auto text = shownText(v); text && !text->empty()) out << " text=\"" << *text << "\"";
    if (v.isHidden()) out << " hidden";
    if (v.alpha() != 1) out << " alpha=" << v.alpha();
    out << "\n";
    for (const auto& s : v.subviews()) walk(*s, depth + 1);
  };
  walk(root, 0);
  return out.str();
}

}  // namespace tarlin::test
