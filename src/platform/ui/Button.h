#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/graphics/Image.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace platform::ui {

// A button: per control state a title, a title colour, an image and a
// background image, shown by its subviews (background image view, image
// view, title label). A state without a value of its own shows the normal
// state's, as the platform does. The background fills the bounds; the image
// and the title fill the bounds less the content insets.
class Button : public Control {
 public:
  UI_VIEW_CLASS(Button, Control)
  using Image = std::shared_ptr<const graphics::Image>;

  // Use create(), which also puts the subviews into the tree.
  explicit Button(const Rect& frame = {});
  static std::shared_ptr<Button> create(const Rect& frame = {}) { return make<Button>(frame); }
  // A subclass made as create() makes a button.
  template <class T, class... Args>
  static std::shared_ptr<T> make(Args&&... args) {
    auto button = std::make_shared<T>(std::forward<Args>(args)...);
    static_cast<Button&>(*button).addParts();
    return button;
  }

  // None removes the state's own title.
  void setTitle(std::optional<std::string> title, ControlState state);
  // The state's own title, else the normal title.
  std::optional<std::string> titleForState(ControlState state) const;
  std::optional<std::string> currentTitle() const { return titleForState(state()); }
  void setTitleColor(std::optional<Color> color, ControlState state);
  Color titleColorForState(ControlState state) const;
  void setImage(Image image, ControlState state);
  Image imageForState(ControlState state) const;
  Image currentImage() const { return imageForState(state()); }
  void setBackgroundImage(Image image, ControlState state);
  Image backgroundImageForState(ControlState state) const;
  Image currentBackgroundImage() const { return backgroundImageForState(state()); }

  const EdgeInsets& contentEdgeInsets() const { return contentEdgeInsets_; }
  void setContentEdgeInsets(const EdgeInsets& insets);

  // The current image's size and the current title's on one line (in the
  // title label's font) side by side, the taller one's height, plus the
  // content insets; the same whatever `size` is.
  Size sizeThatFits(const Size& size) const override;
  Size intrinsicContentSize() const override { return sizeThatFits({}); }

  const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<ImageView>& imageView() const { return imageView_; }

  // Runs on touch-up-inside.
  void addAction(std::function<void()> action);
  using Control::addAction;

 protected:
  void stateDidChange() override { showCurrentState(); }
  void frameDidChange() override;

 private:
  void addParts();
  template <class T>
  static std::optional<T> lookUp(const std::map<ControlState, T>& table, ControlState state);
  void showCurrentState();
  void placeContent();

  std::map<ControlState, std::string> titles_;
  std::map<ControlState, Color> titleColors_;
  std::map<ControlState, Image> images_;
  std::map<ControlState, Image> backgroundImages_;
  std::shared_ptr<ImageView> backgroundView_;
  std::shared_ptr<ImageView> imageView_;
  std::shared_ptr<Label> titleLabel_;
  EdgeInsets contentEdgeInsets_;
};

}  // namespace platform::ui
