#pragma once

#include <memory>
#include <optional>

#include "base/Json.h"
#include "base/Result.h"
#include "energy/GlowLabel.h"
#include "energy/KVSparklingView.h"
#include "energy/TLShowEnergyView.h"
#include "platform/ui/View.h"

// The full-screen overlay that celebrates an energy exchange, built from the
// interface file "TLEnergyConvertView": the card drops in, the stars start
// to twinkle 0.2 s later, the three captions fade in when the card rests
// (0.8 s), then the gained credit pops in large glowing digits (1.15 s to
// 1.75 s). It stays, stars twinkling, until a tap on it removes it, at any
// point of that timeline; steps still to come then act on the detached
// overlay. Main thread only.
class TLEnergyConvertView : public platform::ui::View {
 public:
  UI_VIEW_CLASS(TLEnergyConvertView, platform::ui::View)
  static constexpr const char* kNibName = "TLEnergyConvertView";
  static constexpr double kStarsDelay = 0.2;
  static constexpr double kCaptionsSeconds = 0.35;
  static constexpr double kPopSeconds = 0.25;
  static constexpr double kSettleSeconds = 0.35;
  static constexpr double kPopScale = 1.5;

  explicit TLEnergyConvertView(const platform::ui::Rect& frame = {}) : View(frame) {}

  // The interface file: the overlay of the main screen's size with its parts
  // and texts, the background tap wired, awakeFromNib run.
  static std::shared_ptr<platform::ui::View> buildLayout();

  // The parts the interface file made (held weakly, as its outlets).
  std::shared_ptr<TLShowEnergyView> showEnergyView() const { return showEnergyView_.lock(); }
  std::shared_ptr<KVSparklingView> sparklingView() const { return sparklingView_.lock(); }
  // The gained credit; the opener writes its text.
  std::shared_ptr<energy::GlowLabel> label() const { return label_.lock(); }
  std::shared_ptr<platform::ui::Label> energyLabel() const { return energyLabel_.lock(); }
  std::shared_ptr<platform::ui::Label> getLabel() const { return getLabel_.lock(); }
  std::shared_ptr<energy::GlowLabel> convertLabel() const { return convertLabel_.lock(); }

  // Styles the labels (fonts, the orange-red glow of the digits and the
  // title) and hides them all.
  void awakeFromNib();
  // Runs the timeline once.
  void showEnergyAnimation();
  // Removes the overlay at once.
  void bgTapped();

  // What the home screen does after a successful exchange: loads the
  // interface file, covers `view` with the overlay (its bounds, edges
  // pinned), runs the timeline, and with a dictionary reply writes "  %ld  "
  // of its "totalCredit" minus the total held before into the digits, then
  // applies and saves the reply on the energy centre and refreshes the
  // energy bar. Without a reply the digits keep the interface file's text.
  // An error when the interface file cannot be loaded.
  static base::Result<std::shared_ptr<TLEnergyConvertView>> showOver(const std::shared_ptr<platform::ui::View>& view,
                                                                     const std::optional<base::json>& reply);

 private:
  std::weak_ptr<TLShowEnergyView> showEnergyView_;
  std::weak_ptr<KVSparklingView> sparklingView_;
  std::weak_ptr<energy::GlowLabel> label_;
  std::weak_ptr<platform::ui::Label> energyLabel_;
  std::weak_ptr<platform::ui::Label> getLabel_;
  std::weak_ptr<energy::GlowLabel> convertLabel_;
};
