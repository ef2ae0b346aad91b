/*
 * Builds and fills one row of the run history. build() creates the icons and labels, finds them
 * again by identifier to set the weak outlets, and then calls awakeFromNib() for the unit text and
 * the label offset. updateWithItem() writes one run's values into those outlets and requests a
 * layout pass, and layoutSubviews() places the views in fixed bands and three equal columns. The
 * outlets don't own their views, so every access locks first and skips a view that is gone.
 */
#include "screens/run/KVSportHistoryTableViewCell.h"

#include "base/Calendar.h"
#include "base/Format.h"
#include "base/Localization.h"
#include "foundation/NSDateKVLib.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "screens/run/KVRunUnitManager.h"
#include "screens/run/detail/DeleteBin.h"
#include "screens/run/detail/RunLook.h"
#include "sport/KVSportRunItem.h"
#include "sport/KVSportUnitsTool.h"

using platform::ui::Color;
using platform::ui::Font;
using platform::ui::Rect;
using screens::run::detail::runText;

namespace {

// build() gives these identifiers to the views and then looks the views up by the same constants,
// so an identifier has to be unique within the row.
constexpr const char* kTypeIconId = "run.row.typeIcon";
constexpr const char* kTypeId = "run.row.type";
constexpr const char* kDateId = "run.row.date";
constexpr const char* kSourceIconId = "run.row.sourceIcon";
constexpr const char* kSourceId = "run.row.source";
constexpr const char* kDistanceId = "run.row.distance";
constexpr const char* kUnitId = "run.row.unit";
constexpr const char* kTimeId = "run.row.time";
constexpr const char* kPaceId = "run.row.pace";
constexpr const char* kTypeVerticalId = "runtypeVerticalConstraint";
constexpr const char* kNumberFont = "AvenirNextCondensed-DemiBold";

std::shared_ptr<platform::ui::Label> label(const char* identifier, const Font& font, const Color& color) {
  auto made = platform::ui::Label::create();
  made->setFont(font);
  made->setTextColor(color);
  made->setAccessibilityIdentifier(identifier);
  return made;
}

std::shared_ptr<platform::ui::ImageView> icon(const char* identifier) {
  auto made = platform::ui::ImageView::create();
  made->setContentMode(platform::ui::ContentsGravity::resizeAspect);
  made->setAccessibilityIdentifier(identifier);
  return made;
}

}  // namespace

std::shared_ptr<platform::ui::View> KVSportHistoryTableViewCell::buildLayout() {
  return platform::ui::TableViewCell::make<KVSportHistoryTableViewCell>(platform::ui::TableViewCellStyle::plain,
                                                                        kNibName);
}

std::shared_ptr<KVSportHistoryTableViewCell> KVSportHistoryTableViewCell::fromNib() {
  return screens::run::detail::viewOfNib<KVSportHistoryTableViewCell>(kNibName);
}

