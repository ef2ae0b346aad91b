/*
 * Lays out the totals header, finds its views again by identifier, and fills in titles and
 * figures. fromNib drives the set-up: it loads the view, connects the outlets and then sets the
 * titles, and that order matters because the titles are reached through the outlets. Figures come
 * later, through updateWithItem. The gradient is made at the first draw and resized at later ones.
 */
#include "screens/run/KVRunHistoryTableViewHeader.h"

#include "base/Format.h"
#include "foundation/KVUserInfo.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "screens/run/detail/RunLook.h"
#include "sport/KVSportStatItem.h"
#include "sport/KVSportUnitsTool.h"

using platform::ui::Color;
using platform::ui::Font;
using platform::ui::Rect;
using screens::run::detail::rgb;
using screens::run::detail::runText;

namespace {

constexpr const char* kTopId = "run.header.top";
// The position in this array is the contract between buildLayout and connectOutlets: 0 and 1 are
// distance, 2 and 3 the run count, 4 and 5 calories. Reordering it means changing the indexes in
// both.
constexpr const char* kIds[] = {"run.header.distance",   "run.header.distanceTitle", "run.header.count",
                                "run.header.countTitle", "run.header.calorie",       "run.header.calorieTitle"};
constexpr const char* kNumberFont = "AvenirNextCondensed-DemiBold";

}  // namespace

std::shared_ptr<platform::ui::View> KVRunHistoryTableViewHeader::buildLayout() {
  const double w = platform::ui::Screen::main().bounds().size.width;
  auto header = std::make_shared<KVRunHistoryTableViewHeader>(Rect::make(0, 0, w, kHeight));
  auto top = platform::ui::View::create(Rect::make(0, 0, w, kHeight));
  top->setAccessibilityIdentifier(kTopId);
  header->addSubview(top);
  const auto label = [](const Rect& frame, const Font& font, double alpha, const char* identifier) {
    auto made = platform::ui::Label::create(frame);
    made->setFont(font);
    made->setTextColor(Color::white().withAlpha(alpha));
    made->setTextAlignment(platform::ui::TextAlignment::center);
    made->setAccessibilityIdentifier(identifier);
    return made;
  };
  top->addSubview(label(Rect::make(0, 18, w, 62), Font::fontWithNameSize(kNumberFont, 54), 1, kIds[0]));
  top->addSubview(label(Rect::make(0, 80, w, 18), Font::systemFontOfSize(13), 0.8, kIds[1]));
  // Count and calories share the lower line, half the width each: at a width of 320 they cover 0
  // to 160 and 160 to 320.
  top->addSubview(label(Rect::make(0, 108, w / 2, 28), Font::fontWithNameSize(kNumberFont, 24), 1, kIds[2]));
  top->addSubview(label(Rect::make(0, 136, w / 2, 16), Font::systemFontOfSize(12), 0.8, kIds[3]));
  top->addSubview(label(Rect::make(w / 2, 108, w / 2, 28), Font::fontWithNameSize(kNumberFont, 24), 1, kIds[4]));
  top->addSubview(label(Rect::make(w / 2, 136, w / 2, 16), Font::systemFontOfSize(12), 0.8, kIds[5]));
  return header;
}

std::shared_ptr<KVRunHistoryTableViewHeader> KVRunHistoryTableViewHeader::fromNib() {
  auto header = screens::run::detail::viewOfNib<KVRunHistoryTableViewHeader>(kNibName);
  if (!header) return nullptr;
  header->connectOutlets();
  header->awakeFromNib();
  return header;
}

// Outlets are weak because the view tree owns the labels. shared_from_this needs a header already
// held by a shared_ptr, so this can't run from a constructor.
void KVRunHistoryTableViewHeader::connectOutlets() {
  auto self = shared_from_this();
  using platform::ui::Label;
  using platform::ui::outlet;
  topBgView = outlet<platform::ui::View>(self, kTopId);
  distanceContent = outlet<Label>(self, kIds[0]);
  distanceTitle = outlet<Label>(self, kIds[1]);
  // Despite their names, timeContent and timeTitle are bound to the run count, not to a duration;
  // updateWithItem writes item.count there.
  timeContent = outlet<Label>(self, kIds[2]);
  timeTitle = outlet<Label>(self, kIds[3]);
  calorieContent = outlet<Label>(self, kIds[4]);
  calorieTitle = outlet<Label>(self, kIds[5]);
}

void KVRunHistoryTableViewHeader::awakeFromNib() {
  // The unit is read once, here, and decides only the wording of the title. The figure under it is
  // formatted separately by KVSportUnitsTool.
  const bool miles = KVUserInfo::defaultUserInfo()->getUserDistanceUnit() == KVDistanceUnit::mile;
  if (auto title = distanceTitle.lock()) {
    title->setText(runText(miles ? "run_history_lbl_totalDistance_mile" : "run_history_lbl_totalDistance"));
  }
  if (auto title = timeTitle.lock()) title->setText(runText("run_history_lbl_totalTimes"));
  if (auto title = calorieTitle.lock()) title->setText(runText("run_history_lbl_totalBurn"));
  setNeedsDisplay();
}

void KVRunHistoryTableViewHeader::updateWithItem(const KVSportStatItem& item) {
  if (auto label = distanceContent.lock())
    label->setText(KVSportUnitsTool::distanceStringByMeter(static_cast<double>(item.dis)));
  if (auto label = timeContent.lock()) label->setText(base::stringWithFormat("%ld", static_cast<long>(item.count)));
  if (auto label = calorieContent.lock())
    label->setText(base::stringWithFormat("%ld", static_cast<long>(item.calorie)));
}

void KVRunHistoryTableViewHeader::drawRect(platform::graphics::GraphicsContext& context, const Rect& rect) {
  View::drawRect(context, rect);
  auto top = topBgView.lock();
  if (!top) return;
  // The layer is created only once; without this check each redraw would insert another one. Index
  // 0 puts it beneath the label layers.
  if (!gradient) {
    gradient = platform::ui::GradientLayer::create();
    gradient->colors = {rgb(246, 137, 41), rgb(240, 90, 31), rgb(240, 90, 31)};
    // The last two colours are equal, so the blend ends at 0.7 and the remaining 30% is flat.
    gradient->locations = {0, 0.7, 1};
    top->layer()->insertSublayerAtIndex(gradient, 0);
  }
  // Set on every draw, so the gradient follows the view when its size changes.
  gradient->setFrame(Rect{{0, 0}, top->bounds().size});
  if (auto distance = distanceContent.lock()) {
    distance->layer()->setShadowColor(Color::black());
    distance->layer()->setShadowOpacity(0.08);
    distance->layer()->setShadowOffset({0, 3});
  }
}
