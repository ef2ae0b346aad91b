/*
 * Builds a two-row help table above a buy button, along with the cells those rows use. The
 * controller creates its views on load, places them at layout time, and answers the outer table's
 * questions about rows, cells and heights. The second row's cell is itself data source and
 * delegate of a table nested inside it, filled from a fixed list of text pairs. Cells create their
 * subviews in build() and size them in layoutSubviews(), which uses them without a null check, so
 * build() has to run first. The button pushes a web page described by cached shop data.
 */
#include "screens/run/KVSportHeartRateHelpViewController.h"

#include <variant>

#include "discovery/KVDiscoveryDataManager.h"
#include "discovery/KVDiscoveryShopItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "screens/run/detail/RunLook.h"
#include "web/KVWebViewController.h"

using platform::ui::Color;
using platform::ui::Font;
using platform::ui::IndexPath;
using platform::ui::Rect;
using screens::run::detail::runText;

namespace {

// Kept free on both the left and the right of the cell contents, so a cell 320 wide leaves 288 for
// text.
constexpr double kMargin = 16;
constexpr const char* kTextFont = "STHeitiTC-Light";

// Styles text as black at the given opacity with extra space between the lines. Both labels of the
// text row pass through here, so they differ in size and opacity only.
platform::graphics::AttributedString spaced(const std::string& text, double size, double alpha) {
  platform::graphics::ParagraphStyle paragraph;
  paragraph.lineSpacing = 10;
  return platform::graphics::AttributedString(text, {.font = Font::fontWithNameSize(kTextFont, size),
                                                     .foregroundColor = Color::fromWhite(0, alpha),
                                                     .paragraphStyle = paragraph});
}

}  // namespace

void KVSportHeartRateHelpViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  view()->setBackgroundColor(Color::white());
  myTableView = platform::ui::TableView::create(view()->bounds());
  myTableView->setAccessibilityIdentifier(kTableId);
  myTableView->dataSource = selfAs<KVSportHeartRateHelpViewController>();
  myTableView->delegate = selfAs<KVSportHeartRateHelpViewController>();
  view()->addSubview(myTableView);
  buyButton = platform::ui::Button::create();
  buyButton->setTitle(runText("run_heart_rate_help_buy_watch"), platform::ui::ControlState::normal);
  buyButton->setTitleColor(Color::white(), platform::ui::ControlState::normal);
  buyButton->setBackgroundColor(screens::run::detail::rgb(250, 93, 37));
  buyButton->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
  buyButton->setAccessibilityIdentifier(kBuyId);
  // The controller holds the button and the button holds this action, so a strong capture would
  // form a cycle that keeps both alive.
  auto weak = weakSelfAs<KVSportHeartRateHelpViewController>();
  buyButton->addAction([weak] {
    if (auto self = weak.lock()) self->buyWatchButtonAction();
  });
  view()->addSubview(buyButton);
}

// Derives both frames from the current bounds, so they follow a size change. In a view 667 high
// the table takes 0 to 617 and the button 617 to 667, which keeps the last row from ending up
// behind the button.
void KVSportHeartRateHelpViewController::viewDidLayoutSubviews() {
  ViewController::viewDidLayoutSubviews();
  const Rect box = view()->bounds();
  myTableView->setFrame(Rect::make(0, 0, box.size.width, box.size.height - kBuyHeight));
  buyButton->setFrame(Rect::make(0, box.size.height - kBuyHeight, box.size.width, kBuyHeight));
}

// Pushes the web page whatever the cache holds: title and address start empty and are replaced
// only when a first shop entry is found. Both are set before the push. Without a navigation
// controller the new page is simply dropped.
void KVSportHeartRateHelpViewController::buyWatchButtonAction() {
  auto page = std::make_shared<KVWebViewController>();
  std::string title, address;
  auto shop = KVDiscoveryDataManager::shareInstance().getRecoveryDataConfigWithKey("tlDiscoveryShopItem");
  if (shop) {
    // The cached value can hold one of several types; get_if gives null for a different one, so a
    // mismatch is treated like an empty list instead of throwing.
    if (const auto* entries = std::get_if<std::vector<KVDiscoveryShopItem>>(&*shop); entries && !entries->empty()) {
      title = entries->front().shoppingName.value_or("");
      address = entries->front().jumpUrl.value_or("");
    }
  }
  page->setTitleText(title);
  page->setUrlString(address);
  if (auto navigation = navigationController()) navigation->pushViewController(page, true);
}

