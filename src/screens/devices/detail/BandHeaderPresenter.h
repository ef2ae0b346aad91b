#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/Date.h"
#include "ble/profile/BandBatteryInfo.h"

namespace platform::ui {
class Button;
class ImageView;
class Label;
class Timer;
class View;
}  // namespace platform::ui
class KVProgressLabel;

namespace screens::devices::detail {

// The band settings header's views, by the interface file's outlets; any may
// be null.
struct BandHeaderViews {
  std::shared_ptr<platform::ui::View> header, headerContainer, connectedContainer, batteryContainer, lowPowerContainer,
      findingContainer, notConnectedContainer, canNotConnectContainer;
  std::shared_ptr<platform::ui::ImageView> connectedImage, notConnectedImage;
  std::shared_ptr<KVProgressLabel> powerNumber;
  std::shared_ptr<platform::ui::Label> powerPercent, chargeDay, lowPower, finding, bottomTip, pointTip,
      canNotConnectTip, stateLine;
  std::shared_ptr<platform::ui::Button> reconnect;
};

// What the band settings header shows and where: the connected or the
// not-connected view; the battery number, the charge text or the low-battery
// notice in its place, or the charging and status text instead of them; the
// reading tip with its ticking dots, which gives up on the cannot-connect
// view; the bar's state line; and the header's collapse as the table scrolls.
// Owns the last battery record shown and the reading timer. It asks the
// screen, through `Host`, what the screen owns: whether the band is
// connected, whether the view is in a window, and the find row's state.
// Main thread only.
class BandHeaderPresenter : public std::enable_shared_from_this<BandHeaderPresenter> {
 public:
  static constexpr double kPowerNumberBeginSize = 30.72;
  static constexpr double kPowerNumberEndSize = 47.786667;
  static constexpr double kChargingBeginSize = 14;
  static constexpr double kChargingEndSize = 25.6;
  static constexpr double kPercentFontSize = 16;
  static constexpr double kTipsInterval = 0.5;
  static constexpr int kTipsCountdown = 120;
  static constexpr int64_t kLowPowerLevel = 15;

  struct Host {
    std::function<bool()> isConnected;
    std::function<bool()> isInWindow;
    std::function<void()> setNeedsLayout;
    // The find row enabled or not, as the battery allows.
    std::function<void(bool enabled)> setFindRowEnabled;
  };

  // Styles the views.
  BandHeaderPresenter(BandHeaderViews views, Host host);
  ~BandHeaderPresenter();
  // The first looks once the table is set up: the two state views clear,
  // the number at 100 without animation, no charge text, the finding text.
  void setFirstLooks();

  // The length that collapses the header: s(300) x s(0.5), s the screen's
  // layout scale.
  static double collapseDistance();
  // "band_power_fullYet", "band_power_fullTime" with the hours or
  // "band_lastChargeDay" with the days since `charged`.
  static std::string chargeTextFrom(base::Date charged, base::Date now);
  // The dot line of a reading tick: "", "·", "··", "···".
  static std::string pointTip(int index);

  const std::optional<BandBatteryInfo>& batteryInfo() const { return batteryInfo_; }
  bool needToAnimatePowerNumberWhenAppear() const { return needToAnimatePowerNumberWhenAppear_; }
  bool hasTipsTimer() const { return tipsTimer_ != nullptr; }
  int tipsCountdown() const { return tipsCountdown_; }

  // The bar's state line, by its text key; "" clears it.
  void showStateLine(const char* key);
  // The connected or the not-connected view.
  void showConnectedView(bool connected);
  void showBatteryView();
  void showStatusView(const std::string& text);
  void hideStatusText();
  // A record: the charging or full text, or the level and the charge text.
  void showBatteryInfoAnimated(const std::optional<BandBatteryInfo>& record, bool animated);
  // The level held back while the view was out of a window, animated now.
  void animatePendingPowerNumber(const std::optional<BandBatteryInfo>& current);

  // The reading tip, its dots ticking every half second until 120 ticks
  // give up on the cannot-connect view.
  void startTipsTimer();
  void stopTipsTimer();
  void hideCanNotConnectView();

  // The texts grow and the picture and charge texts fade as the table's
  // offset `y` collapses the header.
  void collapse(double y);
  // The header's parts for a view `width` wide, the table scrolled by
  // `collapsed`.
  void layout(double width, double collapsed);

 private:
  void updatePowerLevel(int64_t level);
  void tipsTick();
  void showCanNotConnectView();

  BandHeaderViews views_;
  Host host_;
  std::optional<BandBatteryInfo> batteryInfo_;
  bool needToAnimatePowerNumberWhenAppear_ = false;
  std::shared_ptr<platform::ui::Timer> tipsTimer_;
  int tipsIndex_ = 0;
  int tipsCountdown_ = kTipsCountdown;
  // The spacing under the status text and the tip line.
  double statusBottomSpacing_;
};

}  // namespace screens::devices::detail
