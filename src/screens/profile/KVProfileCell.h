#pragma once

#include <memory>

#include "screens/profile/KVProfileCellModel.h"
#include "ui/lists/KVMDTableViewCell.h"

namespace platform::ui {
class ImageView;
class Label;
}  // namespace platform::ui

// A row of the Me page in one of its two layouts, chosen by the reuse
// identifier it is made with: "KVProfileCell" (icon, title, arrow) or
// "KVProfileLogoutCell" (the title alone, centred in the tint colour). Make it
// with TableViewCell::make<KVProfileCell>(style, identifier). Main thread.
class KVProfileCell : public KVMDTableViewCell {
 public:
  UI_VIEW_CLASS(KVProfileCell, KVMDTableViewCell)
  static constexpr const char* kReuseIdentifier = "KVProfileCell";
  static constexpr const char* kLogoutReuseIdentifier = "KVProfileLogoutCell";
  static constexpr double kHeight = 50;
  using KVMDTableViewCell::KVMDTableViewCell;

  std::shared_ptr<platform::ui::ImageView> imageViewIcon() const { return imageViewIcon_.lock(); }
  std::shared_ptr<platform::ui::ImageView> imageViewArrow() const { return imageViewArrow_.lock(); }
  std::shared_ptr<platform::ui::Label> labelItemName() const { return labelItemName_.lock(); }
  std::shared_ptr<platform::ui::View> buttonContainerView() const { return buttonContainerView_.lock(); }

  // The model's title and the picture of its icon name.
  void configureWithModel(const KVProfileCellModelPtr& model);
  void setHighlighted(bool highlighted, bool animated) override;
  using KVMDTableViewCell::setHighlighted;

 protected:
  void build() override;
  void layoutSubviews() override;

 private:
  bool isLogoutLayout() const { return reuseIdentifier() == kLogoutReuseIdentifier; }

  std::weak_ptr<platform::ui::ImageView> imageViewIcon_;
  std::weak_ptr<platform::ui::ImageView> imageViewArrow_;
  std::weak_ptr<platform::ui::Label> labelItemName_;
  std::weak_ptr<platform::ui::View> buttonContainerView_;
};
