/*
 * Draws one table row as a stack: the selection background at the back, the content view over it,
 * and an editing control or delete confirmation created only when needed. Setters mostly store a
 * flag or view and leave the visible result to showSelection, for colours, or layoutSubviews, for
 * frames. Taps on the two buttons go back to the table through the weak table_, and do nothing
 * once it is gone. build must follow construction to put the content in the view tree, and attach
 * must come before setEditing, which reads the editing style stored there.
 */
#include "platform/ui/TableViewCell.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/graphics/AttributedString.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"

namespace platform::ui {

namespace {

constexpr Color kSelectionGray{0.85, 0.85, 0.85, 1};
constexpr Color kSelectionBlue{0.0, 0.48, 1.0, 1};
constexpr Color kDeleteRed{1.0, 0.23, 0.19, 1};
constexpr Color kInsertGreen{0.3, 0.85, 0.39, 1};
constexpr double kDeleteTitleSize = 15;
// Added on both sides of the title.
constexpr double kDeletePadding = 15;
constexpr double kMinimumDeleteWidth = 74;
constexpr double kSwipeDuration = 0.3;
// The delete button takes a tap while it slides in.
constexpr ViewAnimationOptions kSwipeMotion{.allowUserInteraction = true};

}  // namespace

TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(Rect::make(0, 0, 320, kDefaultHeight)),
      style_(style),
      reuseIdentifier_(std::move(reuseIdentifier)),
      contentView_(View::create(Rect::make(0, 0, 320, kDefaultHeight))) {
  setBackgroundColor(Color::white());
}

TableViewCell::~TableViewCell() = default;

// The content view goes in first because setSelectedBackgroundView inserts its view below it.
void TableViewCell::build() {
  addSubview(contentView_);
  setSelectedBackgroundView(View::create());
}

// Created on first use, so a cell that never asks for its label has none; the frame comes from the
// layout requested here.
const std::shared_ptr<Label>& TableViewCell::textLabel() {
  if (!textLabel_) {
    textLabel_ = Label::create();
    contentView_->addSubview(textLabel_);
    setNeedsLayout();
  }
  return textLabel_;
}

void TableViewCell::setSelectedBackgroundView(std::shared_ptr<View> view) {
  if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
  selectedBackgroundView_ = std::move(view);
  if (!selectedBackgroundView_) return;
  // A view that brings its own colour keeps it; only one without gets the selection colour.
  if (!selectedBackgroundView_->backgroundColor()) {
    selectedBackgroundView_->setBackgroundColor(selectionStyle_ == TableViewCellSelectionStyle::blue ? kSelectionBlue
                                                                                                     : kSelectionGray);
  }
  selectedBackgroundView_->setFrame(bounds());
  insertSubviewBelow(selectedBackgroundView_, contentView_);
  showSelection();
}

void TableViewCell::setSelectionStyle(TableViewCellSelectionStyle style) {
  selectionStyle_ = style;
  showSelection();
}

void TableViewCell::setSelected(bool selected, bool /*animated*/) {
  selected_ = selected;
  showSelection();
}

void TableViewCell::setHighlighted(bool highlighted, bool /*animated*/) {
  highlighted_ = highlighted;
  showSelection();
}

// Selected and highlighted are separate flags and either one shows the background, so a row that
// is highlighted, then selected, then unhighlighted stays coloured throughout.
void TableViewCell::showSelection() {
  const bool shows = (selected_ || highlighted_) && selectionStyle_ != TableViewCellSelectionStyle::none;
  if (selectedBackgroundView_) selectedBackgroundView_->setHidden(!shows);
  // A non-empty list means colours are already saved, so going from highlighted to selected does
  // not walk the tree again.
  if (shows && clearedBackgrounds_.empty()) {
    // The selection colour must show through the content, as on the platform.
    const std::function<void(View&)> clear = [&](View& view) {
      for (const auto& sub : view.subviews()) {
        if (sub->backgroundColor()) {
          // Saved before it is cleared, or there would be nothing to restore.
          clearedBackgrounds_.emplace_back(sub, sub->backgroundColor());
          sub->setBackgroundColor(std::nullopt);
        }
        clear(*sub);
      }
    };
    clear(*contentView_);
  } else if (!shows) {
    for (const auto& [weak, colour] : clearedBackgrounds_) {
      // The list holds views weakly, so one destroyed during the selection is skipped.
      if (auto view = weak.lock()) view->setBackgroundColor(colour);
    }
    clearedBackgrounds_.clear();
  }
}

void TableViewCell::setEditing(bool editing, bool animated) {
  editing_ = editing;
  if (editing && editingStyle_ != TableViewCellEditingStyle::none) {
    if (!editingControl_) {
      editingControl_ = Button::create(Rect::make(0, 0, kEditingIndent, bounds().size.height));
      editingControl_->setTitle(editingStyle_ == TableViewCellEditingStyle::insert ? "+" : "\u2212",
                                ControlState::normal);
      editingControl_->titleLabel()->setTextAlignment(TextAlignment::center);
      editingControl_->setBackgroundColor(editingStyle_ == TableViewCellEditingStyle::insert ? kInsertGreen
                                                                                             : kDeleteRed);
      // A strong capture would form a cycle: cell, control, action, cell.
      editingControl_->addAction([weak = weakSelfAs<TableViewCell>()] {
        auto self = weak.lock();
        if (!self) return;
        if (auto table = self->table_.lock()) table->commitEditing(*self);
      });
      addSubview(editingControl_);
    }
  } else if (editingControl_) {
    editingControl_->removeFromSuperview();
    editingControl_.reset();
  }
  if (animated) {
    // Layout is called directly so that the frame changes happen inside the animation block.
    View::animate(0.3, [&] { layoutSubviews(); });
  } else {
    setNeedsLayout();
  }
}

void TableViewCell::attach(const std::shared_ptr<TableView>& table, TableViewCellEditingStyle editingStyle) {
  table_ = table;
  editingStyle_ = editingStyle;
}

// Dropping both flags also gives the content its saved colours back before the cell serves another
// row. Label text and editing state are left as they were.
void TableViewCell::prepareForReuse() {
  setSelected(false, false);
  setHighlighted(false, false);
  hideDeleteConfirmation(false);
}

void TableViewCell::showDeleteConfirmation(const std::string& title, bool animated) {
  // While a confirmation is up, a second call is ignored, its title included.
  if (deleteConfirmation_) return;
  const Font font = Font::systemFontOfSize(kDeleteTitleSize);
  // A title 60.5 wide gives 61 + 30 = 91; one 40.2 wide gives 71 and is raised to 74.
  const double width = std::max(
      kMinimumDeleteWidth,
      std::ceil(graphics::TextMeasurer::installed()->lineWidth(graphics::AttributedString(title, {.font = font}))) +
          2 * kDeletePadding);
  const Rect b = bounds();
  // Starts just past the right edge, so the layout below slides it in.
  deleteConfirmation_ =
      std::make_shared<TableViewCellDeleteConfirmationView>(Rect::make(b.maxX(), 0, width, b.size.height));
  deleteConfirmation_->setClipsToBounds(true);
  auto button = Button::create(Rect::make(0, 0, width, b.size.height));
  button->setBackgroundColor(kDeleteRed);
  button->setTitle(title, ControlState::normal);
  button->setTitleColor(Color::white(), ControlState::normal);
  button->titleLabel()->setFont(font);
  button->titleLabel()->setTextAlignment(TextAlignment::center);
  button->addAction([weak = std::weak_ptr<View>(weak_from_this())] {
    auto self = std::static_pointer_cast<TableViewCell>(weak.lock());
    if (!self) return;
    if (auto table = self->table_.lock()) table->commitSwipe(*self);
  });
  // Must be set before the layout, which dereferences button().
  deleteConfirmation_->button_ = button;
  deleteConfirmation_->addSubview(button);
  addSubview(deleteConfirmation_);
  if (animated) {
    View::animate(kSwipeDuration, kSwipeMotion, [&] { layoutSubviews(); });
  } else {
    setNeedsLayout();
  }
}

void TableViewCell::hideDeleteConfirmation(bool animated) {
  if (!deleteConfirmation_) return;
  // Taken out of the member first, so layoutSubviews sees no confirmation and returns the content
  // to its unshifted place.
  auto leaving = std::move(deleteConfirmation_);
  deleteConfirmation_.reset();
  if (!animated) {
    leaving->removeFromSuperview();
    layoutSubviews();
    return;
  }
  View::animate(
      kSwipeDuration, kSwipeMotion,
      [&] {
        layoutSubviews();
        const Rect b = bounds();
        // layoutSubviews no longer reaches this view, so its way out is set by hand.
        leaving->setFrame(Rect::make(b.maxX(), 0, leaving->frame().size.width, b.size.height));
      },
      [leaving](bool) { leaving->removeFromSuperview(); });
}

void TableViewCell::layoutSubviews() {
  const Rect b = bounds();
  const double indent = editing_ && editingControl_ ? kEditingIndent : 0;
  // A swiped row's content slides left by the confirmation's width.
  const double shift = deleteConfirmation_ ? deleteConfirmation_->frame().size.width : 0;
  // The shift moves the content without narrowing it: in a 320 wide cell outside editing, a 74
  // wide confirmation puts the content at x = -74, still 320 wide, and the confirmation at 246.
  contentView_->setFrame(Rect::make(indent - shift, 0, b.size.width - indent, b.size.height));
  if (deleteConfirmation_) {
    deleteConfirmation_->setFrame(Rect::make(b.maxX() - shift, 0, shift, b.size.height));
    deleteConfirmation_->button()->setFrame(Rect::make(0, 0, shift, b.size.height));
  }
  if (selectedBackgroundView_) selectedBackgroundView_->setFrame(b);
  if (editingControl_) editingControl_->setFrame(Rect::make(0, 0, kEditingIndent, b.size.height));
  // Reads the content width set above, so it must come after it; content narrower than 30 gives a
  // zero width, not a negative one.
  if (textLabel_)
    textLabel_->setFrame(Rect::make(15, 0, std::max(contentView_->bounds().size.width - 30, 0.0), b.size.height));
  View::layoutSubviews();
}

}  // namespace platform::ui
