/*
 * Plays the celebration shown after a credit exchange, from loading the view tree to removing it.
 * showOver loads the overlay, lays it over a host view and starts the timeline, then writes the
 * gained credit and hands the reply to the energy centre. The views meet through weak outlets: the
 * builder fills them, awakeFromNib styles the labels and makes them transparent through them, and
 * the timeline brings the labels back through them. The centre's held total has to be read before
 * the reply is applied, because the gain is the difference between the two. A tap leads to
 * bgTapped, which undoes what showOver added to the host.
 */
#include "energy/TLEnergyConvertView.h"

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "base/Localization.h"
#include "energy/TLEnergyBar.h"
#include "energy/TLEnergyCenter.h"
#include "platform/Dispatch.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Screen.h"
#include "ui/style/KVAppFonts.h"

using platform::ui::Color;
using platform::ui::LayoutConstraint;
using platform::ui::Rect;
using platform::ui::Size;
using Attribute = platform::ui::LayoutConstraint::Attribute;

namespace {

constexpr const char* kErrorDomain = "TLEnergyConvertView";
const Color kGlowColor{247 / 255.0, 48 / 255.0, 0, 1};
const Size kGlowOffset{0, 5};
constexpr double kGlowBlur = 16;
const Color kBackgroundColor = Color::black().withAlpha(0.7);
const Color kCaptionColor = Color::white().withAlpha(0.85);
// Shown for as long as showOver has no whole-number total to write; its padding matches the "  %ld
// " format used there.
constexpr const char* kDigitsText = "  0  ";

// Where a label sits: its size and its centre's offset from the overlay's
// centre, where the card comes to rest.
struct Placement {
  double width, height, centreOffset;
};
// Negative offsets lie above the centre. The four boxes stack without overlapping: the title spans
// -132 to -88, the gain caption -62 to -42, the digits -42 to 54 and the unit 56 to 76. A change
// to one height or offset has to be checked against its neighbours.
constexpr Placement kTitlePlacement{250, 44, -110};
constexpr Placement kGainPlacement{250, 20, -52};
constexpr Placement kDigitsPlacement{250, 96, 6};
constexpr Placement kUnitPlacement{250, 20, 66};

// T needs a constructor taking a frame, plus the label setters used below. The frame and the
// constraints describe the same spot: the frame places the label at once, and the constraints keep
// it centred when showOver gives the overlay the host's size.
template <class T>
std::shared_ptr<T> placedLabel(const std::shared_ptr<platform::ui::View>& overlay, const Placement& place,
                               const std::string& name) {
  const Rect screen = overlay->bounds();
  auto label =
      std::make_shared<T>(Rect::make(screen.midX() - place.width / 2,
                                     screen.midY() + place.centreOffset - place.height / 2, place.width, place.height));
  label->setTextAlignment(platform::ui::TextAlignment::center);
  label->setTextColor(Color::white());
  label->setAccessibilityIdentifier("energy.convert." + name);
  label->layer()->name = name;
  overlay->addSubview(label);
  overlay->addConstraint(LayoutConstraint::make(label, Attribute::centerX, LayoutConstraint::Relation::equal, overlay,
                                                Attribute::centerX, 1, 0));
  overlay->addConstraint(LayoutConstraint::make(label, Attribute::centerY, LayoutConstraint::Relation::equal, overlay,
                                                Attribute::centerY, 1, place.centreOffset));
  overlay->addConstraint(LayoutConstraint::fixed(label, Attribute::width, place.width));
  overlay->addConstraint(LayoutConstraint::fixed(label, Attribute::height, place.height));
  return label;
}

// The view goes in as the first item of each constraint and the container holds them; bgTapped
// relies on both to find the overlay's pins again.
void pinEdges(const std::shared_ptr<platform::ui::View>& view, const std::shared_ptr<platform::ui::View>& container) {
  for (Attribute edge : {Attribute::left, Attribute::right, Attribute::top, Attribute::bottom}) {
    container->addConstraint(
        LayoutConstraint::make(view, edge, LayoutConstraint::Relation::equal, container, edge, 1, 0));
  }
}

}  // namespace

