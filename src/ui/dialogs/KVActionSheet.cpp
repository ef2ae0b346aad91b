/*
 * Slides a list of choices up from the bottom of a view, over a dimmed backdrop, and reports the
 * one picked to a delegate. The interface builders must be registered first; the init function
 * then loads the sheet and sizes its parts from the texts given, and showInView pins it to a view
 * and animates it in. A row or the cancel button ends in answer, which tells the delegate, while a
 * tap on the backdrop ends in dismiss, which does not. Both use answered_ to act once per showing
 * and share slideAway, which takes the sheet out of its parent when the animation ends.
 */
#include "ui/dialogs/KVActionSheet.h"

#include "platform/Console.h"
#include "platform/ui/Button.h"
#include "platform/ui/Constraints.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/views/UIButtonKVUS.h"

using platform::ui::Button;
using platform::ui::Color;
using platform::ui::ControlState;
using platform::ui::IndexPath;
using platform::ui::Label;
using platform::ui::Rect;
using platform::ui::TableView;
using platform::ui::TableViewCell;
using platform::ui::View;
using namespace platform::ui::constraints;

namespace {

// Used both to register the builders and to load them, so the two sides cannot drift apart.
constexpr const char* kSheetNib = "KVActionSheet";
constexpr const char* kCellNib = "KVActionSheetCell";
constexpr double kSideMargin = 8;
constexpr double kCancelGap = 8;

// A row: the title label first, the separator line second.
std::shared_ptr<View> buildCell() {
  auto cell = TableViewCell::make(platform::ui::TableViewCellStyle::plain, KVActionSheet::kCellIdentifier);
  const auto& content = cell->contentView();
  auto title = Label::create();
  title->setFont(KVAppFonts::systemFontOfSize(16));
  title->setTextAlignment(platform::ui::TextAlignment::center);
  // tableViewCellForRowAtIndexPath finds the label and the line by their position among the
  // subviews, 0 and 1, so the order of the addSubview calls matters.
  content->addSubview(title);
  pinSides(content, title);
  pin(content, title, Attribute::top);
  pin(content, title, Attribute::bottom);
  auto separator = View::create();
  separator->setBackgroundColor(KVAppColor::kvLightSeperatorColor());
  content->addSubview(separator);
  pinSides(content, separator);
  pin(content, separator, Attribute::bottom);
  fix(*content, separator, Attribute::height, hairline());
  return cell;
}

}  // namespace

// Has to succeed before a sheet is created. If the sheet's own registration fails, that status is
// returned and the cell's is not attempted.
base::Status KVActionSheet::registerInterfaceFiles() {
  auto& nibs = platform::ui::NibRegistry::shared();
  if (auto s = nibs.registerNib(kSheetNib, buildFromInterface); !s.ok()) return s;
  return nibs.registerNib(kCellNib, buildCell);
}

