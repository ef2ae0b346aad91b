/*
 * Checks the overlay shown after an energy exchange: how it is loaded and styled, its timed
 * animations, how it closes and what it does with the reply. Opening it over a view loads it from
 * its interface file, takes the gain from the reply and the total held so far, applies the reply
 * to the center and refreshes the bar. The animations then follow the test clock in fixed steps,
 * and a tap removes the overlay at any of the moments tried. The views have to be registered
 * first, and the root screen serves as the host.
 */
#include "energy/TLEnergyConvertView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "FixedActivity.h"
#include "energy/EnergyViews.h"
#include "energy/TLEnergyActivitySource.h"
#include "energy/TLEnergyBar.h"
#include "energy/TLEnergyCenter.h"
#include "foundation/KVUserInfo.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/ui/ScreenWorld.h"
#include "ui/style/KVAppFonts.h"

namespace {

using namespace platform::ui;
using tarlin::test::ScreenWorld;
using tarlin::test::UiDriver;

const Color kGlow{247 / 255.0, 48 / 255.0, 0, 1};

class TLEnergyConvertViewTest : public ::testing::Test {
 protected:
  // Registered for each test, as opening the overlay needs its interface file and the last test
  // empties the registry.
  void SetUp() override {
    ASSERT_TRUE(energy::registerEnergyViews().ok());
    host = ViewController::create();
    world.setRoot(host);
  }

  // The overlay over the root screen, as the home screen opens it.
  std::shared_ptr<TLEnergyConvertView> open(const std::optional<base::json>& reply) {
    auto shown = TLEnergyConvertView::showOver(host->view(), reply);
    EXPECT_TRUE(shown.ok()) << shown.error().message;
    world.settle();
    return shown.ok() ? shown.value() : nullptr;
  }
  // The running animations of the overlay's own parts, the stars left out.
  static std::vector<std::string> partsAnimating(const TLEnergyConvertView& overlay) {
    std::vector<std::string> found;
    for (const std::string& entry : UiDriver::runningAnimations(overlay)) {
      if (entry.find("SparklingAnimationAnim") == std::string::npos) found.push_back(entry);
    }
    return found;
  }
  static size_t starsAnimating(const TLEnergyConvertView& overlay) {
    return UiDriver::runningAnimations(overlay).size() - partsAnimating(overlay).size();
  }

