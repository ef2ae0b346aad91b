#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/Bytes.h"
#include "base/Error.h"
#include "platform/ble/BleTypes.h"

namespace platform {
class DispatchQueue;
}

namespace platform::ble {

class SimulatedCentral;
namespace detail {
class SimulatedPeripheralHandle;
}

// One characteristic of a simulated device's GATT table.
struct SimulatedCharacteristic {
  Uuid uuid;
  uint32_t properties = 0;
  base::Bytes value;  // what a read answers unless the device overrides onRead
};

struct SimulatedService {
  Uuid uuid;
  std::vector<SimulatedCharacteristic> characteristics;
};

// How a device meets a connection request.
enum class ConnectBehaviour {
  accept,  // connects after the latency
  refuse,  // the attempt fails after the latency
  ignore,  // never answers: the attempt pends until cancelled
};

// A device's answer to one request: done (with the value a read returns),
// failed with an error the central reports, or none at all (the request is
// lost and the central never calls back).
class GattReply {
 public:
  static GattReply done(base::Bytes value = {}) { return GattReply(std::move(value), false); }
  static GattReply failed(base::Error error) {
    GattReply reply({}, false);
    reply.error_.emplace(std::move(error));
    return reply;
  }
  static GattReply silent() { return GattReply({}, true); }

  bool isSilent() const { return silent_; }
  const std::optional<base::Error>& error() const { return error_; }
  const base::Bytes& value() const { return value_; }

 private:
  GattReply(base::Bytes value, bool silent) : value_(std::move(value)), silent_(silent) {}

  base::Bytes value_;
  std::optional<base::Error> error_;
  bool silent_;
};

// A device that a SimulatedCentral hosts: it advertises, keeps a GATT table
// and answers the central's requests through the handlers below, which a
// subclass overrides to speak a profile. It runs on its own serial queue
// ("sim.<name>"): every handler is called there, one at a time, after the
// link latency; anything the device sends (notifications, a dropped link)
// reaches the central's callback queue after the latency too. Every answer
// is a timer or queued work on the clock, so virtual time runs through a
// whole exchange without any wall-time sleep.
//
// The setters and the link operations may be called from any thread.
class SimulatedPeripheral : public std::enable_shared_from_this<SimulatedPeripheral> {
 public:
  // Without an identifier one is made from a process-wide counter.
  explicit SimulatedPeripheral(std::string name, std::optional<Uuid> identifier = std::nullopt);
  virtual ~SimulatedPeripheral();
  SimulatedPeripheral(const SimulatedPeripheral&) = delete;
  SimulatedPeripheral& operator=(const SimulatedPeripheral&) = delete;

  Uuid identifier() const { return identifier_; }
  std::string name() const;
  // Reported to a connected central as a name update.
  void setName(std::string name);

  AdvertisementData advertisement() const;
  // A running scan without duplicates reports the device again.
  void setAdvertisement(AdvertisementData advertisement);
  int rssi() const;
  void setRSSI(int rssi);
  bool isAdvertising() const;
  void setAdvertising(bool advertising);
  // Seconds between two advertisements a scan with duplicates reports.
  double advertisingInterval() const;
  void setAdvertisingInterval(double seconds);
  ConnectBehaviour connectBehaviour() const;
  void setConnectBehaviour(ConnectBehaviour behaviour);
  // This device's own link latency; none uses the central's.
  std::optional<double> latency() const;
  void setLatency(std::optional<double> seconds);

  std::vector<SimulatedService> services() const;
  void setServices(std::vector<SimulatedService> services);
  // The stored value of the first characteristic with that UUID.
  std::optional<base::Bytes> value(const Uuid& characteristic) const;
  bool setValue(const Uuid& characteristic, base::Bytes value);

  // The link, as the device sees it.
  bool isConnected() const;
  bool isSubscribed(const Uuid& characteristic) const;
  // Sends a notification; false (nothing sent) unless connected and the
  // central subscribed to that characteristic.
  bool notify(const Uuid& characteristic, base::Bytes value);
  // A misbehaving device: notifies even without a subscription. The central
  // passes it on only for a characteristic it discovered.
  bool notifyWithoutSubscription(const Uuid& characteristic, base::Bytes value);
  // The device ends the link (out of range, reset): the central reports a
  // disconnection with an error.
  void dropLink();
  // Replaces the GATT table and tells a connected central its services changed.
  void modifyServices(std::vector<SimulatedService> services);
  // Runs `work` on the device's queue after `seconds` of clock time.
  void after(double seconds, std::function<void()> work);
  bool isCurrentQueue() const;

 protected:
  // The handlers, on the device's queue. The defaults answer from the GATT
  // table: discoveries done, reads with the stored value, writes stored,
  // subscriptions accepted. The central has already checked the link, the
  // discovery state and the characteristic's property bits.
  virtual GattReply onDiscoverServices(const std::vector<Uuid>& requested);
  virtual GattReply onDiscoverCharacteristics(const Uuid& service, const std::vector<Uuid>& requested);
  virtual GattReply onRead(const Uuid& characteristic);
  virtual GattReply onWrite(const Uuid& characteristic, const base::Bytes& value, WriteType type);
  virtual GattReply onNotifyEnable(const Uuid& characteristic, bool enabled);
  // The link came up or ended (for any reason).
  virtual void onConnect();
  virtual void onDisconnect();

 private:
  friend class SimulatedCentral;
  friend class detail::SimulatedPeripheralHandle;

  std::shared_ptr<SimulatedCentral> central() const;
  void setCentral(const std::shared_ptr<SimulatedCentral>& central);

  const Uuid identifier_;
  const std::shared_ptr<DispatchQueue> queue_;

  mutable std::mutex mutex_;  // guards every field below
  std::weak_ptr<SimulatedCentral> central_;
  std::string name_;
  AdvertisementData advertisement_;
  int rssi_ = -60;
  bool advertising_ = true;
  double advertisingInterval_ = 1.0;
  ConnectBehaviour connectBehaviour_ = ConnectBehaviour::accept;
  std::optional<double> latency_;
  std::vector<SimulatedService> services_;
};

}  // namespace platform::ble
