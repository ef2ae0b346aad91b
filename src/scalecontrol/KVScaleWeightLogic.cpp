/*
 * Relays the scale controller's states, readings and battery flag to this object's own subjects,
 * so that screens subscribe here once and stay subscribed while the upstream subscriptions come
 * and go. subscribeScaleSignal() is the centre: it drops what is there, then either forwards the
 * three streams or, with no scale bound, watches the states for a bind. Setup, a login and that
 * watch all lead back to it. Callbacks hold weak pointers, so they do not keep the object alive.
 */
#include "scalecontrol/KVScaleWeightLogic.h"

#include "base/Format.h"
#include "base/NotificationCenter.h"
#include "base/SharedInstance.h"
#include "foundation/KVLogger.h"
#include "platform/Dispatch.h"
#include "scalecontrol/KVScaleInfo.h"
#include "scalecontrol/ScaleLogic.h"

namespace {

constexpr const char* kLoginNotification = "KVDidLoginNotification";

base::SharedInstance<KVScaleWeightLogic>& slot() {
  // The factory makes a null pointer, so the slot stays empty until shareLogic() fills it.
  static auto* instance =
      new base::SharedInstance<KVScaleWeightLogic>([] { return std::shared_ptr<KVScaleWeightLogic>(); }, nullptr);
  return *instance;
}

}  // namespace

std::shared_ptr<KVScaleWeightLogic> KVScaleWeightLogic::shareLogic() {
  static std::mutex makeMutex;
  // Held through setUp(), so a second caller waits and receives an object that is already
  // subscribed.
  std::lock_guard lock(makeMutex);
  if (auto existing = slot().get()) return existing;
  auto made = std::shared_ptr<KVScaleWeightLogic>(new KVScaleWeightLogic());
  slot().set(made);
  // Setup cannot move into the constructor: shared_from_this() works only once a shared_ptr owns
  // the object.
  made->setUp();
  return made;
}

KVScaleWeightLogic::~KVScaleWeightLogic() { base::NotificationCenter::defaultCenter().removeObserver(this); }

void KVScaleWeightLogic::setUp() {
  std::weak_ptr<KVScaleWeightLogic> weak = shared_from_this();
  base::NotificationCenter::defaultCenter().addObserver(this, kLoginNotification, [weak](const base::Notification&) {
    if (auto logic = weak.lock()) {
      // A login while forwarding leaves the running subscriptions alone.
      if (!logic->isForwarding()) logic->subscribeScaleSignal();
    }
  });
  subscribeScaleSignal();
}

std::string KVScaleWeightLogic::lowBatteryText(const std::string& flag) {
  return flag == "1" ? kLowPower : kNormalPower;
}

bool KVScaleWeightLogic::isForwarding() const {
  std::lock_guard lock(mutex_);
  // The three forwarding subscriptions are stored and dropped together under the lock, so one
  // answers for all. A pending bindWatch_ does not count as forwarding.
  return scaleSignalDispoable_.isActive();
}

void KVScaleWeightLogic::unSubscribeScaleSignal() {
  // Declared outside the locked block, so the old subscriptions end after mutex_ is released, and
  // nothing their ending runs can block on it.
  base::Subscription a, b, c, d;
  {
    std::lock_guard lock(mutex_);
    a = std::move(scaleRealWeightDispoable_);
    b = std::move(scaleLowPowerDispoable_);
    c = std::move(scaleSignalDispoable_);
    d = std::move(bindWatch_);
  }
}

void KVScaleWeightLogic::subscribeScaleSignal() {
  // Without this, a repeated call would briefly have two sets of subscriptions and deliver values
  // twice. It also ends the bind watch once forwarding starts.
  unSubscribeScaleSignal();
  auto control = ScaleLogic::defaultControl();
  std::weak_ptr<KVScaleWeightLogic> weak = shared_from_this();
  if (!KVScaleInfo::defaultScaleInfo()->hasBindedScaleBool()) {
    // Silent until a bind: then forwarding starts.
    base::Subscription watch = control->scaleStateSignal().subscribeNext([weak](const int64_t& state) {
      if (state != ScaleStateBound) return;
      // Not from inside the delivery, which holds this subscription.
      platform::mainQueue().async([weak] {
        // The new call checks the stored bind flag again, and goes back to watching if it is still
        // unset.
        if (auto logic = weak.lock()) logic->subscribeScaleSignal();
      });
    });
    std::lock_guard lock(mutex_);
    bindWatch_ = std::move(watch);
    return;
  }
  base::Subscription states = control->scaleStateSignal().subscribeNext([weak](const int64_t& state) {
    if (auto logic = weak.lock()) logic->scaleStateSignal_.sendNext(state);
  });
  base::Subscription readings = control->realTimeSignal().subscribeNext([weak](const ScaleDataModel& model) {
    KVLOG(base::stringWithFormat("XXXXXXXX %@", model.description()));
    if (auto logic = weak.lock()) logic->scaleRealtimeSignal_.sendNext(model);
  });
  base::Subscription battery = control->lowBatterySignal().subscribeNext([weak](const std::string& flag) {
    if (auto logic = weak.lock()) logic->scaleLowBatterySignal_.sendNext(lowBatteryText(flag));
  });
  // The lock covers only the storing. Subscribing happens before it, so a value delivered
  // meanwhile may call methods that take mutex_.
  std::lock_guard lock(mutex_);
  scaleSignalDispoable_ = std::move(states);
  scaleRealWeightDispoable_ = std::move(readings);
  scaleLowPowerDispoable_ = std::move(battery);
}

bool KVScaleWeightLogic::isConnectedScale() const { return ScaleLogic::defaultControl()->isConnectedScale(); }

bool KVScaleWeightLogic::isConnecting() const { return ScaleLogic::defaultControl()->isConnecting(); }

bool KVScaleWeightLogic::startConnect() { return ScaleLogic::defaultControl()->startConnect(); }

void KVScaleWeightLogic::startSyncScale() {
  auto control = ScaleLogic::defaultControl();
  if (control->hasBindedScale()) (void)control->startConnect();
}

void KVScaleWeightLogic::appLaunch() {
  // Login is checked now, but the binding only when the delay has passed, so a scale bound in
  // between is still connected.
  if (!ScaleLogicBase::hasLogin()) return;
  std::weak_ptr<KVScaleWeightLogic> weak = shared_from_this();
  platform::mainQueue().after(kAppLaunchSyncDelaySeconds, [weak] {
    if (auto logic = weak.lock()) logic->startSyncScale();
  });
}