  ScreenWorld world;
  std::shared_ptr<ViewController> host;
};

TEST_F(TLEnergyConvertViewTest, TheInterfaceFileMakesTheOverlayWithItsLabelsStyledAndHidden) {
  auto loaded = NibRegistry::shared().loadNibNamed("TLEnergyConvertView");
  ASSERT_TRUE(loaded.ok());
  auto overlay = std::dynamic_pointer_cast<TLEnergyConvertView>(loaded.value());
  ASSERT_TRUE(overlay);
  ASSERT_TRUE(overlay->showEnergyView() && overlay->sparklingView() && overlay->label() && overlay->energyLabel() &&
              overlay->getLabel() && overlay->convertLabel());
  // Hidden until the timeline starts the stars, 0.2 s after opening.
  EXPECT_TRUE(overlay->sparklingView()->isHidden());
  EXPECT_EQ(overlay->label()->font(), KVAppFonts::avenirNextCondensedDemiBoldOfScaledSize(60));
  EXPECT_EQ(overlay->convertLabel()->font(), KVAppFonts::boldSystemFontOfSize(28));
  for (const auto& glowing : {overlay->label(), overlay->convertLabel()}) {
    EXPECT_EQ(glowing->glowColor(), kGlow);
    EXPECT_EQ(glowing->glowOffset(), (Size{0, 5}));
    EXPECT_EQ(glowing->glowRadius(), 16);
    EXPECT_EQ(glowing->alpha(), 0);
  }
  for (const auto& caption : {overlay->energyLabel(), overlay->getLabel()}) {
    EXPECT_EQ(caption->font(), KVAppFonts::systemFontOfSize(12));
    EXPECT_FALSE(caption->isKindOfClass("GlowLabel")) << "the captions have no glow";
    EXPECT_EQ(caption->alpha(), 0);
  }
  // Texts of the interface file, by key of the "Localizable" table.
  EXPECT_EQ(overlay->convertLabel()->text(), "energy_convert_title");
  EXPECT_EQ(overlay->getLabel()->text(), "energy_convert_gain");
  EXPECT_EQ(overlay->energyLabel()->text(), "energy_convert_unit");
  EXPECT_EQ(overlay->label()->text(), "  0  ");
}

TEST_F(TLEnergyConvertViewTest, TheTimelineRunsOnTheClockStepByStep) {
  // Set before opening, because the gain is the new total less the one held, 45 - 30 = 15, and
  // opening replaces the held total.
  TLEnergyCenter::shareInstance()->setTotalCredic(30);
  auto overlay = open(base::json{{"totalCredit", 45}});
  ASSERT_TRUE(overlay);
  EXPECT_EQ(overlay->frame(), host->view()->bounds());
  EXPECT_EQ(overlay->label()->text(), "  15  ");

  struct Instant {
    double at;  // seconds from the start, a hundredth off each step's instant
    std::vector<std::string> parts;
    size_t stars;
    bool starsShown;
  };
  // The steps change at 0.2, 0.8, 1.15, 1.4 and 1.75 s: the captions take 0.35 s from 0.8, the
  // digits 0.25 s from 1.15 and another 0.35 s to settle. Each change is sampled 0.01 s before and
  // after. The 13 stars go on running, even at 30 s.
  const Instant instants[] = {
      {0, {"showEnergyView/showEnergyAnimation", "aLayer/aLayerShowEnergyAnimationAnim"}, 0, false},
      {0.19, {"showEnergyView/showEnergyAnimation", "aLayer/aLayerShowEnergyAnimationAnim"}, 0, false},
      {0.21, {"showEnergyView/showEnergyAnimation", "aLayer/aLayerShowEnergyAnimationAnim"}, 13, true},
      {0.79, {"showEnergyView/showEnergyAnimation", "aLayer/aLayerShowEnergyAnimationAnim"}, 13, true},
      // The card rests: the captions fade in for 0.35 s.
      {0.81, {"getLabel/opacity", "energyLabel/opacity", "convertLabel/opacity"}, 13, true},
      {1.14, {"getLabel/opacity", "energyLabel/opacity", "convertLabel/opacity"}, 13, true},
      // The digits pop in for 0.25 s, then settle for 0.35 s.
      {1.16, {"label/opacity", "label/transform"}, 13, true},
      {1.39, {"label/opacity", "label/transform"}, 13, true},
      {1.41, {"label/transform"}, 13, true},
      {1.74, {"label/transform"}, 13, true},
      {1.76, {}, 13, true},
      {30, {}, 13, true},
  };
  double now = 0;
  for (const Instant& i : instants) {
    // The table holds times from the start while advance() takes a distance, so only the
    // difference to the last instant is passed.
    world.advance(i.at - now);
    now = i.at;
    std::vector<std::string> parts = partsAnimating(*overlay);
    // Both lists are sorted because the order in which running animations are reported isn't part
    // of the check.
    std::sort(parts.begin(), parts.end());
    std::vector<std::string> expected = i.parts;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(parts, expected) << i.at;
    EXPECT_EQ(starsAnimating(*overlay), i.stars) << i.at;
    EXPECT_EQ(!overlay->sparklingView()->isHidden(), i.starsShown) << i.at;
    if (i.at == 0.79) EXPECT_EQ(overlay->getLabel()->alpha(), 0);
    if (i.at == 1.14) EXPECT_EQ(overlay->label()->alpha(), 0);
    // The transform already reads as the end of the pop, 1.5, while its animation is running; the
    // settling step then brings it back to 1.
    if (i.at == 1.39) {
      EXPECT_EQ(overlay->label()->transform(), platform::graphics::AffineTransform::scaling(1.5, 1.5));
    }
  }
  for (const auto& label : std::vector<std::shared_ptr<Label>>{overlay->label(), overlay->energyLabel(),
                                                               overlay->getLabel(), overlay->convertLabel()}) {
    EXPECT_EQ(label->alpha(), 1);
  }
  EXPECT_EQ(overlay->label()->transform(), platform::graphics::AffineTransform::scaling(1, 1));
  EXPECT_EQ(overlay->superview(), host->view()) << "nothing removes it but a tap";
  UiDriver::keepRendering(world.driver().render(), "energy-exchange-overlay-30s");
}

TEST_F(TLEnergyConvertViewTest, ATapClosesItAtAnyInstantAndTheRestActsOnTheDetachedOverlay) {
  // The times fall before the stars, among them, in the fade of the captions, in the pop, in the
  // settling and after the end, so that a tap meets each stage.
  for (double at : {0.0, 0.1, 0.5, 0.9, 1.2, 1.5, 5.0}) {
    SCOPED_TRACE(at);
    auto overlay = open(std::nullopt);
    ASSERT_TRUE(overlay);
    world.advance(at);
    ASSERT_TRUE(world.driver().tap(overlay));
    EXPECT_FALSE(overlay->superview());
    // Longer than the whole 1.75 s timeline, so the steps still to come run while the overlay is
    // detached. They must not put it back or fail.
    world.advance(3);
    EXPECT_FALSE(overlay->superview());
    EXPECT_TRUE(host->view()->subviews().empty());
    EXPECT_TRUE(host->view()->constraints().empty()) << "its pins went with it";
  }
}

TEST_F(TLEnergyConvertViewTest, TheReplyGivesTheGainAndIsAppliedAndTheBarRefreshed) {
  KVUserInfo::defaultUserInfo()->updateUserId("1000000001");
  TLEnergyActivitySource::install(std::make_shared<energytest::FixedActivity>(4375, 0));
  TLEnergyBar::updateEnergyBarValue();
  ASSERT_EQ(TLEnergyBar::currentValue(), 35u);

  // With nothing held before, the digits show the whole new total.
  const base::json reply = {
      {"totalCredit", 35}, {"step", 4375}, {"runDistance", 0}, {"energyExchangeTime", 1772409600000}};
  // 35 less the 0 held before is the gain. The reply is also stored unchanged, and its 4375 steps
  // cancel the day's 4375, which brings the bar from 35 to 0.
  auto overlay = open(reply);
  ASSERT_TRUE(overlay);
  EXPECT_EQ(overlay->label()->text(), "  35  ");
  EXPECT_EQ(TLEnergyCenter::shareInstance()->totalCredic(), 35u);
  EXPECT_EQ(TLEnergyCenter::shareInstance()->readCreditInfoToLocal(), reply);
  EXPECT_EQ(TLEnergyBar::currentValue(), 0u) << "the exchanged steps no longer count";
  // Closes the first overlay directly, so that the next one opens over an empty host.
  overlay->bgTapped();

  // Without a reply the digits keep their text and the whole timeline still plays.
  overlay = open(std::nullopt);
  // Past the end of the timeline at 1.75 s, so the digits have to be fully visible even though
  // there was no gain to show.
  world.advance(2);
  EXPECT_EQ(overlay->label()->text(), "  0  ");
  EXPECT_EQ(overlay->label()->alpha(), 1);
  EXPECT_EQ(TLEnergyCenter::shareInstance()->totalCredic(), 35u);
}

TEST_F(TLEnergyConvertViewTest, TheDigitsAndTheTitleGlowOrangeRed) {
  auto overlay = open(base::json{{"totalCredit", 12}});
  ASSERT_TRUE(overlay);
  // The labels start at alpha 0; after 2 s all four have faded in and can be checked as drawn.
  world.advance(2);
  for (const auto& label : std::vector<std::shared_ptr<Label>>{overlay->label(), overlay->convertLabel(),
                                                               overlay->getLabel(), overlay->energyLabel()}) {
    const auto& drawing = label->layer()->drawing();
    ASSERT_TRUE(drawing);
    auto texts = drawing->operationsOfKind(platform::graphics::DrawOperation::Kind::text);
    ASSERT_EQ(texts.size(), 1u);
    const bool glows = label == overlay->label() || label == overlay->convertLabel();
    if (glows) {
      // The glow is drawn as a shadow of the text, with the offset, radius and colour set on the
      // label. The two captions draw their text without one.
      EXPECT_EQ(texts[0]->state.shadow, (platform::graphics::Shadow{{0, 5}, 16, kGlow})) << label->text();
    } else {
      EXPECT_FALSE(texts[0]->state.shadow) << label->text();
    }
  }
  UiDriver::keepRendering(world.driver().render(), "energy-exchange-overlay");
}

TEST_F(TLEnergyConvertViewTest, WithoutItsInterfaceFileNothingIsShown) {
  // Forgets the registered interface files, so loading fails. The failure has to come back as a
  // result, with nothing added to the host.
  NibRegistry::shared().reset();
  auto shown = TLEnergyConvertView::showOver(host->view(), std::nullopt);
  EXPECT_FALSE(shown.ok());
  EXPECT_TRUE(host->view()->subviews().empty());
  EXPECT_FALSE(TLEnergyConvertView::showOver(nullptr, std::nullopt).ok());
}

}  // namespace
