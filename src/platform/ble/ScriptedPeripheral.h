#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/ble/SimulatedPeripheral.h"

namespace platform::ble {

// A generic simulated device driven by a script, for tests of the Bluetooth
// layers and for demos without a device profile: reads answer the stored
// values, writes are stored and recorded, a write can trigger scripted
// notifications, and the next request of a kind can be made to fail or to go
// unanswered.
class ScriptedPeripheral : public SimulatedPeripheral {
 public:
  enum class Request { discoverServices, discoverCharacteristics, read, write, notifyEnable };

  struct Write {
    Uuid characteristic;
    base::Bytes value;
    WriteType type = WriteType::withResponse;
    bool operator==(const Write&) const = default;
  };

  using SimulatedPeripheral::SimulatedPeripheral;

  // When a write to `characteristic` carries exactly `when` (any value when
  // `when` is empty), the device sends each notification in order (only
  // those the central subscribed to arrive).
  void replyToWrite(const Uuid& characteristic, base::Bytes when,
                    std::vector<std::pair<Uuid, base::Bytes>> notifications);
  // The next request of that kind gets `reply` in place of the normal answer.
  void scriptNext(Request request, GattReply reply);

  std::vector<Write> writes() const;
  // Every request the device received, in order, with its characteristic
  // (the service for a characteristic discovery; none for a service discovery).
  std::vector<std::pair<Request, Uuid>> requests() const;
  int connectCount() const;
  int disconnectCount() const;

 protected:
  GattReply onDiscoverServices(const std::vector<Uuid>& requested) override;
  GattReply onDiscoverCharacteristics(const Uuid& service, const std::vector<Uuid>& requested) override;
  GattReply onRead(const Uuid& characteristic) override;
  GattReply onWrite(const Uuid& characteristic, const base::Bytes& value, WriteType type) override;
  GattReply onNotifyEnable(const Uuid& characteristic, bool enabled) override;
  void onConnect() override;
  void onDisconnect() override;

 private:
  struct Rule {
    Uuid characteristic;
    base::Bytes when;
    std::vector<std::pair<Uuid, base::Bytes>> notifications;
  };

  // The scripted reply for `request`, if one is pending; records the request.
  std::optional<GattReply> take(Request request, const Uuid& uuid);

  mutable std::mutex scriptMutex_;  // guards every field below
  std::vector<Rule> rules_;
  std::map<Request, std::deque<GattReply>> next_;
  std::vector<Write> writes_;
  std::vector<std::pair<Request, Uuid>> requests_;
  int connects_ = 0;
  int disconnects_ = 0;
};

}  // namespace platform::ble
