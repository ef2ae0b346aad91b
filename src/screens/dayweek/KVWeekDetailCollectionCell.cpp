/*
 * Shows one week as a page: a table with a steps row and a sleep row, and over it the overlays for
 * loading, no data and failure. drawCollectionViewCell reads the type of weekModel, which has to
 * be set first, and picks table or overlay. Reloading the table hands the same model to both rows,
 * and each row's drawView builds its chart and figures from it. Taps go the other way, from the
 * row's shareAction or the retry button to the page and on to its delegate, which is first asked
 * whether it answers the call.
 */
#include "screens/dayweek/KVWeekDetailCollectionCell.h"

#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

#include "activity/KVDayModel.h"
#include "activity/KVWeekHistogramView.h"
#include "activity/KVWeekModel.h"
#include "base/Localization.h"
#include "foundation/KVAPPLanguage.h"
#include "platform/Reachability.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/Button.h"
#include "platform/ui/Constraints.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Screen.h"
#include "screens/dayweek/detail/DetailViews.h"
#include "ui/hud/ZRProgressHUD.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/KVDeviceHelper.h"

namespace {

using platform::ui::Label;
using platform::ui::View;
using screens::dayweek::makeLabel;
using screens::dayweek::makeView;

std::string text(const char* key) { return base::localized(key, "Localizable"); }

// An entry that is no number becomes 0 instead of being left out, so later values keep their
// place: [1200, null, 800] gives 1200, 0, 800. A missing list or one that is no array gives an
// empty vector.
std::vector<double> valuesOf(const std::optional<base::json>& list) {
  std::vector<double> values;
  if (!list || !list->is_array()) return values;
  for (const auto& value : *list) values.push_back(value.is_number() ? value.get<double>() : 0.0);
  return values;
}

// Adds the icon first and the text second. layoutOverlay and the page's promptView reach them by
// index, so this order has to stay; without an image the view has no subviews at all.
std::shared_ptr<View> overlay(const char* id, const std::string& message, const char* image) {
  auto view = makeView(id);
  view->setBackgroundColor(platform::ui::Color::white());
  // The loading overlay is a plain cover: the HUD tells of the loading.
  if (!image) return view;
  auto icon = platform::ui::ImageView::create();
  icon->setAccessibilityIdentifier(std::string(id) + ".image");
  icon->setImage(platform::graphics::ImageCatalog::shared().named(image, platform::ui::Screen::main().scale()));
  view->addSubview(icon);
  auto label = makeLabel(std::string(id) + ".text", KVAppFonts::systemFontOfSize(14),
                         KVAppColor::kvLightGrayTextColor(), platform::ui::TextAlignment::center);
  label->setNumberOfLines(0);
  label->setText(message);
  view->addSubview(label);
  return view;
}

// A value under its centred caption.
platform::graphics::AttributedString centred(platform::graphics::AttributedString text) {
  // The alignment is written into the text itself, from 0 to its full length, because an
  // attributed text carries its own paragraph style.
  platform::graphics::ParagraphStyle paragraph;
  paragraph.alignment = platform::graphics::TextAlignment::center;
  (void)text.addAttributes({.paragraphStyle = paragraph}, {0, text.length()});
  return text;
}

// An overlay's icon, text and button, centred a third of the way down.
void layoutOverlay(View& view, const std::shared_ptr<platform::ui::Button>& button) {
  // Every part is placed from the same top. At a height of 600 it is 600 / 3 - 40 = 160: the icon
  // runs from 160 to 220, the text from 230 to 270 and the button from 280 to 316.
  const platform::ui::Size size = view.bounds().size;
  const auto& parts = view.subviews();
  // The loading cover has no subviews, so it leaves here before the two indexed accesses below.
  if (parts.size() < 2) return;
  const double top = size.height / 3 - 40;
  parts[0]->setFrame({{size.width / 2 - 30, top}, {60, 60}});
  parts[1]->setFrame({{24, top + 70}, {size.width - 48, 40}});
  if (button) button->setFrame({{size.width / 2 - 60, top + 120}, {120, 36}});
}

}  // namespace

// --- tab row

double KVWeekDetailTabCell::chartHeight() { return KVDeviceHelper::deviceHas5Point5InchScreen() ? 158 : 132; }

