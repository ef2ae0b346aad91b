/*
 * Shows the credit history as a list that grows by asking for a longer reply each time.
 * viewDidLoad() connects the outlets, buttons, table and footer, then loadLogic() checks the
 * network and either shows the failure view or starts getEnergyDetail(). Its reply goes to
 * applyHistoryReply(), which updates energyAry and fetchCount, the state that the table callbacks
 * and the next request read. setLoadStyle() switches the one failure view between hidden, offline
 * and no records.
 */
#include "screens/energy/KVEnergyDetailViewController.h"

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "base/Localization.h"
#include "energy/TLEnergyCenter.h"
#include "platform/Console.h"
#include "platform/Files.h"
#include "platform/graphics/AttributedString.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Constraints.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "screens/energy/KVEnergyDetailTableViewCell.h"
#include "screens/energy/detail/EnergyLook.h"
#include "ui/hud/ZRProgressHUD.h"
#include "ui/style/KVAppColor.h"
#include "ui/lists/KVRefreshArrowFooter.h"
#include "web/KVWebViewController.h"
#include "web/WebPageParts.h"

using platform::ui::Color;
using platform::ui::Rect;
namespace look = screens::energy::detail;

namespace {

constexpr double kNoNetworkImageConstant = 11;
constexpr double kMeasureWidthMargin = 150;
constexpr double kMeasureMaxHeight = 300;
constexpr double kFailImageSide = 40;

}  // namespace

std::shared_ptr<platform::ui::View> KVEnergyDetailViewController::buildLayout() {
  const Rect screen = platform::ui::Screen::main().bounds();
  const double width = screen.size.width;
  auto root = platform::ui::View::create(screen);
  root->setBackgroundColor(Color::white());
  auto header = look::buildHeader(width, kTopImageId, kTotalId, kBackId);
  root->addSubview(header);
  auto explanation = look::headerButton(width, kExplanationId, look::kExplanationText);
  header->addSubview(explanation);
  const double top = header->frame().size.height;
  auto table = platform::ui::TableView::create(Rect::make(0, top, width, screen.size.height - top));
  table->setAccessibilityIdentifier(kTableId);
  root->addSubview(table);

  // The failure view: an image and the text side by side, the divider and
  // the retry button below; the image's left edge is a constraint.
  auto fail = platform::ui::View::create(Rect::make(0, top, width, screen.size.height - top));
  // The view has the table's frame, is added after it and is opaque, so showing it covers the
  // list; the table itself is never hidden.
  fail->setBackgroundColor(Color::white());
  fail->setAccessibilityIdentifier(kFailViewId);
  fail->setHidden(true);
  root->addSubview(fail);
  // Centres a row of kFailRowWidth; this is only the starting position, as setLoadStyle() moves
  // the image later.
  const double left = (width - look::kFailRowWidth) / 2;
  auto image = platform::ui::ImageView::create(Rect::make(left, 80, kFailImageSide, kFailImageSide));
  image->setImage(
      platform::graphics::ImageCatalog::shared().named("task_p_nowife", platform::ui::Screen::main().scale()));
  image->setBackgroundColor(look::kOrange);
  image->layer()->setCornerRadius(kFailImageSide / 2);
  image->setAccessibilityIdentifier(kFailImageId);
  fail->addSubview(image);
  namespace c = platform::ui::constraints;
  auto imageLeft = c::pin(fail, image, platform::ui::LayoutConstraint::Attribute::left, left);
  // viewDidLoad() finds the constraint by this identifier among the failure view's constraints.
  imageLeft->identifier = kFailImageConstraint;
  auto text = platform::ui::Label::create(
      Rect::make(left + kFailImageSide + 8, 80, width - left - kFailImageSide - 24, kFailImageSide));
  text->setFont(platform::ui::Font::systemFontOfSize(16));
  text->setTextColor(Color::fromWhite(0, 0.54));
  text->setNumberOfLines(2);
  text->setAccessibilityIdentifier(kFailTextId);
  fail->addSubview(text);
  // The text's left edge hangs 8 points off the image's right edge, so changing the image's
  // constant moves both together.
  c::relate(*fail, text, platform::ui::LayoutConstraint::Attribute::left, image,
            platform::ui::LayoutConstraint::Attribute::right, 8);
  auto line = platform::ui::ImageView::create(Rect::make(24, 140, width - 48, c::hairline()));
  line->setBackgroundColor(KVAppColor::kvLightSeperatorColor());
  line->setAccessibilityIdentifier(kFailLineId);
  fail->addSubview(line);
  auto retry = look::outlinedButton(Rect::make((width - 120) / 2, 160, 120, 36), base::localized("retry"));
  retry->setAccessibilityIdentifier(kRetryId);
  fail->addSubview(retry);
  return root;
}

// Drops the table's links to this controller, in case something else keeps the table alive longer.
KVEnergyDetailViewController::~KVEnergyDetailViewController() {
  if (auto table = tableView.lock()) {
    table->dataSource.reset();
    table->delegate.reset();
  }
}

void KVEnergyDetailViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  const auto& root = view();
  using platform::ui::outlet;
  tableView = outlet<platform::ui::TableView>(root, kTableId);
  totalScoreLbl = outlet<platform::ui::Label>(root, kTotalId);
  loadFailedView = outlet<platform::ui::View>(root, kFailViewId);
  topImgView = outlet<platform::ui::ImageView>(root, kTopImageId);
  retryBtn = outlet<platform::ui::Button>(root, kRetryId);
  failedLineImgView = outlet<platform::ui::ImageView>(root, kFailLineId);
  failedContentLbl = outlet<platform::ui::Label>(root, kFailTextId);
  // The constraint is no view, so it is not fetched by outlet() but searched for by its
  // identifier. If none matches, failedImgLC stays empty and setLoadStyle() leaves the image where
  // it is.
  if (auto fail = loadFailedView.lock()) {
    for (const auto& constraint : fail->constraints()) {
      if (constraint->identifier == kFailImageConstraint) failedImgLC = constraint;
    }
  }
  energyAry.clear();
  fetchCount = 1;
  // totalScoreString is copied into the label only here, so the presenting screen has to set it
  // before the view loads.
  if (auto total = totalScoreLbl.lock()) {
    look::shadowTotal(*total);
    total->setText(totalScoreString);
  }
  // The controller owns the footer, whose block would keep the controller alive forever if it held
  // a strong pointer; hence the weak one.
  auto weak = weakSelfAs<KVEnergyDetailViewController>();
  const std::pair<const char*, void (KVEnergyDetailViewController::*)()> actions[] = {
      {kBackId, &KVEnergyDetailViewController::onBackBtn},
      {kExplanationId, &KVEnergyDetailViewController::onWealCenterBtn},
      {kRetryId, &KVEnergyDetailViewController::onRetryBtn},
  };
  look::connectButtons(root, weak, actions);
  if (auto table = tableView.lock()) {
    table->registerCellForReuseIdentifier(KVEnergyDetailTableViewCell::kNibName, [](const std::string&) {
      return std::static_pointer_cast<platform::ui::TableViewCell>(KVEnergyDetailTableViewCell::fromNib());
    });
    table->rowHeight = KVEnergyDetailTableViewCell::kHeight;
    // An empty footer view keeps the table from drawing separators for rows that don't exist.
    table->setTableFooterView(platform::ui::View::create());
    table->dataSource = selfAs<KVEnergyDetailViewController>();
    table->delegate = selfAs<KVEnergyDetailViewController>();
    footer = platform::ui::RefreshFooter::make<KVRefreshArrowFooter>();
    footer->setTitleForState(base::localized("pull_to_load"), platform::ui::RefreshState::idle);
    footer->setTitleForState(base::localized("release_to_load"), platform::ui::RefreshState::pulling);
    footer->setTitleForState(base::localized("run_history_tableFooter_loadMore", "RunLocalizable"),
                             platform::ui::RefreshState::refreshing);
    footer->refreshingBlock = [weak] {
      if (auto self = weak.lock()) self->getEnergyDetail();
    };
    footer->attachToScrollView(table);
  }
  // Comes last because it uses the outlets at once, and a reply needs the table and the footer in
  // place.
  loadLogic();
}

// Runs on opening and again on each retry. Offline no request is sent, so the retry button is the
// way back in; online the failure view is hidden before the request starts.
void KVEnergyDetailViewController::loadLogic() {
  const bool reachable = web::isNetworkReachable();
  if (auto top = topImgView.lock()) top->setImage(look::image(reachable ? "task_p" : "task_p_nowife"));
  setLoadStyle(reachable ? kLoading : kNoNetwork);
  if (reachable) getEnergyDetail();
}

// Asks for the whole list from the start, not for a page: 30 records at first, then 60 once
// fetchCount is 2.
void KVEnergyDetailViewController::getEnergyDetail() {
  auto weak = weakSelfAs<KVEnergyDetailViewController>();
  TLEnergyCenter::getUserCreditHistory(
      static_cast<long>(kPageSize * fetchCount),
      [weak](const base::json& reply, const std::optional<base::Error>& error) {
        // The reply may arrive after the screen is closed; it is then dropped.
        auto self = weak.lock();
        if (!self) return;
        // An error leaves the list, the load style and fetchCount as they were, so the next pull
        // asks for the same number of records.
        if (error) {
          ZRProgressHUD::showErrorWithStatus("加载失败,请稍后重试");
          platform::Console::write(base::stringWithFormat("能量详情加载失败:%@", error->toString()));
        } else {
          self->applyHistoryReply(reply);
        }
        // Runs after success and failure alike, or the footer would keep spinning. The first load
        // doesn't come from the footer, hence the check.
        if (self->footer && self->footer->isRefreshing()) self->footer->endRefreshing();
      });
}