// The cell and height methods treat row 0 as the text and any other row as the chart, so raising
// this count would repeat the chart row.
size_t KVSportHeartRateHelpViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&, size_t) {
  return 2;
}

// Reuses a waiting cell when there is one and otherwise registers the identifier and asks again by
// path. Neither cell is filled here: their contents are fixed and set in build(), so a reused cell
// can be returned as it is.
std::shared_ptr<platform::ui::TableViewCell> KVSportHeartRateHelpViewController::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& table, const IndexPath& path) {
  const char* identifier = path.row == 0 ? kTextCell : kChartCell;
  auto cell = table.dequeueReusableCellWithIdentifier(identifier);
  if (cell) return cell;
  // Registered under its own name the first time none is waiting.
  table.registerCellForReuseIdentifier(
      identifier, [](const std::string& reuse) -> std::shared_ptr<platform::ui::TableViewCell> {
        // One factory serves both identifiers and picks the class from the name it is given. The
        // comparison is between a std::string and a C string, so it compares characters, not
        // pointers.
        if (reuse == kTextCell) {
          return platform::ui::TableViewCell::make<KVSportHeartRateHelpTextTableViewCell>(
              platform::ui::TableViewCellStyle::plain, reuse);
        }
        return platform::ui::TableViewCell::make<KVSportHeartRateHelpChartTableViewCell>(
            platform::ui::TableViewCellStyle::plain, reuse);
      });
  return table.dequeueReusableCellWithIdentifierForIndexPath(identifier, path);
}

// Heights are constants and not measured from the text, so longer translations or more chart rows
// need new values in the header.
std::optional<double> KVSportHeartRateHelpViewController::tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                                                           const IndexPath& path) {
  return path.row == 0 ? kTextRowHeight : kChartRowHeight;
}

void KVSportHeartRateHelpTextTableViewCell::build() {
  TableViewCell::build();
  setSelectionStyle(platform::ui::TableViewCellSelectionStyle::none);
  rangeLabel = platform::ui::Label::create();
  // Zero lifts the line limit, so the text can wrap to the height that layoutSubviews() measures.
  rangeLabel->setNumberOfLines(0);
  rangeLabel->setAttributedText(spaced(runText("run_heart_rate_help_best_heart_rate_range"), 16, 0.87));
  exampleLabel = platform::ui::Label::create();
  exampleLabel->setNumberOfLines(0);
  exampleLabel->setAttributedText(spaced(runText("run_heart_rate_help_example"), 14, 0.54));
  contentView()->addSubview(rangeLabel);
  contentView()->addSubview(exampleLabel);
}

// Stacks the two labels, measuring the first to place the second. If the range text needs 60
// points, it covers 20 to 80 and the example starts at 20 + 60 + 12 = 92.
void KVSportHeartRateHelpTextTableViewCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const double width = contentView()->bounds().size.width - 2 * kMargin;
  const double range = rangeLabel->sizeThatFits({width, 120}).height;
  rangeLabel->setFrame(Rect::make(kMargin, 20, width, range));
  exampleLabel->setFrame(Rect::make(kMargin, 20 + range + 12, width, exampleLabel->sizeThatFits({width, 120}).height));
}

std::vector<std::pair<std::string, std::string>> KVSportHeartRateHelpChartTableViewCell::rows() {
  // The first pair has to stay the column titles, because the cell code styles row 0 as a heading.
  // The ranges equal 60 to 80 percent of 220 minus the age: for age 25 that is 195, giving 117 and
  // 156. A new age should follow the same pattern.
  return {{runText("run_heart_rate_help_age"), runText("run_heart_rate_help_best_heart_rate")},
          {"20", "120-160"},
          {"25", "117-156"},
          {"30", "114-152"},
          {"35", "111-148"},
          {"40", "108-144"},
          {"45", "105-140"},
          {"50", "102-136"},
          {"55", "99-132"},
          {"60", "96-128"},
          {"65", "93-124"},
          {"70", "90-120"}};
}

