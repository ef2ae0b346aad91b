#pragma once

#include <memory>
#include <optional>
#include <vector>

namespace platform::ui {
class Control;
class ReportOverlayWindow;
class View;
class Window;
}  // namespace platform::ui
class KVLaboratoryViewController;
class KVNavigationController;

// Hooks the laboratory into the problem-report overlay: a touch-down on the
// overlay's floating button puts a laboratory list (modules 0, 2, 3 and 4)
// behind the overlay's context menu, and the overlay window's level follows
// needLowerWindowLevel (9 while a laboratory field is being edited, so the
// keyboard shows above it, else 11). A button the overlay re-creates is
// hooked again 1 s after the old one left. Main thread only.
//
// The application delegate would keep the hook; here whoever creates it
// installs it (installHooker) so that the laboratory screens reach it.
class KVLabButtonHooker : public std::enable_shared_from_this<KVLabButtonHooker> {
 public:
  static constexpr double kLowerWindowLevel = 9;
  static constexpr double kWindowLevel = 11;
  static constexpr double kRehookDelay = 1;

  static std::shared_ptr<KVLabButtonHooker> create();
  static void installHooker(std::shared_ptr<KVLabButtonHooker> hooker);
  static std::shared_ptr<KVLabButtonHooker> installedHooker();

  // Hooks the floating button of the last overlay window among `windows`;
  // nothing when there is no overlay window or it has no button.
  void handleWindows(const std::vector<std::shared_ptr<platform::ui::Window>>& windows);
  // The floating button's touch-down.
  void setupLabVC(platform::ui::Control& sender);

  bool needLowerWindowLevel() const { return needLowerWindowLevel_; }
  void setNeedLowerWindowLevel(bool lower);

  const std::shared_ptr<KVLaboratoryViewController>& labVC() const { return labVC_; }
  const std::shared_ptr<KVNavigationController>& labNAV() const { return labNAV_; }

 private:
  KVLabButtonHooker() = default;
  void containerLevelChanged(double level);
  void applyWindowLevel();

  std::shared_ptr<KVLaboratoryViewController> labVC_;
  std::shared_ptr<KVNavigationController> labNAV_;
  bool needLowerWindowLevel_ = false;
  std::weak_ptr<platform::ui::ReportOverlayWindow> container_;
  std::optional<double> lastSeenLevel_;
};
