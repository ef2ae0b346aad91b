#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace tarlin::test {

// Finds views in a tree the way a test names them: by accessibility
// identifier, tag, class (kind of), the text they show (a label's text, a
// button's current title, a text view's text), within a view, and shown
// only (no hidden or transparent view on the way up, some part inside the
// root's bounds). Conditions combine; the root itself is searched too.
class UiQuery {
 public:
  explicit UiQuery(std::shared_ptr<platform::ui::View> root) : root_(std::move(root)) {}

  UiQuery& identifier(std::string id);
  UiQuery& tag(long tag);
  UiQuery& kindOf(std::string className);
  UiQuery& text(std::string text);
  UiQuery& within(std::shared_ptr<platform::ui::View> ancestor);
  UiQuery& visibleOnly();

  // Every match, depth first, back to front.
  std::vector<std::shared_ptr<platform::ui::View>> all() const;
  // The one match as T. None, several or another class is a test failure
  // with the conditions and a dump of the tree; the result is then null.
  template <class T = platform::ui::View>
  std::shared_ptr<T> one() const {
    auto found = all();
    if (found.size() != 1) {
      ADD_FAILURE() << "expected one view " << describe() << ", found " << found.size() << " in\n" << dump(*root_);
      return nullptr;
    }
    auto typed = std::dynamic_pointer_cast<T>(found.front());
    if (!typed) ADD_FAILURE() << "the view " << describe() << " is a " << found.front()->className();
    return typed;
  }

  // The text a view shows, if it is one that shows text.
  static std::optional<std::string> shownText(const platform::ui::View& view);
  // Whether the view and every view above it are shown and not transparent.
  static bool isShown(const platform::ui::View& view);
  // One line a view, indented by depth: class, frame, identifier, tag,
  // text, hidden and alpha.
  static std::string dump(const platform::ui::View& root);

 private:
  bool matches(const platform::ui::View& view) const;
  std::string describe() const;

  std::shared_ptr<platform::ui::View> root_;
  std::optional<std::string> identifier_, className_, text_;
  std::optional<long> tag_;
  std::shared_ptr<platform::ui::View> within_;
  bool visibleOnly_ = false;
};

}  // namespace tarlin::test