// Builds the view tree with its default heights and leaves the texts, the table's rows and the
// final heights to the init function. The sheet is made as a shared_ptr because showInView and
// answer call shared_from_this.
std::shared_ptr<View> KVActionSheet::buildFromInterface() {
  auto sheet = std::make_shared<KVActionSheet>();
  auto backdrop = View::create();
  backdrop->setBackgroundColor(Color::black());
  // Added before the container, so the backdrop lies behind it.
  sheet->addSubview(backdrop);
  pinEdges(sheet, backdrop);

  auto container = View::create();
  sheet->addSubview(container);
  pinSides(sheet, container, kSideMargin);
  auto bottom = pin(sheet, container, Attribute::bottom, -kShownBottomOffset);
  // Zero for now, like the table's height below; updateContainerHeight sets it once the parts have
  // their final heights.
  auto height = fix(*sheet, container, Attribute::height, 0);

  // Stacked from the bottom: cancel, the gap above it, the choices, the
  // line under the title, the title.
  auto cancel = Button::create();
  cancel->titleLabel()->setFont(KVAppFonts::systemFontOfSize(16));
  cancel->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
  cancel->setTitleColor(KVAppColor::kvDarkTextColor(), ControlState::normal);
  cancel->setBackgroundImage(UIImageKVUS::kvusImageWithColor(Color::white()), ControlState::normal);
  cancel->setBackgroundImage(UIImageKVUS::kvusImageWithColor(KVAppColor::kvLightWhiteBackgroundColor()),
                             ControlState::highlighted);
  cancel->layer()->setCornerRadius(4);
  cancel->setClipsToBounds(true);
  container->addSubview(cancel);
  pinSides(container, cancel);
  pin(container, cancel, Attribute::bottom);
  auto cancelHeight = fix(*container, cancel, Attribute::height, kRowHeight);

  auto gap = View::create();
  container->addSubview(gap);
  pinSides(container, gap);
  relate(*container, gap, Attribute::bottom, cancel, Attribute::top);
  // Kept as bottomLineHeight_, so that a sheet without a cancel button can drop the gap too.
  auto gapHeight = fix(*container, gap, Attribute::height, kCancelGap);

  auto table = TableView::create();
  table->rowHeight = kRowHeight;
  table->setBackgroundColor(Color::white());
  table->layer()->setCornerRadius(4);
  table->setClipsToBounds(true);
  container->addSubview(table);
  pinSides(container, table);
  relate(*container, table, Attribute::bottom, gap, Attribute::top);
  auto tableHeight = fix(*container, table, Attribute::height, 0);

  auto titleLine = View::create();
  titleLine->setBackgroundColor(KVAppColor::kvLightSeperatorColor());
  container->addSubview(titleLine);
  pinSides(container, titleLine);
  relate(*container, titleLine, Attribute::bottom, table, Attribute::top);
  auto titleLineHeight = fix(*container, titleLine, Attribute::height, hairline());

  auto title = Label::create();
  title->setFont(KVAppFonts::systemFontOfSize(13));
  title->setTextAlignment(platform::ui::TextAlignment::center);
  title->setBackgroundColor(Color::white());
  container->addSubview(title);
  pinSides(container, title);
  relate(*container, title, Attribute::bottom, titleLine, Attribute::top);
  auto titleHeight = fix(*container, title, Attribute::height, kRowHeight);

  sheet->viewBackground_ = backdrop;
  sheet->viewContainer_ = container;
  sheet->labelTitle_ = title;
  sheet->tableView_ = table;
  sheet->btnCancel_ = cancel;
  sheet->labelTitleHeight_ = titleHeight;
  sheet->titleLineHeight_ = titleLineHeight;
  sheet->tableViewHeight_ = tableHeight;
  sheet->bottomLineHeight_ = gapHeight;
  sheet->btnCancelHeight_ = cancelHeight;
  sheet->containerBottom_ = bottom;
  sheet->containerHeight_ = height;
  // The sheet holds the button through its view tree, so an action holding the sheet strongly
  // would form a cycle and neither would be freed.
  std::weak_ptr<KVActionSheet> weakSheet = sheet;
  cancel->addAction([weakSheet] {
    if (auto self = weakSheet.lock()) self->cancel();
  });
  return sheet;
}

KVActionSheet::KVActionSheet() { setBackgroundColor(Color::clear()); }

// Logs that the sheet was released. If the line does not appear after a sheet has gone, something
// still holds it.
KVActionSheet::~KVActionSheet() { platform::Console::write("KVActionSheet被释放了"); }