// Creates the row's views and their fixed looks without giving them frames; layoutSubviews places
// them, and drawView adds the chart later.
std::shared_ptr<View> KVWeekDetailTabCell::buildLayout() {
  auto row = TableViewCell::make<KVWeekDetailTabCell>(platform::ui::TableViewCellStyle::plain, kIdentifier);
  View& content = *row->contentView();
  const platform::ui::Color dark = KVAppColor::kvDarkTextColor();
  const platform::ui::Color grey = KVAppColor::kvLightGrayTextColor();
  row->titleImageView = platform::ui::ImageView::create();
  row->titleImageView->setAccessibilityIdentifier("titleImageView");
  content.addSubview(row->titleImageView);
  row->titleLabel = makeLabel("titleLabel", KVAppFonts::systemFontOfSize(15), dark);
  content.addSubview(row->titleLabel);
  // Each pair holds the address of a row's field, so the assignment in the loop fills the field
  // itself and not a copy.
  for (auto [label, id] :
       {std::pair{&row->leftTitleLabel, "leftTitleLabel"}, std::pair{&row->middleTitleLabel, "middleTitleLabel"},
        std::pair{&row->rightTitleLabel, "rightTitleLabel"}}) {
    *label = makeLabel(id, KVAppFonts::systemFontOfSize(12), grey, platform::ui::TextAlignment::center);
    content.addSubview(*label);
  }
  for (auto [label, id] :
       {std::pair{&row->leftTextLabel, "leftTextLabel"}, std::pair{&row->middleTextLabel, "middleTextLabel"},
        std::pair{&row->rightTextLabel, "rightTextLabel"}}) {
    *label = makeLabel(id, KVAppFonts::systemFontOfSize(19), dark, platform::ui::TextAlignment::center);
    content.addSubview(*label);
  }
  row->shareButton = platform::ui::Button::create();
  row->shareButton->setAccessibilityIdentifier("shareButton");
  row->shareButton->setTitleColor(KVAppColor::weekStepsColor(), platform::ui::ControlState::normal);
  row->shareButton->titleLabel()->setFont(KVAppFonts::systemFontOfSize(14));
  row->shareButton->titleLabel()->setTextAlignment(platform::ui::TextAlignment::right);
  content.addSubview(row->shareButton);
  row->bottomView = makeView("bottomView");
  row->bottomView->setBackgroundColor(KVAppColor::kvLightSeperatorColor());
  content.addSubview(row->bottomView);
  // Has to come last, as it wires the share button and may change the caption fonts, and so needs
  // those views to exist.
  row->awakeFromNib();
  return row;
}

void KVWeekDetailTabCell::awakeFromNib() {
  std::weak_ptr<KVWeekDetailTabCell> weak = weakSelfAs<KVWeekDetailTabCell>();
  // Wired once per row. shareAction is looked up at the tap and not captured here, so a reused row
  // runs the action it was given last. The weak reference avoids a cycle from row to button to
  // action and back.
  shareButton->addAction([weak] {
    auto self = weak.lock();
    if (self && self->shareAction) self->shareAction();
  });
  const bool small = KVDeviceHelper::deviceHas3Point5InchScreen() || KVDeviceHelper::deviceHas4InchScreen();
  // Both conditions have to hold before the captions shrink from 12 to 11 points; otherwise they
  // keep the size from buildLayout.
  if (KVAPPLanguage::getCurrentAppLanguage() != 0 && small) {
    for (const auto& caption : {leftTitleLabel, middleTitleLabel, rightTitleLabel}) {
      caption->setFont(KVAppFonts::systemFontOfSize(11));
    }
  }
}

