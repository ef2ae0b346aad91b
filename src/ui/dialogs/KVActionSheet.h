#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/Result.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

namespace platform::ui {
class Button;
class Label;
class LayoutConstraint;
}  // namespace platform::ui

class KVActionSheet;

class KVActionSheetDelegate {
 public:
  virtual ~KVActionSheetDelegate() = default;
  // The chosen row from 0, or -1 for cancel.
  virtual void actionSheetClickedButtonAtIndex(KVActionSheet& /*actionSheet*/, long /*buttonIndex*/) {}
};

// The application's bottom sheet of choices: an optional title row, one
// 50-point row per choice and an optional cancel button on a panel that
// slides up over a half-transparent backdrop. Its layout comes from the
// interface files "KVActionSheet" (whose root is the sheet) and
// "KVActionSheetCell" (the rows, reuse identifier "Cell"), registered by
// registerInterfaceFiles. The heights are constraint constants: the title
// row 50 with a title and 0 without, the table 50 a choice, the cancel
// button 50 with a cancel title and 0 without, with their lines.
//
// Each showing answers once: after a choice, cancel or a backdrop tap the
// sheet slides away and further taps report nothing. A sheet shown in a view
// is held by it until the slide out ends. Main thread only.
class KVActionSheet : public platform::ui::View,
                      public platform::ui::TableViewDataSource,
                      public platform::ui::TableViewDelegate {
 public:
  UI_VIEW_CLASS(KVActionSheet, View)
  static constexpr double kRowHeight = 50;
  static constexpr double kSlideDuration = 0.3;
  static constexpr double kShownBottomOffset = 8;
  static constexpr const char* kCellIdentifier = "Cell";

  static base::Status registerInterfaceFiles();

  // `destructiveButtonTitle` is not used. Null (and a console line) when the
  // interface file is missing.
  static std::shared_ptr<KVActionSheet> initWithTitleDelegateCancelButtonTitleDestructiveButtonTitleOtherButtonTitles(
      const std::string& title, std::weak_ptr<KVActionSheetDelegate> delegate, const std::string& cancelButtonTitle,
      const std::string& destructiveButtonTitle, const std::vector<std::string>& otherButtonTitles);

  KVActionSheet();  // made by the interface file
  ~KVActionSheet() override;

  void showInView(const std::shared_ptr<platform::ui::View>& view);
  void cancel();
  void dismiss();
  long cancelButtonIndex() const { return -1; }
  const std::vector<std::string>& otherButtonTitles() const { return otherButtonTitles_; }

  // Outlets (weak: the sheet's tree holds them).
  std::shared_ptr<platform::ui::View> viewBackground() const { return viewBackground_.lock(); }
  std::shared_ptr<platform::ui::View> viewContainer() const { return viewContainer_.lock(); }
  std::shared_ptr<platform::ui::Label> labelTitle() const { return labelTitle_.lock(); }
  std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_.lock(); }
  std::shared_ptr<platform::ui::Button> btnCancel() const { return btnCancel_.lock(); }
  std::shared_ptr<platform::ui::LayoutConstraint> labelTitleHeightConstraint() const {
    return labelTitleHeight_.lock();
  }
  std::shared_ptr<platform::ui::LayoutConstraint> viewTitleLineHeightConstraint() const {
    return titleLineHeight_.lock();
  }
  std::shared_ptr<platform::ui::LayoutConstraint> tableViewHeightConstraint() const { return tableViewHeight_.lock(); }
  std::shared_ptr<platform::ui::LayoutConstraint> viewBottomLineHeightConstraint() const {
    return bottomLineHeight_.lock();
  }
  std::shared_ptr<platform::ui::LayoutConstraint> btnCancelHeightConstraint() const { return btnCancelHeight_.lock(); }
  // Its constant is minus the panel's distance above the sheet's bottom edge.
  std::shared_ptr<platform::ui::LayoutConstraint> viewContainerBottonConstraint() const {
    return containerBottom_.lock();
  }

  // Table.
  size_t tableViewNumberOfRowsInSection(platform::ui::TableView& tableView, size_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& tableView, const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView& tableView,
                                                         const platform::ui::IndexPath& path) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& tableView,
                                        const platform::ui::IndexPath& path) override;

 private:
  static std::shared_ptr<platform::ui::View> buildFromInterface();
  void answer(long index);
  void slideAway();
  void setBottomOffset(double offset);
  void updateContainerHeight();

  std::weak_ptr<KVActionSheetDelegate> delegate_;
  std::vector<std::string> otherButtonTitles_;
  bool answered_ = false;  // this showing has answered or is sliding away
  // The edges pinning the sheet to the view it shows in, taken away with it.
  std::vector<std::shared_ptr<platform::ui::LayoutConstraint>> pins_;
  std::weak_ptr<platform::ui::View> viewBackground_, viewContainer_;
  std::weak_ptr<platform::ui::Label> labelTitle_;
  std::weak_ptr<platform::ui::TableView> tableView_;
  std::weak_ptr<platform::ui::Button> btnCancel_;
  std::weak_ptr<platform::ui::LayoutConstraint> labelTitleHeight_, titleLineHeight_, tableViewHeight_,
      bottomLineHeight_, btnCancelHeight_, containerBottom_, containerHeight_;
};