std::shared_ptr<platform::ui::View> TLEnergyConvertView::buildLayout() {
  const Rect screen = platform::ui::Screen::main().bounds();
  auto overlay = std::make_shared<TLEnergyConvertView>(screen);
  overlay->setBackgroundColor(kBackgroundColor);
  overlay->setAccessibilityIdentifier("energy.convert");
  overlay->layer()->name = "TLEnergyConvertView";

  // The pictures take no touches: a tap anywhere reaches the overlay.
  auto card = TLShowEnergyView::create(overlay->bounds());
  card->setUserInteractionEnabled(false);
  card->layer()->name = "showEnergyView";
  overlay->addSubview(card);
  pinEdges(card, overlay);
  auto stars = KVSparklingView::create(overlay->bounds());
  stars->setUserInteractionEnabled(false);
  // Stays hidden until the delayed step in showEnergyAnimation reveals the stars and starts their
  // twinkling.
  stars->setHidden(true);
  stars->layer()->name = "sparklingView";
  overlay->addSubview(stars);
  pinEdges(stars, overlay);

  // Added after the card and the stars, so the labels are drawn above both.
  auto title = placedLabel<energy::GlowLabel>(overlay, kTitlePlacement, "convertLabel");
  title->setText(base::localized("energy_convert_title", "Localizable"));
  auto gain = placedLabel<platform::ui::Label>(overlay, kGainPlacement, "getLabel");
  gain->setText(base::localized("energy_convert_gain", "Localizable"));
  auto digits = placedLabel<energy::GlowLabel>(overlay, kDigitsPlacement, "label");
  digits->setText(kDigitsText);
  auto unit = placedLabel<platform::ui::Label>(overlay, kUnitPlacement, "energyLabel");
  unit->setText(base::localized("energy_convert_unit", "Localizable"));

  // The outlets are weak, so the parts live on through the view tree and not through these
  // members.
  overlay->showEnergyView_ = card;
  overlay->sparklingView_ = stars;
  overlay->convertLabel_ = title;
  overlay->getLabel_ = gain;
  overlay->label_ = digits;
  overlay->energyLabel_ = unit;

  auto tap = platform::ui::TapGestureRecognizer::create();
  // A strong capture would make the overlay own a recognizer whose action owns the overlay, and
  // neither would be released. The lock also keeps the overlay alive while bgTapped takes it out
  // of its host.
  std::weak_ptr<TLEnergyConvertView> weak = overlay;
  tap->addAction([weak](platform::ui::GestureRecognizer&) {
    if (auto shown = weak.lock()) shown->bgTapped();
  });
  overlay->addGestureRecognizer(tap);
  // Has to follow the outlet assignments: with empty outlets each branch would be skipped, leaving
  // the labels unstyled and visible from the start.
  overlay->awakeFromNib();
  return overlay;
}

void TLEnergyConvertView::awakeFromNib() {
  if (auto digits = label()) {
    digits->setFont(KVAppFonts::avenirNextCondensedDemiBoldOfScaledSize(60));
    digits->setGlow(kGlowColor, kGlowOffset, kGlowBlur);
    digits->setAlpha(0);
  }
  if (auto title = convertLabel()) {
    title->setFont(KVAppFonts::boldSystemFontOfSize(28));
    title->setGlow(kGlowColor, kGlowOffset, kGlowBlur);
    title->setAlpha(0);
  }
  // Replaces the plain white set by placedLabel with the slightly transparent caption colour.
  for (const auto& caption : {energyLabel(), getLabel()}) {
    if (!caption) continue;
    caption->setFont(KVAppFonts::systemFontOfSize(12));
    caption->setTextColor(kCaptionColor);
    caption->setAlpha(0);
  }
}