// Subviews go in first, the outlets are looked up next and awakeFromNib() runs last, because it
// writes through unitLabel and runtypeVerticalConstraint and would skip both while they are unset.
void KVSportHistoryTableViewCell::build() {
  TableViewCell::build();
  const auto& content = contentView();
  content->addSubview(icon(kTypeIconId));
  content->addSubview(label(kTypeId, Font::systemFontOfSize(14), Color::fromWhite(0, 0.87)));
  content->addSubview(label(kDateId, Font::systemFontOfSize(12), Color::fromWhite(0, 0.54)));
  content->addSubview(icon(kSourceIconId));
  content->addSubview(label(kSourceId, Font::systemFontOfSize(11), Color::fromWhite(0, 0.54)));
  content->addSubview(label(kDistanceId, Font::fontWithNameSize(kNumberFont, 30), Color::fromWhite(0, 0.87)));
  content->addSubview(label(kUnitId, Font::systemFontOfSize(12), Color::fromWhite(0, 0.54)));
  content->addSubview(label(kTimeId, Font::fontWithNameSize(kNumberFont, 16), Color::fromWhite(0, 0.87)));
  content->addSubview(label(kPaceId, Font::fontWithNameSize(kNumberFont, 16), Color::fromWhite(0, 0.87)));
  // The type name sits level with its icon (the offset once mended old systems).
  auto vertical = platform::ui::LayoutConstraint::make(
      platform::ui::outlet<platform::ui::Label>(content, kTypeId), platform::ui::LayoutConstraint::Attribute::centerY,
      platform::ui::LayoutConstraint::Relation::equal,
      platform::ui::outlet<platform::ui::ImageView>(content, kTypeIconId),
      platform::ui::LayoutConstraint::Attribute::centerY, 1, 0);
  vertical->identifier = kTypeVerticalId;
  content->addConstraint(vertical);
  using platform::ui::outlet;
  runTypeImageView = outlet<platform::ui::ImageView>(content, kTypeIconId);
  runTypeLabel = outlet<platform::ui::Label>(content, kTypeId);
  dateLabel = outlet<platform::ui::Label>(content, kDateId);
  sourceImageView = outlet<platform::ui::ImageView>(content, kSourceIconId);
  sourceLabel = outlet<platform::ui::Label>(content, kSourceId);
  distanceLabel = outlet<platform::ui::Label>(content, kDistanceId);
  unitLabel = outlet<platform::ui::Label>(content, kUnitId);
  consumeTimeLabel = outlet<platform::ui::Label>(content, kTimeId);
  paceLabel = outlet<platform::ui::Label>(content, kPaceId);
  runtypeVerticalConstraint = vertical;
  awakeFromNib();
}

void KVSportHistoryTableViewCell::awakeFromNib() {
  // Written here and not in updateWithItem(), so the unit is the one in force when the row is
  // built.
  if (auto unit = unitLabel.lock()) unit->setText(KVRunUnitManager::getCurrentDistanceUnit());
  // Every system this runs on is past 8.0: the type label sits at its place.
  if (auto vertical = runtypeVerticalConstraint.lock()) vertical->setConstant(0);
}

void KVSportHistoryTableViewCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const platform::ui::Size box = contentView()->bounds().size;
  // The width less 16 points at either side, in three columns: a 392-point row gives (392 - 32) /
  // 3 = 120, so the columns start at 16, 136 and 256.
  const double third = (box.width - 32) / 3;
  if (auto view = runTypeImageView.lock()) view->setFrame(Rect::make(16, 14, 18, 18));
  if (auto view = runTypeLabel.lock()) view->setFrame(Rect::make(40, 14, 120, 18));
  // Starts where the type label ends (40 + 120) and stops 16 points short of the right edge: at
  // width 392 it is 216 wide and ends at 376.
  if (auto view = dateLabel.lock()) view->setFrame(Rect::make(160, 14, box.width - 176, 18));
  if (auto view = dateLabel.lock()) view->setTextAlignment(platform::ui::TextAlignment::right);
  if (auto view = distanceLabel.lock()) view->setFrame(Rect::make(16, 38, third, 34));
  if (auto view = unitLabel.lock()) view->setFrame(Rect::make(16, 70, third, 14));
  if (auto view = consumeTimeLabel.lock()) view->setFrame(Rect::make(16 + third, 46, third, 22));
  if (auto view = paceLabel.lock()) view->setFrame(Rect::make(16 + 2 * third, 46, third, 22));
  if (auto view = sourceImageView.lock()) view->setFrame(Rect::make(16 + third, 70, 12, 12));
  // Starts 4 points after the 12-point source icon and runs to the right margin: with a third of
  // 120 it covers 152 to 376. Its 16-point height from 68 shares the centre at 76 with the icon.
  if (auto view = sourceLabel.lock()) view->setFrame(Rect::make(32 + third, 68, 2 * third - 16, 16));
  screens::run::detail::coverDeleteButtonWithBin(*this);
}

