#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/View.h"

class KVFormView;

// Rows, columns, sizes, texts and colours of a form. The required operations
// are pure; the optional ones are only asked when implements() says so, so an
// operation that is not offered is told apart from one that answers none.
class KVFormViewDataSource {
 public:
  using Color = platform::ui::Color;
  enum class Optional { heightForRow, colorOfCell, contentColorOfCell, addAction, borderColor, fontOfContent, footer };

  virtual ~KVFormViewDataSource() = default;
  virtual bool implements(Optional /*operation*/) const { return false; }

  virtual long numberOfRowsInFormView(KVFormView& formView) = 0;
  virtual long formViewColumnsInRow(KVFormView& formView) = 0;
  virtual double formViewWidthForColumn(KVFormView& formView, long column) = 0;
  virtual std::string formViewTextForColumnInRow(KVFormView& formView, long column, long row) = 0;

  virtual double formViewHeightForRow(KVFormView& /*formView*/, long /*row*/) { return 20; }
  virtual std::optional<Color> formViewColorOfColumnInRow(KVFormView&, long /*column*/, long /*row*/) { return {}; }
  virtual std::optional<Color> formViewContentColorOfColumnInRow(KVFormView&, long /*column*/, long /*row*/) {
    return {};
  }
  virtual bool formViewAddActionForColumnInRow(KVFormView&, long /*column*/, long /*row*/) { return false; }
  virtual Color formViewBorderColor(KVFormView&) { return Color::fromWhite(0.9); }
  virtual platform::graphics::Font formViewFontOfContent(KVFormView&) {
    return platform::graphics::Font::systemFontOfSize(12);
  }
  virtual std::shared_ptr<platform::ui::View> formViewViewForFooter(KVFormView&) { return nullptr; }
};

class KVFormViewDelegate {
 public:
  virtual ~KVFormViewDelegate() = default;
  virtual void formViewDidSelectColumnInRow(KVFormView& formView, long column, long row) = 0;
};

// A small table of tappable or plain cells from a data source. Each cell is
// a button tagged 10000 + 100 * row + column, so a form has at most 99
// columns: a data source asking for 100 or more, or for a negative count,
// gets an empty form and a console line. The grid is built when the form
// enters a window and whenever buildForm is called; building again replaces
// the earlier cells and footer. Main thread only.
class KVFormView : public platform::ui::View {
 public:
  UI_VIEW_CLASS(KVFormView, View)
  static constexpr long kBaseTag = 10000;
  static constexpr long kMaxColumns = 100;

  explicit KVFormView(const platform::ui::Rect& frame = {}) : View(frame) {}
  static std::shared_ptr<KVFormView> create(const platform::ui::Rect& frame = {}) {
    return std::make_shared<KVFormView>(frame);
  }

  // Both held weakly.
  void setDataSource(std::weak_ptr<KVFormViewDataSource> dataSource) { dataSource_ = std::move(dataSource); }
  void setDelegate(std::weak_ptr<KVFormViewDelegate> delegate) { delegate_ = std::move(delegate); }
  // 1 text left-aligned, 2 right-aligned, anything else centred; `margin`
  // from the aligned edge.
  long mode() const { return mode_; }
  double margin() const { return margin_; }
  void setModeWithMargin(long mode, double margin) {
    mode_ = mode;
    margin_ = margin;
  }
  void setMargin(double margin) { margin_ = margin; }

  void buildForm();
  // The cell of that column and row, or null.
  std::shared_ptr<platform::ui::Button> itemAtColumnInRow(long column, long row);
  std::shared_ptr<platform::ui::View> footer() const { return footer_; }

 protected:
  void didMoveToWindow() override;

 private:
  void cellTapped(long tag);

  std::weak_ptr<KVFormViewDataSource> dataSource_;
  std::weak_ptr<KVFormViewDelegate> delegate_;
  long mode_ = 0;
  double margin_ = 0;
  std::vector<std::shared_ptr<platform::ui::View>> cells_;
  std::shared_ptr<platform::ui::View> footer_;
};