// A reply that is no object, or has no "items" array, changes nothing.
void KVEnergyDetailViewController::applyHistoryReply(const base::json& reply) {
  if (!reply.is_object()) return;
  auto items = reply.find("items");
  if (items == reply.end() || !items->is_array()) return;
  // The count, not the records: a ten-year history would put megabytes on the console.
  platform::Console::write(base::stringWithFormat("能量详情数据:%d", static_cast<int>(items->size())));
  // The length alone decides. With 30 rows shown, a reply of 45 replaces them and raises
  // fetchCount to 3, so the next request asks for 90; if 45 come back again, the list and the
  // counter stay.
  if (items->size() > energyAry.size()) {
    energyAry = KVEnergyHistoryEvent::fromItems(*items);
    // Records after "no records" take that view away.
    if (loadStyle_ == kNoRecords) setLoadStyle(kLoading);
    if (auto table = tableView.lock()) table->reloadData();
    ++fetchCount;
  } else if (items->empty()) {
    setLoadStyle(kNoRecords);
  }
}

// Each style sets whatever the others may have changed, so styles can follow one another in any
// order. An unknown value is stored but leaves the views alone.
void KVEnergyDetailViewController::setLoadStyle(int64_t style) {
  loadStyle_ = style;
  auto fail = loadFailedView.lock();
  auto text = failedContentLbl.lock();
  auto retry = retryBtn.lock();
  auto line = failedLineImgView.lock();
  auto imageLeft = failedImgLC.lock();
  switch (style) {
    case kLoading:
      if (fail) fail->setHidden(true);
      return;
    // Shows the retry button and the divider again, since kNoRecords hides both in the same view.
    case kNoNetwork:
      if (fail) fail->setHidden(false);
      if (text) text->setText("加载失败,请检查网络连接");
      if (retry) retry->setHidden(false);
      if (line) line->setHidden(false);
      if (imageLeft) imageLeft->setConstant(kNoNetworkImageConstant);
      return;
    case kNoRecords: {
      const std::string empty = "暂无能量明细记录";
      if (fail) fail->setHidden(false);
      if (text) text->setText(empty);
      if (retry) retry->setHidden(true);
      if (line) line->setHidden(true);
      const double width = calculateStringSizeWithString(empty).width;
      // Centres the shorter text by splitting the spare width: a text 120 wide gives (203 - 120) /
      // 2 = 41.5. At 203 or wider the constant keeps its last value.
      if (imageLeft && width < kCentringWidth) imageLeft->setConstant((kCentringWidth - width) / 2);
      return;
    }
    default:
      return;
  }
}

// The font has to match the one buildLayout() gives the failure text, or the centring computed
// from this width would be off. On a screen 375 wide the limit is 375 - 150 = 225.
platform::ui::Size KVEnergyDetailViewController::calculateStringSizeWithString(const std::string& text) {
  const double width = platform::ui::Screen::main().bounds().size.width - kMeasureWidthMargin;
  platform::graphics::AttributedString measured(text, {.font = platform::ui::Font::systemFontOfSize(16)});
  platform::ui::Size size = platform::graphics::TextMeasurer::installed()->sizeFor(measured, width);
  size.width = std::min(size.width, width);
  size.height = std::min(size.height, kMeasureMaxHeight);
  return size;
}

std::string KVEnergyDetailViewController::explanationHtml() {
  auto html = platform::Files::readFile(platform::Files::bundleResourceDirectory() + "/" + kExplanationResource);
  return html.ok() ? html.value() : std::string();
}

void KVEnergyDetailViewController::onBackBtn() {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// Without a navigation controller the prepared page is simply discarded. A missing resource still
// opens the page, with empty HTML.
void KVEnergyDetailViewController::onWealCenterBtn() {
  auto page = std::make_shared<KVWebViewController>();
  page->setTitleText(kExplanationTitle);
  page->setHtmlString(explanationHtml());
  page->hidesBottomBarWhenPushed = true;
  if (auto navigation = navigationController()) navigation->pushViewController(page, true);
}

size_t KVEnergyDetailViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&, size_t) {
  return energyAry.size();
}

std::shared_ptr<platform::ui::TableViewCell> KVEnergyDetailViewController::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& table, const platform::ui::IndexPath& path) {
  auto cell = std::dynamic_pointer_cast<KVEnergyDetailTableViewCell>(
      table.dequeueReusableCellWithIdentifierForIndexPath(KVEnergyDetailTableViewCell::kNibName, path));
  // A row past the end of the list gets its cell back unfilled; a dequeued cell of another type
  // gives null.
  if (!cell || path.row >= energyAry.size()) return cell;
  const KVEnergyHistoryEvent& record = energyAry[path.row];
  cell->setEnergyCountString(base::stringWithFormat("%ld", static_cast<long>(record.credit)));
  // A missing description is set as empty text, which also clears what a reused row showed before.
  cell->setContentString(record.eventdescription.value_or(""));
  cell->setDate(record.receiveEventTime);
  return cell;
}