void KVSportHeartRateHelpChartTableViewCell::build() {
  TableViewCell::build();
  setSelectionStyle(platform::ui::TableViewCellSelectionStyle::none);
  // Loaded before the inner table gets its data source, since the row count, the cell texts and
  // the table's height are all read from this list.
  data = rows();
  titleLabel = platform::ui::Label::create();
  titleLabel->setText(runText("run_heart_rate_help_best_heart_rate_for_all_age"));
  titleLabel->setFont(Font::systemFontOfSize(16));
  titleLabel->setTextColor(Color::fromWhite(0, 0.87));
  contentView()->addSubview(titleLabel);
  chartTable = platform::ui::TableView::create();
  chartTable->layer()->setBorderColor(Color::fromWhite(0, 0.16));
  chartTable->layer()->setBorderWidth(0.5);
  // The inner table is laid out tall enough for all its rows, so scrolling is left to the outer
  // table.
  chartTable->setScrollEnabled(false);
  chartTable->dataSource = selfAs<KVSportHeartRateHelpChartTableViewCell>();
  chartTable->delegate = selfAs<KVSportHeartRateHelpChartTableViewCell>();
  contentView()->addSubview(chartTable);
}

// Sizes the inner table by its row count: the titles and eleven ages make 12 rows of 50, so 600
// points starting at 48.
void KVSportHeartRateHelpChartTableViewCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const double width = contentView()->bounds().size.width - 2 * kMargin;
  titleLabel->setFrame(Rect::make(kMargin, 12, width, 24));
  chartTable->setFrame(Rect::make(kMargin, 48, width, kRowHeight * static_cast<double>(data.size())));
}

size_t KVSportHeartRateHelpChartTableViewCell::tableViewNumberOfRowsInSection(platform::ui::TableView&, size_t) {
  return data.size();
}

// Makes missing cells directly instead of registering a factory as the outer table does. Titles
// and numbers have separate identifiers, so a heading cell is not reused for an age.
std::shared_ptr<platform::ui::TableViewCell> KVSportHeartRateHelpChartTableViewCell::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& table, const IndexPath& path) {
  const char* identifier = path.row == 0 ? kTitleRow : kNumberRow;
  // The cast gives null both when nothing is waiting and when the cell is of another type; either
  // way a new one is made below, so cell is set from there on.
  auto cell =
      std::dynamic_pointer_cast<KVSportHeartRateHelpChartRowCell>(table.dequeueReusableCellWithIdentifier(identifier));
  if (!cell && path.row == 0) {
    cell = platform::ui::TableViewCell::make<KVSportHeartRateHelpChartTextTableViewCell>(
        platform::ui::TableViewCellStyle::plain, identifier);
  } else if (!cell) {
    cell = platform::ui::TableViewCell::make<KVSportHeartRateHelpChartNumberTableViewCell>(
        platform::ui::TableViewCellStyle::plain, identifier);
  }
  // Text and colours are set on every request, because a reused cell still shows the row it served
  // before.
  if (path.row < data.size()) cell->updateWithFirstTitleSecondTitle(data[path.row].first, data[path.row].second);
  const Color text = path.row == 0 ? Color::fromWhite(0, 0.54) : Color::fromWhite(0, 0.87);
  cell->firstLabel->setTextColor(text);
  cell->secondLabel->setTextColor(text);
  return cell;
}

std::optional<double> KVSportHeartRateHelpChartTableViewCell::tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                                                               const IndexPath&) {
  return kRowHeight;
}

void KVSportHeartRateHelpChartRowCell::build() {
  TableViewCell::build();
  setSelectionStyle(platform::ui::TableViewCellSelectionStyle::none);
  firstLabel = platform::ui::Label::create();
  secondLabel = platform::ui::Label::create();
  // The list copies the shared pointers, not the labels, so both members must be assigned before
  // this loop and the styling reaches the very objects they hold.
  for (const auto& label : {firstLabel, secondLabel}) {
    label->setFont(Font::systemFontOfSize(15));
    label->setTextAlignment(platform::ui::TextAlignment::center);
    contentView()->addSubview(label);
  }
}

// Splits the width evenly, so the columns line up from row to row: in a row 288 wide each label
// gets 144.
void KVSportHeartRateHelpChartRowCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const platform::ui::Size box = contentView()->bounds().size;
  firstLabel->setFrame(Rect::make(0, 0, box.width / 2, box.height));
  secondLabel->setFrame(Rect::make(box.width / 2, 0, box.width / 2, box.height));
}

void KVSportHeartRateHelpChartRowCell::updateWithFirstTitleSecondTitle(const std::string& first,
                                                                       const std::string& second) {
  firstLabel->setText(first);
  secondLabel->setText(second);
}
