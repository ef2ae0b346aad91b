#include "screens/run/KVRunDetailMoreViewController.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/Calendar.h"
#include "base/Format.h"
#include "foundation/KVUserInfo.h"
#include "platform/Clock.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "screens/run/KVRunUnitManager.h"
#include "screens/run/detail/RunLook.h"
#include "screens/run/detail/TrackDrawing.h"
#include "social/KVShareButton.h"
#include "social/KVShareOperation.h"
#include "social/ZRStat.h"
#include "sport/KVSportDetailDecoder.h"
#include "sport/KVSportUnitsTool.h"
#include "ui/hud/ZRProgressHUD.h"
#include "ui/navigation/KVNavigationBarView.h"
#include "ui/navigation/OwnTitleBar.h"
#include "ui/style/UIColorExtension.h"
#include "ui/views/UIViewSnapshots.h"

using platform::ui::Color;
using platform::ui::Font;
using platform::ui::Rect;
using screens::run::detail::label;
using screens::run::detail::rgb;
using screens::run::detail::runText;

namespace {

constexpr const char* kNumberFont = "AvenirNextCondensed-DemiBold";
constexpr Color kSeparatorColor = rgb(211, 211, 211);
constexpr Color kColumnTitleColor = Color::fromWhite(0, 0.4);
constexpr double kTopHeight = 120;
constexpr const char* kIndexId = "run.split.index";
constexpr const char* kUnitId = "run.split.unit";
constexpr const char* kPaceId = "run.split.pace";
constexpr const char* kSpentId = "run.split.spent";
constexpr const char* kSpeedId = "run.split.speed";
constexpr const char* kRowSeparatorId = "run.split.separator";
constexpr const char* kDistanceTitleId = "run.splits.header.distance";
constexpr const char* kSpentTitleId = "run.splits.header.time";
constexpr const char* kPaceTitleId = "run.splits.header.pace";
constexpr const char* kHeaderSeparatorId = "run.splits.header.separator";

std::shared_ptr<platform::ui::View> separator(const char* identifier) {
  auto line = platform::ui::View::create();
  line->setBackgroundColor(kSeparatorColor);
  line->setAccessibilityIdentifier(identifier);
  return line;
}

int64_t splitTime(const base::json& split, const char* key) {
  const auto found = split.find(key);
  return found != split.end() && found->is_number_integer() ? found->get<int64_t>() : 0;
}

}  // namespace

// The row.

std::shared_ptr<platform::ui::View> KVRunDetailMoreTableViewCell::buildLayout() {
  return platform::ui::TableViewCell::make<KVRunDetailMoreTableViewCell>(platform::ui::TableViewCellStyle::plain,
                                                                         kNibName);
}

std::shared_ptr<KVRunDetailMoreTableViewCell> KVRunDetailMoreTableViewCell::fromNib() {
  return screens::run::detail::viewOfNib<KVRunDetailMoreTableViewCell>(kNibName);
}

void KVRunDetailMoreTableViewCell::build() {
  TableViewCell::build();
  const auto& content = contentView();
  content->addSubview(label({}, Font::fontWithNameSize(kNumberFont, 24), Color::fromWhite(0, 0.87), kIndexId,
                            platform::ui::TextAlignment::right));
  content->addSubview(
      label({}, Font::systemFontOfSize(12), Color::fromWhite(0, 0.54), kUnitId, platform::ui::TextAlignment::left));
  content->addSubview(label({}, Font::fontWithNameSize(kNumberFont, 20), Color::fromWhite(0, 0.87), kSpentId));
  content->addSubview(label({}, Font::fontWithNameSize(kNumberFont, 20), Color::fromWhite(0, 0.87), kPaceId));
  auto speed = label({}, Font::systemFontOfSize(12), Color::fromWhite(0, 0.54), kSpeedId);
  speed->setHidden(true);  // laid out, never filled
  content->addSubview(speed);
  content->addSubview(separator(kRowSeparatorId));
  using platform::ui::outlet;
  indexContent = outlet<platform::ui::Label>(content, kIndexId);
  unitLabel = outlet<platform::ui::Label>(content, kUnitId);
  paceContent = outlet<platform::ui::Label>(content, kPaceId);
  spentTimeContent = outlet<platform::ui::Label>(content, kSpentId);
  speedContent = outlet<platform::ui::Label>(content, kSpeedId);
  bottomSeparator = outlet<platform::ui::View>(content, kRowSeparatorId);
  setSelectionStyle(platform::ui::TableViewCellSelectionStyle::none);
}

void KVRunDetailMoreTableViewCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const platform::ui::Size box = contentView()->bounds().size;
  const double third = box.width / 3;
  if (auto view = indexContent.lock()) view->setFrame(Rect::make(0, 20, third / 2 + 8, 32));
  if (auto view = unitLabel.lock()) view->setFrame(Rect::make(third / 2 + 12, 30, third / 2 - 12, 18));
  if (auto view = spentTimeContent.lock()) view->setFrame(Rect::make(third, 20, third, 32));
  if (auto view = paceContent.lock()) view->setFrame(Rect::make(2 * third, 20, third, 32));
  if (auto view = speedContent.lock()) view->setFrame(Rect::make(2 * third, 50, third, 16));
  if (auto view = bottomSeparator.lock()) {
    view->setFrame(
        Rect::make(16, box.height - bottomSeparatorHeightConstraint, box.width - 16, bottomSeparatorHeightConstraint));
  }
}

void KVRunDetailMoreTableViewCell::updateWithSplitRow(const base::json& split, size_t row) {
  if (auto shown = indexContent.lock()) shown->setText(base::stringWithFormat("%ld", static_cast<long>(row + 1)));
  if (auto shown = unitLabel.lock()) shown->setText(KVRunUnitManager::getCurrentDistanceUnit());
  if (auto shown = paceContent.lock()) shown->setText(KVSportUnitsTool::paceStringByTime(splitTime(split, "time")));
  if (auto shown = spentTimeContent.lock()) {
    shown->setText(KVSportUnitsTool::spentTimeStringByTime(splitTime(split, "totalTime")));
  }
}

// The column titles.

std::shared_ptr<platform::ui::View> KVRunDetailMoreTableViewHeader::buildLayout() {
  const double w = platform::ui::Screen::main().bounds().size.width;
  auto root = platform::ui::View::create(Rect::make(0, 0, w, KVRunDetailMoreViewController::kHeaderHeight));
  root->setBackgroundColor(Color::white());
  const double third = w / 3;
  root->addSubview(label(Rect::make(0, 0, third, 32), Font::systemFontOfSize(12), kColumnTitleColor, kDistanceTitleId));
  root->addSubview(
      label(Rect::make(third, 0, third, 32), Font::systemFontOfSize(12), kColumnTitleColor, kSpentTitleId));
  root->addSubview(
      label(Rect::make(2 * third, 0, third, 32), Font::systemFontOfSize(12), kColumnTitleColor, kPaceTitleId));
  auto line = separator(kHeaderSeparatorId);
  line->setFrame(Rect::make(0, 31.5, w, 0.5));
  root->addSubview(line);
  return root;
}

void KVRunDetailMoreTableViewHeader::viewDidLoad() {
  ViewController::viewDidLoad();
  const auto& root = view();
  using platform::ui::outlet;
  distanceTitle = outlet<platform::ui::Label>(root, kDistanceTitleId);
  spentTimeTitle = outlet<platform::ui::Label>(root, kSpentTitleId);
  paceTitle = outlet<platform::ui::Label>(root, kPaceTitleId);
  bottomSeparator = outlet<platform::ui::View>(root, kHeaderSeparatorId);
  if (auto shown = distanceTitle.lock()) shown->setText(runText("run_runningDetail_lbl_distance"));
  if (auto shown = spentTimeTitle.lock()) shown->setText(runText("run_runningDetail_lbl_time"));
  if (auto shown = paceTitle.lock()) shown->setText(runText("run_runningDetail_lbl_pace"));
}

// The screen.