// Replaces the chart on each call, since rows are reused. type and weekModel have to be set before
// it runs.
void KVWeekDetailTabCell::drawView() {
  if (weekHisView) {
    weekHisView->removeFromSuperview();
    weekHisView.reset();
  }
  // These constraints belong to the chart just removed; left in place, they would pile up on the
  // content view with every redraw.
  for (const auto& constraint : chartConstraints_) contentView()->removeConstraint(constraint);
  chartConstraints_.clear();
  // Without a model the row ends up with no chart, and its labels are left untouched.
  if (!weekModel) return;
  const bool steps = type == KVWeekHistogramView::kTypeSteps;
  // Ten points are left free on both sides, matching the left pin below: a screen 375 wide gives a
  // chart 355 wide.
  const double width = screens::dayweek::screenWidth() - 20;
  weekHisView = KVWeekHistogramView::initWithFrameAndModelArrayHistogramViewType(
      {{10, kChartTop}, {width, chartHeight()}},
      valuesOf(steps ? weekModel->weekStepsArray : weekModel->weekSleepArray), steps ? 0 : 1);
  setDataWithModel(steps ? weekModel->stepsModel : weekModel->sleepModel);
  // A week without figures has nothing to share: the steps row goes by the week's sum, the sleep
  // row by its average.
  shareButton->setHidden(steps ? weekModel->weekStepsNum == 0 : weekModel->averageSleepTime == 0);
  // The chart has to be inside the content view before the constraints below can tie the two
  // together.
  contentView()->addSubview(weekHisView);
  weekHisView->showWeekHisViewWithAnimated(weekModel->animated);
  namespace constraints = platform::ui::constraints;
  using Attribute = constraints::Attribute;
  // As the row's file pins it: 152 high whatever height it was made with.
  chartConstraints_ = {constraints::pin(contentView(), weekHisView, Attribute::left, 10),
                       constraints::fix(*contentView(), weekHisView, Attribute::width, width),
                       constraints::pin(contentView(), weekHisView, Attribute::top, kChartTop),
                       constraints::fix(*contentView(), weekHisView, Attribute::height, kPinnedChartHeight)};
  // Asks for another layout pass, so that the new chart and its constraints are taken into
  // account.
  setNeedsLayout();
}

void KVWeekDetailTabCell::setDataWithModel(const KVWeekDetailTabModel& model) {
  titleLabel->setText(model.titleContent());
  leftTitleLabel->setText(model.leftTitleLabelStr());
  middleTitleLabel->setText(model.middleTitleLabelStr());
  rightTitleLabel->setText(model.rightTitleLabelStr());
  leftTextLabel->setAttributedText(centred(model.leftContent()));
  middleTextLabel->setAttributedText(centred(model.middleContent()));
  rightTextLabel->setAttributedText(centred(model.rightContent()));
  titleImageView->setImage(model.titleImage());
  shareButton->setTitle(text("dayDetail_share"), platform::ui::ControlState::normal);
}

// Places everything but the chart, which has its own constraints. The figures start below the
// pinned chart height and not below chartHeight(), so they stand at the same place on every screen
// size.
void KVWeekDetailTabCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const double width = bounds().size.width;
  const double height = bounds().size.height;
  titleImageView->setFrame({{16, 18}, {22, 22}});
  // The title ends at 46 + width - 140 = width - 94, which leaves 8 points before the share button
  // at width - 86.
  titleLabel->setFrame({{46, 18}, {width - 140, 22}});
  shareButton->setFrame({{width - 16 - 70, 12}, {70, 34}});
  // The figures under the chart, three columns.
  const double top = kChartTop + kPinnedChartHeight;
  // The three columns share the chart's width and margins: at 375 each is about 118.3 wide, and
  // they start at 10, 128.3 and 246.7.
  const double column = (width - 20) / 3;
  const std::shared_ptr<Label> captions[] = {leftTitleLabel, middleTitleLabel, rightTitleLabel};
  const std::shared_ptr<Label> values[] = {leftTextLabel, middleTextLabel, rightTextLabel};
  for (size_t i = 0; i < 3; ++i) {
    captions[i]->setFrame({{10 + column * static_cast<double>(i), top}, {column, 14}});
    values[i]->setFrame({{10 + column * static_cast<double>(i), top + 14}, {column, 24}});
  }
  bottomView->setFrame({{16, height - 0.5}, {width - 32, 0.5}});
}

// --- page

double KVWeekDetailCollectionCell::rowHeight() { return KVDeviceHelper::deviceHas5Point5InchScreen() ? 290 : 255; }

