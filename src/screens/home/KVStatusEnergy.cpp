// The home screen's energy bar and conversion, and the band diagnostics it
// reports after each synchronisation.
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "banddata/bandconfig/KVBandInfo.h"
#include "banddata/bandconfig/KVBindPeripheralList.h"
#include "energy/TLEnergyBar.h"
#include "energy/TLEnergyCenter.h"
#include "energy/TLEnergyConvertView.h"
#include "energy/TLEnergyEvent.h"
#include "energy/TLEnergyEventManager.h"
#include "foundation/KVLogger.h"
#include "platform/Reachability.h"
#include "platform/ui/Window.h"
#include "screens/home/KVStatusNetWorkTask.h"
#include "screens/home/KVStatusViewController.h"
#include "social/ZRStat.h"
#include "ui/hud/ZRProgressHUD.h"
#include "ui/views/UIViewZRAction.h"

namespace {

// The texts convertEnergy can show, in the order of its steps: refused offline, refused at a value
// of 0, waiting, and failed in either of its two requests.
constexpr const char* kOffline = "网络异常，请检查";
constexpr const char* kNothingToConvert = "没有可用的能量，赶快行动起来吧";
constexpr const char* kConverting = "转换中";
constexpr const char* kConversionFailed = "能量获取失败，请稍后重试";

// A missing date becomes 0, so the diagnostics carry a number in these fields whether or not the
// band gave a time.
double secondsOf(const std::optional<base::Date>& date) { return date ? date->timeIntervalSince1970() : 0; }

}  // namespace

// --- the bar

void KVStatusViewController::initEnergyBar() {
  // With energy switched off neither request is sent, and this method adds no bar to the header.
  if (!TLEnergyCenter::isEnergyEnabled()) return;
  auto weak = weakSelfAs<KVStatusViewController>();
  // The reply and its error are both ignored: the bar goes up even when the credit could not be
  // fetched. The weak pointer covers a reply that comes after the screen has gone.
  TLEnergyCenter::getUserCredit([weak](const base::json&, const std::optional<base::Error>&) {
    auto self = weak.lock();
    if (!self || !self->statusHeaderView) return;
    self->energyBar = TLEnergyBar::shareInstance();
    self->statusHeaderView->addSubview(self->energyBar);
    // The bar is a shared instance and can outlive this screen, so its tap action holds the screen
    // weakly.
    UIViewZRAction::zrAddTargetTapAction(*self->energyBar, weak, [weak] {
      if (auto screen = weak.lock()) screen->convertEnergy();
    });
    // The pager learns of the bar before layoutHeader runs, so that the header is laid out with
    // the bar in it.
    self->pager_->setEnergyBar(self->energyBar);
    self->pager_->mirrorStepPage();
    self->pager_->layoutHeader();
    TLEnergyBar::updateEnergyBarValue();
  });
  // Sent without waiting for the credit request, so the two replies may come in either order and
  // neither handler may rely on the other.
  TLEnergyCenter::getTodaysEventsStatus([weak](const base::json&, const std::optional<base::Error>&) {
    auto self = weak.lock();
    if (!self) return;
    if (KVBindPeripheralList::defaultPeripheralList()->bandPeriphralRecord()) {
      TLEnergyEventManager::eventFinished(kBandBoundMission);
    }
    self->reloadAtViewWillAppear(false);
  });
}

