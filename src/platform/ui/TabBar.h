#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TabBarItem.h"

namespace platform::ui {

// The view of one tab bar item: its image above its title. Templates (and
// automatic images) show in the bar's tint for the state; images whose
// rendering mode is alwaysOriginal in their own colours.
class TabBarButton : public Control {
 public:
  UI_VIEW_CLASS(TabBarButton, Control)
  // Use create(), which also puts the subviews into the tree.
  explicit TabBarButton(const Rect& frame = {});
  static std::shared_ptr<TabBarButton> create(const Rect& frame = {});

  const std::shared_ptr<ImageView>& imageView() const { return imageView_; }
  const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<Label>& badgeLabel() const { return badgeLabel_; }
  // The colour the shown image was tinted in; none when shown as it is.
  const std::optional<Color>& imageTint() const { return imageTint_; }
  void show(const TabBarItem& item, bool selected, const Color& selectedTint, const Color& unselectedTint);

 protected:
  void layoutSubviews() override;

 private:
  std::shared_ptr<ImageView> imageView_;
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<Label> badgeLabel_;
  std::optional<Color> imageTint_;
};

// The bar of a tab bar controller: kHeight points, one button per item in
// equal widths, a background (the platform's light fill, or the background
// image when one is set; a transparent image shows nothing) and a top line
// (a hairline, or the shadow image when one is set). A tap on an enabled
// item's button calls onTap with its index; nothing else does.
class TabBar : public View {
 public:
  UI_VIEW_CLASS(TabBar, View)
  static constexpr double kHeight = 49;
  using Image = std::shared_ptr<const graphics::Image>;

  // Use create(), which also puts the background and line into the tree.
  explicit TabBar(const Rect& frame = {});
  static std::shared_ptr<TabBar> create(const Rect& frame = {});

  const std::vector<std::shared_ptr<TabBarItem>>& items() const { return items_; }
  void setItems(std::vector<std::shared_ptr<TabBarItem>> items);
  std::shared_ptr<TabBarItem> selectedItem() const { return selected_.lock(); }
  void setSelectedItem(const std::shared_ptr<TabBarItem>& item);
  const std::vector<std::shared_ptr<TabBarButton>>& buttons() const { return buttons_; }

  const Image& backgroundImage() const { return backgroundImage_; }
  void setBackgroundImage(Image image);
  const Image& shadowImage() const { return shadowImage_; }
  void setShadowImage(Image image);
  const std::shared_ptr<ImageView>& backgroundView() const { return backgroundView_; }
  const std::shared_ptr<ImageView>& shadowView() const { return shadowView_; }
  Color tintColor{0, 0.48, 1, 1};
  Color unselectedItemTintColor = Color::fromWhite(0.57);

  // Puts a view above the bar's background and below the item buttons.
  void addBackgroundSubview(const std::shared_ptr<View>& view);

  std::function<void(size_t index)> onTap;

 protected:
  void layoutSubviews() override;

 private:
  void refresh();

  std::vector<std::shared_ptr<TabBarItem>> items_;
  std::vector<std::shared_ptr<TabBarButton>> buttons_;
  std::weak_ptr<TabBarItem> selected_;
  Image backgroundImage_, shadowImage_;
  std::shared_ptr<ImageView> backgroundView_;
  std::shared_ptr<ImageView> shadowView_;
};

}  // namespace platform::ui