// Builds the page with all overlays hidden; drawCollectionViewCell decides later which of them is
// seen.
std::shared_ptr<View> KVWeekDetailCollectionCell::buildLayout() {
  auto page = CollectionViewCell::make<KVWeekDetailCollectionCell>(kIdentifier);
  View& content = *page->contentView();
  page->detailTableView = platform::ui::TableView::create();
  page->detailTableView->setAccessibilityIdentifier("detailTableView");
  content.addSubview(page->detailTableView);
  page->tableCenterView = makeView("tableCenterView");
  page->loadingView = overlay("loadingView", "", nullptr);
  page->emptyView = overlay("emptyView", text("weekDetail_noData"), "weekdetail_empty_icon");
  page->loadFaileView = overlay("loadFaileView", text("weekDetail_loadFailed"), "weekdetail_failed_icon");
  // Index 1 is the text label, which overlay() adds after the icon.
  page->promptView = page->loadFaileView->subviews()[1];
  page->refreshButton = platform::ui::Button::create();
  page->refreshButton->setAccessibilityIdentifier("refreshButton");
  page->refreshButton->setTitle(text("retry"), platform::ui::ControlState::normal);
  page->refreshButton->setTitleColor(KVAppColor::weekStepsColor(), platform::ui::ControlState::normal);
  page->refreshButton->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
  page->refreshButton->layer()->setBorderWidth(1);
  page->refreshButton->layer()->setBorderColor(KVAppColor::weekStepsColor());
  // Half of the 36 points layoutOverlay gives the button in height, so its ends are round.
  page->refreshButton->layer()->setCornerRadius(18);
  // Added after icon and text, which keeps those two at indexes 0 and 1.
  page->loadFaileView->addSubview(page->refreshButton);
  // The overlays are added after the table and so lie above it; a visible one covers the rows.
  for (const auto& view : {page->loadingView, page->emptyView, page->loadFaileView}) {
    view->setHidden(true);
    content.addSubview(view);
  }
  page->awakeFromNib();
  return page;
}

void KVWeekDetailCollectionCell::awakeFromNib() {
  auto self = selfAs<KVWeekDetailCollectionCell>();
  detailTableView->dataSource = self;
  detailTableView->delegate = self;
  detailTableView->showsVerticalScrollIndicator = false;
  // Scrolling is off on the 4.7 and 5.5 inch screens alone. The two rows together take 2 x 255 =
  // 510 points, or 2 x 290 = 580 on the 5.5 inch screen.
  detailTableView->setScrollEnabled(!KVDeviceHelper::deviceHas4Point7InchScreen() &&
                                    !KVDeviceHelper::deviceHas5Point5InchScreen());
  detailTableView->registerCellForReuseIdentifier(KVWeekDetailTabCell::kIdentifier, [](const std::string&) {
    auto row = std::dynamic_pointer_cast<KVWeekDetailTabCell>(
        platform::ui::NibRegistry::shared().loadNibNamed(KVWeekDetailTabCell::kIdentifier).valueOr(nullptr));
    // When the layout can't be loaded, the table still gets a plain cell;
    // tableViewCellForRowAtIndexPath sees that the cast fails and returns that cell unfilled.
    return row ? std::static_pointer_cast<platform::ui::TableViewCell>(row)
               : platform::ui::TableViewCell::make<platform::ui::TableViewCell>();
  });
  // The page holds the button and the button holds the action, so a strong reference to the page
  // would be a cycle.
  std::weak_ptr<KVWeekDetailCollectionCell> weak = self;
  refreshButton->addAction([weak] {
    if (auto page = weak.lock()) page->refreshButtonTouch();
  });
}

void KVWeekDetailCollectionCell::drawCollectionViewCell() {
  // A reused page may still be scrolled from the week it showed before.
  detailTableView->setContentOffset({0, 0});
  // Comes before the loading branch, which puts up a HUD of its own; any other kind leaves the
  // page without one.
  ZRProgressHUD::dismiss();
  // A page without a model counts as failed and so offers the retry button.
  const int64_t kind = weekModel ? weekModel->type : KVDetailModelTypeFailed;
  if (kind == KVDetailModelTypeLoading) {
    showLoading();
    return;
  }
  loadingView->setHidden(true);
  if (kind == KVDetailModelTypeData) {
    loadFaileView->setHidden(true);
    emptyView->setHidden(true);
    detailTableView->reloadData();
    // Sleep alone is no week to show.
    if (weekModel->weekStepsNum == 0 && weekModel->weekDistanceNum == 0 && weekModel->weekCaloriesNum == 0) {
      // The empty overlay covers the table only when steps, distance and calories are all 0; a
      // single one above 0 keeps the rows in view.
      emptyView->setHidden(false);
    }
    return;
  }
  // What is left is either no data or a failure: any kind not named above falls to the failure
  // overlay, so exactly one of the two is shown.
  const bool noData = kind == KVDetailModelTypeNoData;
  emptyView->setHidden(!noData);
  loadFaileView->setHidden(noData);
}