// Returns null, after logging why, if the interface file does not load or its root is not a
// KVActionSheet, so callers must check. The destructive title is accepted but has no effect.
std::shared_ptr<KVActionSheet>
KVActionSheet::initWithTitleDelegateCancelButtonTitleDestructiveButtonTitleOtherButtonTitles(
    const std::string& title, std::weak_ptr<KVActionSheetDelegate> delegate, const std::string& cancelButtonTitle,
    const std::string& /*destructiveButtonTitle*/, const std::vector<std::string>& otherButtonTitles) {
  auto loaded = platform::ui::NibRegistry::shared().loadNibNamed(kSheetNib);
  std::shared_ptr<KVActionSheet> sheet =
      loaded.ok() ? std::dynamic_pointer_cast<KVActionSheet>(loaded.value()) : nullptr;
  if (!sheet) {
    platform::Console::write(std::string("KVActionSheet: ") +
                             (loaded.ok() ? "the interface file's root is no sheet" : loaded.error().message));
    return nullptr;
  }
  // Without a title the line under it goes too, or a stray hairline would be left above the
  // choices.
  if (title.empty()) {
    sheet->labelTitleHeightConstraint()->setConstant(0);
    sheet->viewTitleLineHeightConstraint()->setConstant(0);
  } else {
    sheet->labelTitle()->setText(title);
    sheet->labelTitle()->setTextColor(KVAppColor::kvLightGrayTextColor());
    sheet->labelTitleHeightConstraint()->setConstant(kRowHeight);
  }
  if (cancelButtonTitle.empty()) {
    // Hidden as well: a button of no height takes no touches and is not drawn.
    sheet->btnCancel()->setHidden(true);
    sheet->btnCancelHeightConstraint()->setConstant(0);
    // The gap only separates the cancel button from the choices, so it collapses with it. In the
    // other case it keeps the kCancelGap set by the builder.
    sheet->viewBottomLineHeightConstraint()->setConstant(0);
  } else {
    sheet->btnCancel()->setTitle(cancelButtonTitle, ControlState::normal);
    sheet->btnCancelHeightConstraint()->setConstant(kRowHeight);
  }
  sheet->otherButtonTitles_ = otherButtonTitles;
  sheet->tableViewHeightConstraint()->setConstant(kRowHeight * static_cast<double>(otherButtonTitles.size()));
  // Must follow all the height changes above, since it adds up their constants. With a title, a
  // cancel button and two choices the sum is four times kRowHeight, plus the 8 point gap and a
  // hairline; with neither title nor cancel it is twice kRowHeight.
  sheet->updateContainerHeight();
  sheet->delegate_ = std::move(delegate);

  auto table = sheet->tableView();
  // Gives null if the cell's interface file does not load or has another root;
  // tableViewCellForRowAtIndexPath covers a missing cell with an empty one.
  table->registerCellForReuseIdentifier(kCellIdentifier, [](const std::string&) -> std::shared_ptr<TableViewCell> {
    auto cell = platform::ui::NibRegistry::shared().loadNibNamed(kCellNib);
    return cell.ok() ? std::dynamic_pointer_cast<TableViewCell>(cell.value()) : nullptr;
  });
  table->dataSource = sheet;
  table->delegate = sheet;
  auto tap = platform::ui::TapGestureRecognizer::create();
  std::weak_ptr<KVActionSheet> weakSheet = sheet;
  tap->addAction([weakSheet](platform::ui::GestureRecognizer&) {
    if (auto self = weakSheet.lock()) self->dismiss();
  });
  // The recognizer sits on the backdrop, which is a sibling of the container, so taps on the
  // choices or the cancel button do not count as taps outside.
  sheet->viewBackground()->addGestureRecognizer(tap);
  return sheet;
}

// Keeps the container exactly as tall as its stacked parts. Call it after changing any of the five
// heights; a constraint that no longer exists counts as zero.
void KVActionSheet::updateContainerHeight() {
  double total = 0;
  for (const auto& c : {labelTitleHeightConstraint(), viewTitleLineHeightConstraint(), tableViewHeightConstraint(),
                        viewBottomLineHeightConstraint(), btnCancelHeightConstraint()}) {
    if (c) total += c->constant();
  }
  if (auto height = containerHeight_.lock()) height->setConstant(total);
}

// The offset is measured upwards from the sheet's bottom edge, while the constraint's constant
// grows downwards, hence the sign change. For a container 200 high, an offset of -200 gives a
// constant of 200 and puts it just below the edge.
void KVActionSheet::setBottomOffset(double offset) {
  if (auto bottom = viewContainerBottonConstraint()) bottom->setConstant(-offset);
}

