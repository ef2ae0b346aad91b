#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/TableViewCell.h"
#include "screens/devices/KVMyDevicesCellModel.h"

namespace platform::ui {
class Button;
class ImageView;
class Label;
}  // namespace platform::ui

// Told when a row's own bottom button is tapped, with the row's index.
class KVDevicesIntroductionCellDelegate {
 public:
  virtual ~KVDevicesIntroductionCellDelegate() = default;
  virtual void konwButtonClicked(int64_t /*index*/) {}
};

// The device introduction's row, from the interface file
// "KVDevicesIntroductionCell": a big picture, a title and the description
// under it, and a bottom button view the page keeps hidden. Its height is
// what its texts need at its width (sizeThatFits). Make it with
// TableViewCell::make. Main thread.
class KVDevicesIntroductionCell : public platform::ui::TableViewCell {
 public:
  UI_VIEW_CLASS(KVDevicesIntroductionCell, TableViewCell)
  static constexpr const char* kNibName = "KVDevicesIntroductionCell";
  static constexpr const char* kIconId = "introductionCell.icon";
  static constexpr const char* kTitleId = "introductionCell.title";
  static constexpr const char* kContentId = "introductionCell.content";
  static constexpr const char* kBottomViewId = "introductionCell.bottom";
  static constexpr const char* kButtonId = "introductionCell.button";

  using TableViewCell::TableViewCell;
  static std::shared_ptr<platform::ui::View> buildLayout();

  // Nothing happens without a model.
  void configCellWithModel(const KVMyDevicesCellModelFactory::Row& model);
  void buttonClicked();
  void setDelegate(std::weak_ptr<KVDevicesIntroductionCellDelegate> delegate) { delegate_ = std::move(delegate); }
  int64_t index = 0;

  platform::ui::Size sizeThatFits(const platform::ui::Size& size) const override;
  void build() override;
  void layoutSubviews() override;

  // Outlets.
  std::shared_ptr<platform::ui::ImageView> bigIconImageView;
  std::shared_ptr<platform::ui::Label> titleLabel, contentLabel;
  std::shared_ptr<platform::ui::View> bottomButtonView;
  std::shared_ptr<platform::ui::Button> bottomButton;

 private:
  struct Frames {
    platform::ui::Rect icon, title, content, bottom;
    double height = 0;
  };
  Frames framesForWidth(double width) const;

  std::weak_ptr<KVDevicesIntroductionCellDelegate> delegate_;
};