// With a network it shows the HUD over the plain cover and hides the other overlays. Without one
// only the error HUD appears and the overlays keep their state, so after a retry the failure
// overlay and its button are still there.
void KVWeekDetailCollectionCell::showLoading() {
  const int status = platform::Reachability::sharedManager().networkReachabilityStatus();
  // Only mobile data and WiFi count as connected; an unknown status is treated like no network.
  if (status == platform::Reachability::kStatusReachableViaWWAN ||
      status == platform::Reachability::kStatusReachableViaWiFi) {
    ZRProgressHUD::showHUDWithStatus(text("public_loading"));
    loadingView->setHidden(false);
    loadFaileView->setHidden(true);
    emptyView->setHidden(true);
  } else {
    ZRProgressHUD::showErrorWithStatus(text("public_netError"));
  }
}

void KVWeekDetailCollectionCell::refreshButtonTouch() {
  auto owner = delegate.lock();
  // Checked before anything on the page changes: with no owner to load the data, a loading cover
  // would never be replaced.
  if (!owner || !owner->answersRefreshData()) return;
  ZRProgressHUD::dismiss();
  showLoading();
  owner->refreshData();
}

// The delegate is held weakly and may be gone, and it may not take this call; in both cases the
// tap has no effect.
void KVWeekDetailCollectionCell::stepsShareButtonTouch() {
  if (auto owner = delegate.lock(); owner && owner->answersStepsShareButtonTouch()) owner->stepsShareButtonTouch();
}

void KVWeekDetailCollectionCell::sleepShareButtonTouch() {
  if (auto owner = delegate.lock(); owner && owner->answersSleepShareButtonTouch()) owner->sleepShareButtonTouch();
}

// One row for steps and one for sleep; tableViewCellForRowAtIndexPath treats every row but row 0
// as sleep, so a third row would need a case there.
size_t KVWeekDetailCollectionCell::tableViewNumberOfRowsInSection(platform::ui::TableView&, size_t) { return 2; }

std::optional<double> KVWeekDetailCollectionCell::tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                                                   const platform::ui::IndexPath&) {
  return rowHeight();
}

std::shared_ptr<platform::ui::TableViewCell> KVWeekDetailCollectionCell::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& tableView, const platform::ui::IndexPath& path) {
  auto cell = tableView.dequeueReusableCellWithIdentifierForIndexPath(KVWeekDetailTabCell::kIdentifier, path);
  auto row = std::dynamic_pointer_cast<KVWeekDetailTabCell>(cell);
  // Reached when the row's layout could not be loaded; the table must get a cell in any case.
  if (!row) return cell ? cell : platform::ui::TableViewCell::make<platform::ui::TableViewCell>();
  row->setSelectionStyle(platform::ui::TableViewCellSelectionStyle::none);
  row->contentView()->addSubview(tableCenterView);
  const bool steps = path.row == 0;
  row->type = steps ? 0 : 1;
  // The line parts steps from sleep, so the last row hides it. It is set both ways because a
  // reused row may come from the other place.
  row->bottomView->setHidden(!steps);
  // The page holds the table, the table its rows and a row this action, so the page is captured
  // weakly.
  std::weak_ptr<KVWeekDetailCollectionCell> weak = selfAs<KVWeekDetailCollectionCell>();
  row->shareAction = [weak, steps] {
    auto page = weak.lock();
    if (!page) return;
    if (steps) {
      page->stepsShareButtonTouch();
    } else {
      page->sleepShareButtonTouch();
    }
  };
  // Model and type have to be in place before drawView, which reads both to choose the chart's
  // values and the figures.
  row->weekModel = weekModel;
  row->drawView();
  return row;
}

// Table and overlays all get the full page, so whichever overlay is visible hides the rows
// completely.
void KVWeekDetailCollectionCell::layoutSubviews() {
  CollectionViewCell::layoutSubviews();
  const platform::ui::Rect whole = contentView()->bounds();
  detailTableView->setFrame(whole);
  for (const auto& view : {loadingView, emptyView, loadFaileView}) {
    view->setFrame(whole);
    // Only the failure overlay has a button to place; the other two pass null.
    layoutOverlay(*view, view == loadFaileView ? refreshButton : nullptr);
  }
}
