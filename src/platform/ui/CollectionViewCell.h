#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/ui/View.h"

namespace platform::ui {

// One item of a collection: a content view filling the cell and a selected
// background that shows behind it while the cell is selected or highlighted
// (when one is set). Make cells with make<T>(...), which runs build() after
// construction for subclasses to add their subviews.
class CollectionViewCell : public View {
 public:
  UI_VIEW_CLASS(CollectionViewCell, View)
  explicit CollectionViewCell(std::string reuseIdentifier = {}, const Rect& frame = {});

  template <class T = CollectionViewCell, class... Args>
  static std::shared_ptr<T> make(Args&&... args) {
    auto cell = std::make_shared<T>(std::forward<Args>(args)...);
    static_cast<CollectionViewCell&>(*cell).build();
    return cell;
  }

  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  const std::shared_ptr<View>& contentView() const { return contentView_; }
  const std::shared_ptr<View>& selectedBackgroundView() const { return selectedBackgroundView_; }
  void setSelectedBackgroundView(std::shared_ptr<View> view);

  bool isSelected() const { return selected_; }
  bool isHighlighted() const { return highlighted_; }
  virtual void setSelected(bool selected);
  virtual void setHighlighted(bool highlighted);
  // Before the collection hands the cell out again: neither selected nor highlighted.
  virtual void prepareForReuse();

 protected:
  virtual void build();
  void layoutSubviews() override;

 private:
  void showSelection();

  std::string reuseIdentifier_;
  std::shared_ptr<View> contentView_;
  std::shared_ptr<View> selectedBackgroundView_;
  bool selected_ = false;
  bool highlighted_ = false;
};

}  // namespace platform::ui
