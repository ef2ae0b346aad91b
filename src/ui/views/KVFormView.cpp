/*
 * Lays out a grid of bordered buttons from the answers of a data source and reports taps to a
 * delegate. buildForm does all the work in one pass: it removes the old grid, checks the counts,
 * creates the cells row by row, then sizes the form to fit them and an optional footer. A cell's
 * tag encodes its row and column, and both the lookup and the tap handler rely on that encoding.
 * Changes in the source show only after another build.
 */
#include "ui/views/KVFormView.h"

#include "platform/Console.h"
#include "platform/graphics/AttributedString.h"
#include "platform/ui/Layer.h"
#include "ui/views/UIButtonKVUS.h"
#include "ui/style/UIColorExtension.h"

using platform::ui::Button;
using platform::ui::Color;
using platform::ui::Rect;

namespace {

using Optional = KVFormViewDataSource::Optional;

// Row 0 has a colour of its own, like a heading; below it odd and even rows alternate, so row 1
// gets "f7fbff" and row 2 "f0f7fe".
Color rowDefault(long row) {
  if (row == 0) return UIColorExtension::colorWithHEXStr("dce6f3");
  return UIColorExtension::colorWithHEXStr(row % 2 == 1 ? "f7fbff" : "f0f7fe");
}

}  // namespace

void KVFormView::didMoveToWindow() {
  // With no window nothing happens, so a form taken out of its window keeps its cells until it
  // enters one again and is rebuilt.
  if (window()) buildForm();
}