std::shared_ptr<platform::ui::View> KVRunDetailMoreViewController::buildLayout() {
  const Rect screen = platform::ui::Screen::main().bounds();
  const double w = screen.size.width;
  auto root = platform::ui::View::create(screen);
  root->setBackgroundColor(Color::white());
  // The bar: the panel's first colour, so the two read as one.
  auto bar = platform::ui::View::create(Rect::make(0, 0, w, kNavigationHeight));
  bar->setBackgroundColor(rgb(246, 138, 42));
  root->addSubview(bar);
  KVNavigationBarView::addBackAndTitle(
      *bar, w, {}, {.back = kBackId, .title = kTitleId, .right = kShareId},
      {.back = {.image = "run_splits_back_icon", .edge = 4},
       .titleSide = 56,
       .titleColor = Color::white(),
       .titleFont = Font::boldSystemFontOfSize(17),
       .right = KVNavigationBarView::SideButton{.image = "run_splits_share_icon", .edge = 4}});
  auto top = platform::ui::View::create(Rect::make(0, kNavigationHeight, w, kTopHeight));
  top->setAccessibilityIdentifier(kTopId);
  root->addSubview(top);
  const Color soft = Color::white().withAlpha(0.8);
  top->addSubview(label(Rect::make(0, 40, w / 2, 18), Font::systemFontOfSize(13), soft, kAvgTitleId));
  top->addSubview(
      label(Rect::make(0, 60, w / 2, 48), Font::fontWithNameSize(kNumberFont, 36), Color::white(), kAveragePaceId));
  top->addSubview(label(Rect::make(w / 2, 40, w / 2, 18), Font::systemFontOfSize(13), soft, kHighTitleId));
  top->addSubview(
      label(Rect::make(w / 2, 60, w / 2, 48), Font::fontWithNameSize(kNumberFont, 36), Color::white(), kBestPaceId));
  const double tableTop = kNavigationHeight + kTopHeight;
  auto table = platform::ui::TableView::create(Rect::make(0, tableTop, w, screen.size.height - tableTop));
  table->setBackgroundColor(Color::white());
  table->setAccessibilityIdentifier(kTableId);
  root->addSubview(table);
  return root;
}

KVRunDetailMoreViewController::~KVRunDetailMoreViewController() {
  if (auto table = tableView.lock()) {
    table->dataSource.reset();
    table->delegate.reset();
  }
}

void KVRunDetailMoreViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  const auto& root = view();
  using platform::ui::outlet;
  topView = outlet<platform::ui::View>(root, kTopId);
  titleLbl = outlet<platform::ui::Label>(root, kTitleId);
  avgTitleLbl = outlet<platform::ui::Label>(root, kAvgTitleId);
  averagePaceLbl = outlet<platform::ui::Label>(root, kAveragePaceId);
  highTitleLbl = outlet<platform::ui::Label>(root, kHighTitleId);
  bestPaceLbl = outlet<platform::ui::Label>(root, kBestPaceId);
  tableView = outlet<platform::ui::TableView>(root, kTableId);
  if (auto shown = titleLbl.lock()) shown->setText(runText("run_runningDetail_lbl_detail"));
  if (auto shown = avgTitleLbl.lock()) shown->setText(runText("run_runningDetail_lbl_AVGPace"));
  if (auto shown = highTitleLbl.lock()) shown->setText(runText("run_runningDetail_lbl_highPace"));
  if (auto shown = averagePaceLbl.lock()) {
    shown->setText(KVSportUnitsTool::paceStringByAveragePace(summaryItem ? summaryItem->avg_pace : 0));
  }
  auto weak = weakSelfAs<KVRunDetailMoreViewController>();
  for (const auto& wiring : {std::pair{kBackId, &KVRunDetailMoreViewController::onBackBtn},
                             std::pair{kShareId, &KVRunDetailMoreViewController::onShareBtn}}) {
    const auto action = wiring.second;
    if (auto button = outlet<platform::ui::Button>(root, wiring.first)) {
      button->addAction([weak, action] {
        if (auto self = weak.lock()) ((*self).*action)();
      });
    }
  }
  if (auto table = tableView.lock()) {
    table->registerCellForReuseIdentifier(KVRunDetailMoreTableViewCell::kNibName, [](const std::string&) {
      return std::static_pointer_cast<platform::ui::TableViewCell>(KVRunDetailMoreTableViewCell::fromNib());
    });
    table->setTableFooterView(platform::ui::View::create());
    table->delegate = selfAs<KVRunDetailMoreViewController>();
    table->dataSource = selfAs<KVRunDetailMoreViewController>();
  }
  if (auto top = topView.lock()) {
    auto gradient = platform::ui::GradientLayer::create();
    gradient->setFrame(Rect::make(0, 0, platform::ui::Screen::main().bounds().size.width, top->bounds().size.height));
    gradient->colors = {rgb(246, 138, 42), rgb(240, 90, 31), rgb(240, 90, 31)};
    gradient->locations = {0, 0.7, 1};
    top->layer()->insertSublayerAtIndex(gradient, 0);
    topGradient_ = gradient;
  }
}

void KVRunDetailMoreViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  ui::hidePlatformBar(*this);
  std::optional<std::string> splitText;
  if (detailItem) {
    splitText = KVUserInfo::defaultUserInfo()->getUserDistanceUnit() == KVDistanceUnit::mile ? detailItem->mile_pace
                                                                                             : detailItem->kilo_pace;
  }
  dataArray = splitsForDistance(splitText, summaryItem ? summaryItem->dis : 0);
  calculation();
  if (auto table = tableView.lock()) table->reloadData();
}

std::vector<base::json> KVRunDetailMoreViewController::splitsForDistance(const std::optional<std::string>& splitText,
                                                                         double metres) {
  std::vector<base::json> splits = KVSportDetailDecoder::decodeKilometerInfoWithKiloPaceString(splitText.value_or(""))
                                       .value_or(std::vector<base::json>{});
  const double units = std::floor(KVSportUnitsTool::distanceByMeter(metres));
  // Only the unfinished last split goes.
  if (!splits.empty() && units < static_cast<double>(splits.size())) splits.pop_back();
  return splits;
}

int64_t KVRunDetailMoreViewController::bestSplitTime(const std::vector<base::json>& splits) {
  int64_t best = 0;
  for (const base::json& split : splits) {
    const int64_t time = splitTime(split, "time");
    if (time > 0 && (best == 0 || time < best)) best = time;
  }
  return best;
}

void KVRunDetailMoreViewController::calculation() {
  if (auto shown = bestPaceLbl.lock()) shown->setText(KVSportUnitsTool::paceStringByTime(bestSplitTime(dataArray)));
}

