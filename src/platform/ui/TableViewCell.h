#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace platform::ui {

class Button;
class TableView;

enum class TableViewCellStyle { plain, value1, value2, subtitle };
enum class TableViewCellSelectionStyle { none, blue, gray, standard };
// The platform's "delete" style is `remove` here (delete is a C++ word).
enum class TableViewCellEditingStyle { none, remove, insert };

// Shown at the right of a swiped row: its first subview is the delete
// button, filling it.
class TableViewCellDeleteConfirmationView : public View {
 public:
  UI_VIEW_CLASS(TableViewCellDeleteConfirmationView, View)
  using View::View;
  const std::shared_ptr<Button>& button() const { return button_; }

 private:
  friend class TableViewCell;
  std::shared_ptr<Button> button_;
};

// One row of a table: a content view filling the cell (moved right while
// editing, to make room for the editing control), a selected background
// behind it and an optional text label.
//
// While the cell is selected or highlighted (and its selection style is not
// none) the selected background shows and the background colours of the
// content view's subviews are cleared; they come back when it is neither.
// Subclasses that want a colour to survive set it again after calling
// setSelected or setHighlighted.
//
// Make cells with make<T>(...): it constructs the cell and then runs build(),
// which a subclass extends (calling the base first) to add its subviews.
class TableViewCell : public View {
 public:
  UI_VIEW_CLASS(TableViewCell, View)
  // Width the editing control takes at the left while editing.
  static constexpr double kEditingIndent = 38;
  static constexpr double kDefaultHeight = 44;

  explicit TableViewCell(TableViewCellStyle style = TableViewCellStyle::plain, std::string reuseIdentifier = {});
  ~TableViewCell() override;

  template <class T = TableViewCell, class... Args>
  static std::shared_ptr<T> make(Args&&... args) {
    auto cell = std::make_shared<T>(std::forward<Args>(args)...);
    static_cast<TableViewCell&>(*cell).build();
    return cell;
  }

  TableViewCellStyle style() const { return style_; }
  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  const std::shared_ptr<View>& contentView() const { return contentView_; }
  // Made on first use, in the content view.
  const std::shared_ptr<Label>& textLabel();

  const std::shared_ptr<View>& selectedBackgroundView() const { return selectedBackgroundView_; }
  void setSelectedBackgroundView(std::shared_ptr<View> view);
  TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
  void setSelectionStyle(TableViewCellSelectionStyle style);

  bool isSelected() const { return selected_; }
  bool isHighlighted() const { return highlighted_; }
  virtual void setSelected(bool selected, bool animated);
  virtual void setHighlighted(bool highlighted, bool animated);
  void setSelected(bool selected) { setSelected(selected, false); }
  void setHighlighted(bool highlighted) { setHighlighted(highlighted, false); }

  bool isEditing() const { return editing_; }
  virtual void setEditing(bool editing, bool animated);
  // The control shown at the left while editing (none while not editing or
  // when the row cannot be edited).
  const std::shared_ptr<Button>& editingControl() const { return editingControl_; }

  // Before the table hands the cell out again: it is neither selected nor
  // highlighted any more.
  virtual void prepareForReuse();

  // Swipe-to-delete: the confirmation at the right, as wide as its title
  // needs, with the content slid aside by its width (the table shows and
  // hides it). Null while none shows.
  const std::shared_ptr<TableViewCellDeleteConfirmationView>& deleteConfirmationView() const {
    return deleteConfirmation_;
  }
  void showDeleteConfirmation(const std::string& title, bool animated);
  void hideDeleteConfirmation(bool animated);

 protected:
  virtual void build();
  void layoutSubviews() override;

 private:
  friend class TableView;
  void showSelection();
  void attach(const std::shared_ptr<TableView>& table, TableViewCellEditingStyle editingStyle);

  TableViewCellStyle style_;
  std::string reuseIdentifier_;
  std::shared_ptr<View> contentView_;
  std::shared_ptr<Label> textLabel_;
  std::shared_ptr<View> selectedBackgroundView_;
  TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::standard;
  bool selected_ = false;
  bool highlighted_ = false;
  bool editing_ = false;
  TableViewCellEditingStyle editingStyle_ = TableViewCellEditingStyle::none;
  std::shared_ptr<Button> editingControl_;
  std::shared_ptr<TableViewCellDeleteConfirmationView> deleteConfirmation_;
  std::weak_ptr<TableView> table_;
  // Backgrounds cleared while the selection shows, to put back after.
  std::vector<std::pair<std::weak_ptr<View>, std::optional<Color>>> clearedBackgrounds_;
};

}  // namespace platform::ui
