#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/graphics/AttributedString.h"
#include "platform/ui/View.h"

class KVStatusCellModel;
namespace platform::ui {
class Button;
class ImageView;
class Label;
}  // namespace platform::ui

// Told when a foldable section's header is tapped.
class KVFoldHeaderViewDelegate {
 public:
  virtual ~KVFoldHeaderViewDelegate() = default;
  virtual void foldHeaderInSection(size_t section) = 0;
};

// The header of a section of several walks or band runs: its icon, time
// span, summary (hidden for type 0) and fold arrow, turned half round while
// folded and hidden when the section cannot fold; a button over the whole
// header tells the delegate, only when the section can fold. Subviews from
// the interface file "KVFoldHeaderView". Main thread.
class KVFoldHeaderView : public platform::ui::View {
 public:
  UI_VIEW_CLASS(KVFoldHeaderView, View)
  static constexpr const char* kNibName = "KVFoldHeaderView";
  static constexpr double kHeight = 56;

  // A new header from its interface file; null (logged) without one.
  static std::shared_ptr<KVFoldHeaderView> headerView();
  static std::shared_ptr<platform::ui::View> buildLayout();

  void setItemImageWithCellModel(const KVStatusCellModel& model);
  // The title and summary of `section` from the shared factory's latest sections.
  void setFoldSectionHeaderViewWithTypeSectionCanFold(int64_t type, size_t section, bool canFold);
  void setFoldSectionHeaderViewWithTitleDetailTypeSectionCanFold(const std::string& title,
                                                                 const platform::graphics::AttributedString& detail,
                                                                 int64_t type, size_t section, bool canFold);
  void setFold(bool fold);
  void btnClick();

  std::weak_ptr<platform::ui::View> topLine;
  std::weak_ptr<platform::ui::Label> titleLabel;
  std::weak_ptr<platform::ui::Label> detailLabel;
  std::weak_ptr<platform::ui::ImageView> arrowImageView;
  std::weak_ptr<platform::ui::ImageView> itemImageView;
  std::weak_ptr<platform::ui::Button> btn;
  size_t section = 0;
  bool canFold = false;
  bool fold = false;
  std::weak_ptr<KVFoldHeaderViewDelegate> delegate;

 protected:
  void layoutSubviews() override;
};