void KVFormView::buildForm() {
  // Done before any early return, so a missing source or refused counts leave no earlier cells or
  // footer behind.
  for (const auto& cell : cells_) cell->removeFromSuperview();
  cells_.clear();
  if (footer_) footer_->removeFromSuperview();
  footer_.reset();

  // The locked pointer keeps the source alive for the whole build, although the form holds it
  // weakly.
  std::shared_ptr<KVFormViewDataSource> source = dataSource_.lock();
  if (!source) return;
  KVFormViewDataSource& ds = *source;
  const long rows = ds.numberOfRowsInFormView(*this);
  const long columns = ds.formViewColumnsInRow(*this);
  // Column 100 of row 0 would get tag 10100, the same as column 0 of row 1, so the count has to
  // stay below 100 for tags to be unique.
  if (rows < 0 || columns < 0 || columns >= kMaxColumns) {
    platform::Console::write("KVFormView: refusing " + std::to_string(rows) + " rows of " + std::to_string(columns) +
                             " columns (0 to 99 columns, no negative counts)");
    setFrame(Rect::make(frame().origin.x, frame().origin.y, 0, 0));
    return;
  }

  const bool offersContentColor = ds.implements(Optional::contentColorOfCell);
  const platform::graphics::Font font = ds.implements(Optional::fontOfContent)
                                            ? ds.formViewFontOfContent(*this)
                                            : platform::graphics::Font::systemFontOfSize(12);
  const Color border = ds.implements(Optional::borderColor) ? ds.formViewBorderColor(*this) : Color::fromWhite(0.9);
  // Used only when the source offers no content colours: the first cell's default then goes on to
  // every later cell. When the source does offer them, each cell is asked, and an empty answer
  // falls back to the default for that cell.
  std::optional<Color> carried;
  double x = 0;
  double y = 0;
  for (long i = 0; i < rows; ++i) {
    const double h = ds.implements(Optional::heightForRow) ? ds.formViewHeightForRow(*this, i) : 20;
    // Restarts for each row, and after the loops holds the width of the last row, which becomes
    // the form's width. Without rows it stays 0.
    x = 0;
    for (long j = 0; j < columns; ++j) {
      const double w = ds.formViewWidthForColumn(*this, j);
      auto cell = Button::create(Rect::make(x, y, w, h));
      std::optional<Color> background;
      if (ds.implements(Optional::colorOfCell)) background = ds.formViewColorOfColumnInRow(*this, j, i);
      const Color fill = background.value_or(rowDefault(i));
      cell->setBackgroundImage(UIImageKVUS::kvusImageWithColor(fill), platform::ui::ControlState::normal);
      cell->setBackgroundImage(UIImageKVUS::kvusImageWithColor(fill.withAlpha(0.4)),
                               platform::ui::ControlState::highlighted);
      cell->layer()->setBorderColor(border);
      cell->layer()->setBorderWidth(0.5);
      const bool tappable = ds.implements(Optional::addAction) && ds.formViewAddActionForColumnInRow(*this, j, i);

      std::optional<Color> textColor = offersContentColor ? ds.formViewContentColorOfColumnInRow(*this, j, i) : carried;
      if (!textColor)
        textColor =
            tappable ? UIColorExtension::colorWithHEXStr("3e98b5") : Color{75 / 255.0, 55 / 255.0, 39 / 255.0, 1};
      carried = textColor;
      cell->setTitleColor(*textColor, platform::ui::ControlState::normal);
      cell->setTitleColor(textColor->withAlpha(0.4), platform::ui::ControlState::highlighted);

      const std::string text = ds.formViewTextForColumnInRow(*this, j, i);
      cell->setTitle(text, platform::ui::ControlState::normal);
      cell->titleLabel()->setFont(font);
      cell->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
      // Measured after the title and font are set, since the width depends on both. In mode 2 a
      // cell 100 wide with margin 5 and text 30 wide puts the label at 65, so it ends 5 before the
      // right edge.
      const double t = cell->titleLabel()->intrinsicContentSize().width;
      // Title insets: the label keeps the inset box and centres its text in it.
      if (mode_ == 1) cell->titleLabel()->setFrame(Rect::make(margin_, 0, t, h));
      if (mode_ == 2) cell->titleLabel()->setFrame(Rect::make(w - margin_ - t, 0, t, h));

      const long tag = kBaseTag + 100 * i + j;
      cell->setTag(tag);
      addSubview(cell);
      cells_.push_back(cell);
      if (tappable) {
        // The form owns the cell and the cell owns this action, so a strong reference to the form
        // would keep both alive for good.
        cell->addAction([weakSelf = weakSelfAs<KVFormView>(), tag] {
          if (auto self = weakSelf.lock()) self->cellTapped(tag);
        });
      } else {
        cell->setUserInteractionEnabled(false);
      }
      x += w;
    }
    y += h;
  }
  setFrame(Rect::make(frame().origin.x, frame().origin.y, x, y));

  if (ds.implements(Optional::footer)) {
    if (auto footer = ds.formViewViewForFooter(*this)) {
      footer->layer()->setBorderWidth(0.5);
      footer->layer()->setBorderColor(border);
      // The footer keeps its own height but takes the grid's width. Three rows of 20 and a footer
      // of 30 give a form 90 high.
      footer->setFrame(Rect::make(0, y, x, footer->frame().size.height));
      addSubview(footer);
      footer_ = footer;
      setFrame(Rect::make(frame().origin.x, frame().origin.y, x, y + footer->frame().size.height));
    }
  }
  layer()->setBorderColor(border);
  layer()->setBorderWidth(1);
}

std::shared_ptr<Button> KVFormView::itemAtColumnInRow(long column, long row) {
  const long tag = kBaseTag + 100 * row + column;
  for (const auto& cell : cells_) {
    // The cast is valid because buildForm puts nothing but buttons into cells_; the footer is held
    // apart. Before a build, or after refused counts, the list is empty and the result is null.
    if (cell->tag() == tag) return std::static_pointer_cast<Button>(cell);
  }
  return nullptr;
}

void KVFormView::cellTapped(long tag) {
  auto delegate = delegate_.lock();
  if (!delegate) return;
  // Undoes the tag: 10203 gives 203 / 100 = row 2, and 203 - 200 leaves column 3.
  const long row = (tag - kBaseTag) / 100;
  delegate->formViewDidSelectColumnInRow(*this, tag - kBaseTag - 100 * row, row);
}