// The track id doubles as the run's start in seconds since 1970, so no separate start field is
// read. With a 24-hour clock one localized pattern formats date and time together; otherwise the
// day and the time are made apart and joined with a space.
std::string KVSportHistoryTableViewCell::startTimeText(int64_t trackId) {
  const base::Date start = base::Date::fromTimeIntervalSince1970(static_cast<double>(trackId));
  if (NSDateKVLib::is24hour()) {
    return base::Calendar::format(start, base::localized("dayDetail_24_monthAndDayAndTime"), base::DateLocale::Default);
  }
  const base::DateComponents parts = base::Calendar::components(start);
  const std::string day =
      base::Calendar::format(start, base::localized("dayDetail_12_monthAndDay"), base::DateLocale::Default);
  // The helper takes a 24-hour string, so hour and minute are padded to two digits first: 15 and 5
  // become "15:05".
  const std::string time = NSDateKVLib::KV12hourSensitiveTimeStringWith24HourString(
      base::stringWithFormat("%02ld:%02ld", static_cast<long>(parts.hour), static_cast<long>(parts.minute)));
  return base::stringWithFormat("%@ %@", day, time);
}

void KVSportHistoryTableViewCell::updateWithItem(const KVSportRunSummaryItem& item) {
  auto sourceIcon = sourceImageView.lock();
  auto source = sourceLabel.lock();
  // A row may have shown another run before, so both marker views are hidden first and mark()
  // brings them back only when this run needs one.
  if (sourceIcon) sourceIcon->setHidden(true);
  if (source) source->setHidden(true);
  const auto mark = [&](const char* iconName, const char* text) {
    if (sourceIcon) {
      sourceIcon->setHidden(false);
      sourceIcon->setImage(screens::run::detail::image(iconName));
    }
    if (source) {
      source->setHidden(false);
      source->setText(runText(text));
    }
  };
  // The watch test comes first, so a watch run that is not yet synchronised shows the watch marker
  // and not the unsynced one; a synchronised run from another source shows none.
  if (item.source == std::string(KVSportWatchRunSource)) {
    mark("run_result_data_sources_watch_icon", "run_history_lbl_fromSouce");
  } else if (!item.isSynced) {
    mark("run_result_attention_icon", "run_history_lbl_unsynced");
  }
  std::string typeName;
  const char* typeIcon = nullptr;
  switch (item.type) {
    case 2:
      typeName = runText("run_history_type_name_distance");
      break;
    case 3:
      typeName = "卡路里";
      break;
    case 4:
      typeName = runText("run_history_type_name_time");
      break;
    case 5:
      typeName = "间歇";
      break;
    case 6:
      typeName = runText("run_history_type_name_walking"), typeIcon = "run_result_walk_icon";
      break;
    case 7:
      typeName = runText("run_history_type_name_cross_country"), typeIcon = "run_result_cross_country_icon";
      break;
    // Type 1 sets its icon here and falls through for its name, which default also gives to types
    // the switch doesn't list.
    case 1:
      typeIcon = "run_result_run_icon";
      [[fallthrough]];
    default:
      typeName = runText("run_history_type_name_run");
      break;
  }
  if (auto label = runTypeLabel.lock()) label->setText(typeName);
  if (auto view = runTypeImageView.lock(); view && typeIcon) view->setImage(screens::run::detail::image(typeIcon));
  if (auto label = dateLabel.lock()) label->setText(startTimeText(item.trackId));
  if (auto label = distanceLabel.lock()) label->setText(KVSportUnitsTool::distanceStringByMeter(item.dis));
  // A negative duration is shown as zero: -5 becomes 0 before formatting.
  if (auto label = consumeTimeLabel.lock())
    label->setText(KVSportUnitsTool::spentTimeStringByTime(std::max(item.run_time, 0)));
  if (auto label = paceLabel.lock()) label->setText(KVSportUnitsTool::paceStringByAveragePace(item.avg_pace));
  setNeedsLayout();
}