void KVRunDetailMoreViewController::onBackBtn() {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void KVRunDetailMoreViewController::onShareBtn() {
  ZRStat::logCountEventID("RunShareRunDetailedPage");
  if (!combineImges()) {
    ZRProgressHUD::showErrorWithStatus(runText("run_runningDetail_hud_shareFailed"));
    return;
  }
  KVShareOperation::shareInViewControllerProtocolContentTypeEventHandler(
      *this, selfAs<KVRunDetailMoreViewController>(), ZRShareContentTypeImage,
      [](uint64_t, uint64_t, uint64_t, const std::optional<base::Error>&) {});
}

std::string KVRunDetailMoreViewController::getTrackTime() const {
  const int64_t trackId = detailItem ? detailItem->trackId : 0;
  return base::Calendar::format(base::Date::fromTimeIntervalSince1970(static_cast<double>(trackId)), "yyyy年MM月dd");
}

std::string KVRunDetailMoreViewController::valideDateString(long value) {
  return value > 9 ? base::stringWithFormat("%ld", value) : base::stringWithFormat("0%ld", value);
}

std::string KVRunDetailMoreViewController::getCurrentTime() {
  const base::DateComponents now = base::Calendar::components(platform::Clock::current().now());
  return base::stringWithFormat("%@/%@/%@ %@:%@", base::stringWithFormat("%ld", static_cast<long>(now.year)),
                                valideDateString(now.month), valideDateString(now.day), valideDateString(now.hour),
                                valideDateString(now.minute));
}

bool KVRunDetailMoreViewController::combineImges() {
  auto root = view();
  auto top = topView.lock();
  auto table = tableView.lock();
  if (!root || !top || !table) return false;
  const double w = root->bounds().size.width;
  const double screenHeight = platform::ui::Screen::main().bounds().size.height;
  const double above = top->frame().size.height + kNavigationHeight;

  auto title = platform::ui::Label::create(Rect::make(0, 10, top->bounds().size.width, 24));
  title->setBackgroundColor(Color::clear());
  title->setTextColor(Color::white());
  title->setTextAlignment(platform::ui::TextAlignment::center);
  title->setFont(Font::systemFontOfSize(13));
  title->setText(base::stringWithFormat("%@ 跑步详情", getTrackTime()));
  top->addSubview(title);

  table->layoutIfNeeded();
  const double contentHeight = table->contentSize().height;
  const double tableHeight = table->frame().size.height;
  if (contentHeight > tableHeight) {
    // Every row laid out: the page grows by what the table hides.
    Rect grown = root->frame();
    grown.size.height += contentHeight - tableHeight;
    root->setFrame(grown);
    Rect frame = table->frame();
    frame.size.height = grown.size.height - above;
    table->setFrame(frame);
  }
  const double pageHeight = root->bounds().size.height;
  // Pages past the picture limit are drawn at a smaller scale.
  const double scale = std::min(platform::ui::Screen::main().scale(), kMaxImageSide / std::max({pageHeight, w, 1.0}));
  root->layoutIfNeeded();
  std::shared_ptr<const platform::graphics::Image> page = screens::run::detail::capture(*root, scale);

  auto container = platform::ui::View::create(Rect::make(0, 0, w, pageHeight));
  container->setBackgroundColor(table->backgroundColor().value_or(Color::white()));
  auto shot = platform::ui::ImageView::create(Rect::make(0, -kNavigationHeight, w, pageHeight));
  shot->setImage(page);
  container->addSubview(shot);
  const Color footerColor = UIColorExtension::colorWithHEXStrAlpha("000000", 0.36);
  const auto footer = [&](const Rect& frame, const std::string& text) {
    auto line = platform::ui::Label::create(frame);
    line->setTextAlignment(platform::ui::TextAlignment::center);
    line->setFont(Font::systemFontOfSize(kFooterFontSize));
    line->setTextColor(footerColor);
    line->setBackgroundColor(table->backgroundColor().value_or(Color::white()));
    line->setText(text);
    container->addSubview(line);
  };
  footer(Rect::make(0, pageHeight - kNavigationHeight, table->frame().size.width, 40),
         runText("run_detail_lbl_fromTarlin"));
  footer(Rect::make(0, pageHeight - 34, table->frame().size.width, 24), getCurrentTime());
  destineImage = page ? screens::run::detail::capture(*container, scale) : nullptr;
  title->removeFromSuperview();

  if (screenHeight - above < table->frame().size.height) {
    Rect frame = root->frame();
    frame.size.height = screenHeight;
    root->setFrame(frame);
    Rect restored = table->frame();
    restored.size.height = screenHeight - above;
    table->setFrame(restored);
  }
  return destineImage != nullptr;
}

std::optional<base::Bytes> KVRunDetailMoreViewController::zrShareImageWithImageData() {
  if (!destineImage) return std::nullopt;
  return KVShareButton::imageData(*destineImage, platform::graphics::Image::PngEncoding::fast);
}

std::string KVRunDetailMoreViewController::zrShareImageWithWebpageUrl() { return KVShareButton::webAddress(); }

std::optional<size_t> KVRunDetailMoreViewController::numberOfSectionsInTableView(platform::ui::TableView&) { return 1; }

size_t KVRunDetailMoreViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&, size_t) {
  return dataArray.size();
}

std::shared_ptr<platform::ui::TableViewCell> KVRunDetailMoreViewController::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& table, const platform::ui::IndexPath& path) {
  auto cell = table.dequeueReusableCellWithIdentifierForIndexPath(KVRunDetailMoreTableViewCell::kNibName, path);
  auto row = std::dynamic_pointer_cast<KVRunDetailMoreTableViewCell>(cell);
  if (row && path.row < dataArray.size()) row->updateWithSplitRow(dataArray[path.row], path.row);
  return cell ? cell : platform::ui::TableViewCell::make<platform::ui::TableViewCell>();
}

std::optional<double> KVRunDetailMoreViewController::tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                                                      const platform::ui::IndexPath&) {
  return kRowHeight;
}

std::optional<double> KVRunDetailMoreViewController::tableViewHeightForHeaderInSection(platform::ui::TableView&,
                                                                                       size_t) {
  return kHeaderHeight;
}

std::optional<std::shared_ptr<platform::ui::View>> KVRunDetailMoreViewController::tableViewViewForHeaderInSection(
    platform::ui::TableView&, size_t) {
  if (!tableViewHeader) tableViewHeader = std::make_shared<KVRunDetailMoreTableViewHeader>();
  return tableViewHeader->view();
}
