#pragma once

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "screens/training/detail/NibCell.h"

// One value of a filter's drop-down: its text (orange while selected) or,
// for the difficulties, its stars, and a check mark while selected. From the
// interface file "KVChooseListCell" (its reuse identifier too). Main thread.
class KVChooseListCell : public screens::training::detail::NibCell<KVChooseListCell> {
 public:
  UI_VIEW_CLASS(KVChooseListCell, TableViewCell)
  static constexpr const char* kNibName = "KVChooseListCell";
  static constexpr const char* kIdentifier = "KVChooseListCell";

  void setSelected(bool selected, bool animated) override;
  using TableViewCell::setSelected;

  std::weak_ptr<platform::ui::Label> listTitle;
  std::weak_ptr<platform::ui::Button> selectBtn;
  std::weak_ptr<platform::ui::ImageView> starView;

 protected:
  void build() override;
  void layoutSubviews() override;
};