// Runs in two requests: fetch the credit and refresh the bar, then transfer it. A failure of the
// first ends the conversion before anything is transferred.
void KVStatusViewController::convertEnergy() {
  // Counted before the checks, so taps made offline or with nothing to convert are in the
  // statistics too.
  ZRStat::logCountEventID("HomeEnergyButton");
  if (!platform::Reachability::sharedManager().isReachable()) return ZRProgressHUD::showErrorWithStatus(kOffline);
  if (TLEnergyBar::currentValue() == 0) return ZRProgressHUD::showWithStatus(kNothingToConvert);
  ZRProgressHUD::showHUDWithStatus(kConverting);
  const TLEnergyEvent event = TLEnergyEvent::initWithEventId(kConversionEvent);
  // The clear cover lies over the whole view, between the user's taps and the energy bar, until
  // finish removes it.
  convertingCover_ = platform::ui::View::create(view()->bounds());
  convertingCover_->setBackgroundColor(platform::ui::Color::clear());
  view()->addSubview(convertingCover_);
  auto weak = weakSelfAs<KVStatusViewController>();
  // Ends the waiting state on each outcome. The HUD is dismissed even if the screen has gone; the
  // cover is removed once, since a second call finds it null.
  auto finish = [weak] {
    ZRProgressHUD::dismiss();
    auto self = weak.lock();
    if (!self || !self->convertingCover_) return;
    self->convertingCover_->removeFromSuperview();
    self->convertingCover_ = nullptr;
  };
  TLEnergyCenter::getUserCredit([weak, event, finish](const base::json&, const std::optional<base::Error>& error) {
    if (error) {
      // finish comes before the error text: it dismisses the HUD and would otherwise take the
      // message away with it.
      finish();
      return ZRProgressHUD::showErrorWithStatus(kConversionFailed);
    }
    TLEnergyBar::updateEnergyBarValue();
    // The event sends the bar's value as recomputed just now.
    TLEnergyCenter::transferCreditFromServerBy(
        event, [weak, finish](const base::json& reply, const std::optional<base::Error>& error) {
          finish();
          if (error) return ZRProgressHUD::showErrorWithStatus(kConversionFailed);
          if (auto self = weak.lock()) self->showConvertEnergyAnimation(reply);
        });
  });
}

void KVStatusViewController::showConvertEnergyAnimation(const std::optional<base::json>& reply) {
  // Over the whole window: the tab bar's view in simplified Chinese, else this screen's stack.
  std::shared_ptr<platform::ui::View> cover = view();
  if (auto window = view()->window()) {
    if (auto root = window->rootViewController()) cover = root->view();
  }
  // A reply without a whole "totalCredit" shows no number and changes no credit.
  std::optional<base::json> credit;
  // For example {"totalCredit": 12} is passed on, while 12.5 or the text "12" leaves credit empty.
  if (reply && reply->is_object()) {
    auto total = reply->find("totalCredit");
    if (total != reply->end() && total->is_number_integer()) credit = reply;
  }
  auto shown = TLEnergyConvertView::showOver(cover, credit);
  if (!shown.ok()) {
    KVERR(shown.error().message);
    return;
  }
  // Only a reply that came without a usable total has its digits blanked; with no reply at all the
  // label stays as showOver made it.
  if (reply && !credit) {
    if (auto digits = shown.value()->label()) digits->setText("");
  }
}

// --- diagnostics

base::json KVStatusViewController::deviceDiagnosticsDetails() {
  auto info = KVBandInfo::defaultBandInfo();
  std::optional<BandBatteryInfo> battery = info->currentBatteryInfo();
  // The count comes as text and is read in base 10 up to the first character that is no digit, so
  // "12" gives 12.
  const std::string reboots = info->getyRebootCount();
  return {
      {"oldTimeBeforeSync", secondsOf(info->peripheralSyncOldTime())},
      {"newTimeAfterSync", secondsOf(info->peripheralSyncNewTime())},
      {"lastCharge", battery ? secondsOf(battery->lastChargeDate()) : 0.0},
      {"deviceId", info->currentPeripheralDeviceID()},
      {"firmwareVersion", info->prettyBandFirmwareVersion()},
      // A count that is no number reads 0.
      {"rebootCount", std::strtoll(reboots.c_str(), nullptr, 10)},
  };
}

void KVStatusViewController::syncDeviceDiagnosticsToServer() {
  // The outcome is only logged. The handler captures nothing, so it does not depend on this screen
  // still existing.
  KVStatusNetWorkTask::shareTask()->syncMobileAppActivitiesWithInfoWithCompeletion(
      deviceDiagnosticsDetails(), [](const base::json&, const std::optional<base::Error>& error) {
        // The error's text may name the address, and so the user: the line says only what happened.
        if (error) {
          KVERR("上传设备诊断信息失败");
        } else {
          KVLOG("上传设备诊断信息成功");
        }
      });
}
