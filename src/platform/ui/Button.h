#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Label.h"

namespace platform::ui {

// Control states as bits; normal is none of them.
enum class ControlState : uint32_t {
  normal = 0,
  highlighted = 1u << 0,
  disabled = 1u << 1,
  selected = 1u << 2,
};

// A button: a title per control state shown by its title label (a subview),
// and actions that a tap runs. A state without a title of its own shows the
// normal title, as the platform does.
class Button : public View {
 public:
  // Use create(), which also puts the title label into the tree.
  explicit Button(const Rect& frame = {});
  static std::shared_ptr<Button> create(const Rect& frame = {});

  // None removes the state's own title.
  void setTitle(std::optional<std::string> title, ControlState state);
  // The state's own title, else the normal title.
  std::optional<std::string> titleForState(ControlState state) const;
  std::optional<std::string> currentTitle() const { return titleForState(state()); }
  const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }

  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  bool isSelected() const { return selected_; }
  void setSelected(bool selected);
  // The current state: disabled, then selected; normal otherwise.
  ControlState state() const;

  // Actions run in the order they were added.
  void addAction(std::function<void()> action);
  // A user's tap: runs the actions when the button is enabled and neither it
  // nor a view above it is hidden; whether they ran.
  bool tap();

 private:
  void showCurrentTitle();

  std::map<ControlState, std::string> titles_;
  std::shared_ptr<Label> titleLabel_;
  bool enabled_ = true;
  bool selected_ = false;
  std::vector<std::function<void()>> actions_;
};

}  // namespace platform::ui
