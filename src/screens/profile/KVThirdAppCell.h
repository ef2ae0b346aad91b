#pragma once

#include <memory>

#include "screens/profile/KVThirdAppCellModel.h"
#include "ui/lists/KVMDTableViewCell.h"

namespace platform::ui {
class ImageView;
class Label;
}  // namespace platform::ui

// A row of the connected-apps screen: icon, title, arrow, and the connected
// account's nickname beside the title (simplified Chinese) or on a second
// line (every other interface language). Make it with
// TableViewCell::make<KVThirdAppCell>(style, "KVThirdAppCell"). Main thread.
class KVThirdAppCell : public KVMDTableViewCell {
 public:
  UI_VIEW_CLASS(KVThirdAppCell, KVMDTableViewCell)
  static constexpr const char* kReuseIdentifier = "KVThirdAppCell";
  using KVMDTableViewCell::KVMDTableViewCell;

  std::shared_ptr<platform::ui::ImageView> imageViewIcon() const { return imageViewIcon_.lock(); }
  std::shared_ptr<platform::ui::ImageView> imageViewArrow() const { return imageViewArrow_.lock(); }
  std::shared_ptr<platform::ui::Label> labelItemName() const { return labelItemName_.lock(); }
  std::shared_ptr<platform::ui::Label> labelItemNickName() const { return labelItemNickName_.lock(); }
  std::shared_ptr<platform::ui::Label> ENlabelItemNickName() const { return ENlabelItemNickName_.lock(); }

  // Title, icon picture, and the nickname into both nickname labels.
  void configureWithModel(const KVThirdAppCellModelPtr& model);
  void setHighlighted(bool highlighted, bool animated) override;
  using KVMDTableViewCell::setHighlighted;

 protected:
  void build() override;
  void layoutSubviews() override;

 private:
  std::weak_ptr<platform::ui::ImageView> imageViewIcon_;
  std::weak_ptr<platform::ui::ImageView> imageViewArrow_;
  std::weak_ptr<platform::ui::Label> labelItemName_;
  std::weak_ptr<platform::ui::Label> labelItemNickName_;
  std::weak_ptr<platform::ui::Label> ENlabelItemNickName_;
};