// Two independent tracks start here. The captions and digits are chained through completion
// blocks, each stage starting when the one before ends: 0.8 s for the card, 0.35 s of fading to
// 1.15 s, 0.25 s of pop to 1.40 s, and 0.35 s of settling to 1.75 s. The stars run on their own
// timer. Without a card the chain never starts and the labels stay transparent.
void TLEnergyConvertView::showEnergyAnimation() {
  // Every step holds the overlay until it has run, so a tap that removes it
  // midway leaves the rest acting on the detached overlay.
  auto self = selfAs<TLEnergyConvertView>();
  if (auto card = showEnergyView()) {
    // The flag is ignored here and in the later blocks, so the next stage runs whatever value is
    // passed.
    card->addShowEnergyAnimationAnimationCompletionBlock([self](bool) {
      View::animate(
          kCaptionsSeconds,
          [self] {
            for (const auto& caption : {self->energyLabel(), self->getLabel()}) {
              if (caption) caption->setAlpha(1);
            }
            if (auto title = self->convertLabel()) title->setAlpha(1);
          },
          [self](bool) {
            View::animate(
                kPopSeconds,
                [self] {
                  if (auto digits = self->label()) {
                    digits->setAlpha(1);
                    // Grows the digits to one and a half times their size while they fade in; the
                    // next stage brings them back to scale 1.
                    digits->setTransform(platform::graphics::AffineTransform::scaling(kPopScale, kPopScale));
                  }
                },
                [self](bool) {
                  View::animate(kSettleSeconds, [self] {
                    if (auto digits = self->label()) {
                      digits->setTransform(platform::graphics::AffineTransform::scaling(1, 1));
                    }
                  });
                });
          });
    });
  }
  platform::mainQueue().after(kStarsDelay, [self] {
    if (auto stars = self->sparklingView()) {
      stars->setHidden(false);
      stars->addSparklingAnimationAnimation();
    }
  });
}

void TLEnergyConvertView::bgTapped() {
  // The pins go with the overlay: a constraint on a released view would stop
  // the host's layout.
  if (auto host = superview()) {
    // A copy of the list, so removing constraints from the host does not disturb the loop.
    const auto pins = host->constraints();
    for (const auto& pin : pins) {
      // Only constraints that start from this overlay are dropped; the host's other ones stay.
      if (pin->firstItem().get() == this) host->removeConstraint(pin);
    }
  }
  removeFromSuperview();
}

base::Result<std::shared_ptr<TLEnergyConvertView>> TLEnergyConvertView::showOver(
    const std::shared_ptr<platform::ui::View>& view, const std::optional<base::json>& reply) {
  if (!view) return base::Error{kErrorDomain, 1, "no view to cover"};
  auto loaded = platform::ui::NibRegistry::shared().loadNibNamed(kNibName);
  if (!loaded.ok()) return loaded.error();
  // The loader returns a plain view, so a root of another class gives null here and becomes error
  // 2 before the host is touched.
  auto overlay = std::dynamic_pointer_cast<TLEnergyConvertView>(loaded.value());
  if (!overlay) return base::Error{kErrorDomain, 2, std::string("the interface file ") + kNibName + " made no overlay"};
  overlay->setFrame(view->bounds());
  view->addSubview(overlay);
  pinEdges(overlay, view);
  // The text can still be written after the start, since the digits are transparent until the pop
  // stage.
  overlay->showEnergyAnimation();
  if (reply && reply->is_object()) {
    auto center = TLEnergyCenter::shareInstance();
    auto total = reply->find("totalCredit");
    if (total != reply->end() && total->is_number_integer()) {
      // Must run before setCredicInfo, which overwrites the held total. With 120 held and 135 in
      // the reply the digits read 15. Both sides are signed, so a reply of 105 gives -15 instead
      // of wrapping round.
      const long gained = static_cast<long>(total->get<int64_t>() - static_cast<int64_t>(center->totalCredic()));
      if (auto digits = overlay->label()) digits->setText(base::stringWithFormat("  %ld  ", gained));
    }
    center->setCredicInfo(*reply);
    center->saveCreditInfoToLocal(*reply);
    TLEnergyBar::updateEnergyBarValue();
  }
  return overlay;
}