// Can be called again for a sheet that was shown before: old pins are removed, the answer flag is
// cleared and the sheet is unhidden. A null view is ignored.
void KVActionSheet::showInView(const std::shared_ptr<View>& view) {
  if (!view) return;
  auto self = shared_from_this();
  if (auto parent = superview()) {
    for (const auto& placed : pins_) parent->removeConstraint(placed);
  }
  view->addSubview(self);
  pins_ = pinEdges(view, self);
  answered_ = false;
  setHidden(false);
  // The container's height is read right after this and is only known once the constraints have
  // been laid out.
  view->layoutIfNeeded();
  auto container = viewContainer();
  setBottomOffset(-container->frame().size.height);
  // Settles the container in its hidden place before the final offset is set. Without this layout
  // pass the animation would not start from below the edge.
  layoutIfNeeded();
  viewBackground()->setAlpha(0);
  // Changes only the constant; the movement comes from the layoutIfNeeded inside the animation
  // block.
  setBottomOffset(kShownBottomOffset);
  View::animate(kSlideDuration, [weakSelf = weakSelfAs<KVActionSheet>()] {
    auto sheet = weakSelf.lock();
    if (!sheet) return;
    sheet->layoutIfNeeded();
    sheet->viewBackground()->setAlpha(0.5);
  });
}

size_t KVActionSheet::tableViewNumberOfRowsInSection(TableView&, size_t) { return otherButtonTitles_.size(); }

std::shared_ptr<TableViewCell> KVActionSheet::tableViewCellForRowAtIndexPath(TableView& table, const IndexPath& path) {
  auto cell = table.dequeueReusableCellWithIdentifierForIndexPath(kCellIdentifier, path);
  if (!cell) return TableViewCell::make();
  const auto& parts = cell->contentView()->subviews();
  if (!parts.empty()) {
    if (auto label = std::dynamic_pointer_cast<Label>(parts[0])) {
      label->setText(otherButtonTitles_.at(path.row));
      label->setTextColor(KVAppColor::kvDarkTextColor());
    }
  }
  // Hides the line under the last choice: with two choices row 0 keeps it and row 1 does not, as 1
  // + 1 == 2. It is set for both outcomes because a reused cell may come from another row.
  if (parts.size() > 1) parts[1]->setHidden(path.row + 1 == otherButtonTitles_.size());
  return cell;
}

std::optional<double> KVActionSheet::tableViewHeightForRowAtIndexPath(TableView&, const IndexPath&) {
  return kRowHeight;
}

void KVActionSheet::tableViewDidSelectRowAtIndexPath(TableView&, const IndexPath& path) {
  answer(static_cast<long>(path.row));
}

// -1 stands for cancel; the choices report their row, counted from 0.
void KVActionSheet::cancel() { answer(-1); }

void KVActionSheet::answer(long index) {
  // Once per showing: a tap while the sheet slides away reports nothing.
  if (answered_) return;
  // Set before the delegate is called, so a delegate that calls dismiss from its callback does not
  // start a second slide. If the delegate is gone, the sheet still slides away.
  answered_ = true;
  auto self = shared_from_this();  // held through the delegate's callback
  if (auto delegate = delegate_.lock()) delegate->actionSheetClickedButtonAtIndex(*this, index);
  slideAway();
}

// Closes without telling the delegate, so a delegate cannot count on a callback for every showing.
void KVActionSheet::dismiss() {
  if (answered_) return;
  answered_ = true;
  slideAway();
}

void KVActionSheet::slideAway() {
  // Nothing to animate if the sheet is in no view, for instance because the delegate removed it
  // during its callback.
  if (!superview()) return;
  setBottomOffset(-viewContainer()->frame().size.height);
  // Weak: the view it slides out of holds it until the end.
  auto weakSelf = weakSelfAs<KVActionSheet>();
  View::animate(
      kSlideDuration,
      [weakSelf] {
        if (auto self = weakSelf.lock()) {
          self->layoutIfNeeded();
          self->viewBackground()->setAlpha(0);
        }
      },
      [weakSelf](bool) {
        // The strong reference keeps the sheet alive to the end of this block, even if the parent
        // held the last other one.
        auto self = weakSelf.lock();
        if (!self) return;
        if (auto parent = self->superview()) {
          // The pins belong to the parent, which can no longer be reached through superview()
          // after removeFromSuperview, so they are taken off first.
          for (const auto& placed : self->pins_) parent->removeConstraint(placed);
        }
        self->pins_.clear();
        self->removeFromSuperview();
      });
}
