#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "platform/ble/Central.h"
#include "platform/ble/SimulatedPeripheral.h"

namespace platform::ble {

namespace detail {
class SimulatedPeripheralHandle;
}

// The central that runs here: it hosts SimulatedPeripheral devices and
// behaves towards its delegate as the platform's central does. A test or the
// demo creates it, adds devices, installs it as the factory (the application
// then creates "its" central through Central::create), switches the power
// and drops links.
//
// Timing: a request reaches the device after the latency (the device's own,
// else the central's, 10 ms by default); the device's answer is then
// delivered on the callback queue at once, and anything the device sends by
// itself arrives after the latency. Advertisements: a scan reports each
// advertising device once (again when its advertisement changes), or every
// advertising interval with duplicates allowed.
//
// Thread safety: every member may be called from any thread.
class SimulatedCentral final : public Central, public std::enable_shared_from_this<SimulatedCentral> {
 public:
  static std::shared_ptr<SimulatedCentral> create(ManagerState state = ManagerState::poweredOn);
  ~SimulatedCentral() override;

  // Central
  ManagerState state() const override;
  bool isScanning() const override;
  void scanForPeripheralsWithServicesOptions(const std::vector<Uuid>& services, const ScanOptions& options) override;
  void stopScan() override;
  void connectPeripheral(const std::shared_ptr<Peripheral>& peripheral) override;
  void cancelPeripheralConnection(const std::shared_ptr<Peripheral>& peripheral) override;
  std::vector<std::shared_ptr<Peripheral>> retrievePeripheralsWithIdentifiers(
      const std::vector<Uuid>& identifiers) override;
  std::vector<std::shared_ptr<Peripheral>> retrieveConnectedPeripheralsWithServices(
      const std::vector<Uuid>& services) override;

  // Binds the application's delegate and callback queue (what the factory
  // does) and schedules the first state report.
  void attach(std::weak_ptr<CentralDelegate> delegate, std::shared_ptr<DispatchQueue> queue,
              const CentralOptions& options);
  // A factory that attaches this central and hands it out; while this one's
  // delegate is alive, a creation for another delegate gets a central of its
  // own in the same power state, hosting no device.
  Factory factory();
  CentralOptions options() const;

  // The devices in range. A device belongs to one central at a time.
  void addPeripheral(const std::shared_ptr<SimulatedPeripheral>& device);
  // The device leaves range: its link drops, scans stop seeing it and
  // attempts to connect pend until it is added again (the platform still
  // knows it, so retrieving it by identifier still works).
  void removePeripheral(const std::shared_ptr<SimulatedPeripheral>& device);
  // The handle the application sees for a device (always the same object).
  std::shared_ptr<Peripheral> peripheralFor(const SimulatedPeripheral& device) const;

  // Switching away from poweredOn stops the scan and drops every link and
  // attempt; the state report follows on the callback queue.
  void setState(ManagerState state);
  double latency() const;
  void setLatency(double seconds);

  // What the application asked of the platform, for tests.
  ScanOptions lastScanOptions() const;
  int scanStartCount() const;

 private:
  friend class SimulatedPeripheral;
  friend class detail::SimulatedPeripheralHandle;
  using Handle = detail::SimulatedPeripheralHandle;

  struct Entry {
    std::shared_ptr<SimulatedPeripheral> device;
    std::shared_ptr<Handle> handle;
    bool present = true;  // in range; a device that left stays known
  };

  SimulatedCentral(ManagerState state);

  // All private members below expect lock_ held unless they say otherwise.
  Entry* entryOf(const SimulatedPeripheral& device);
  Entry* entryOf(const Peripheral& handle);
  double latencyOf(const SimulatedPeripheral& device) const;
  // Posts a delegate call to the callback queue; it runs without the lock.
  void deliver(double delay, std::function<void(CentralDelegate&, Central&)> call);
  void endLink(Entry& entry, std::optional<base::Error> error, bool report);
  void attemptConnect(const Entry& entry, uint64_t attempt);
  // Posts `work` to the callback queue; it runs only while the handle's link
  // is still the one of `generation`.
  void deliverToPeripheral(const std::shared_ptr<Handle>& handle, double delay, uint64_t generation,
                           std::function<void()> work);
  bool poweredOnLocked() const { return reported_ && state_ == ManagerState::poweredOn; }
  void scheduleAdvertisement(const std::shared_ptr<SimulatedPeripheral>& device, double delay);
  void advertise(const std::shared_ptr<SimulatedPeripheral>& device, uint64_t scanGeneration);  // without the lock

  // Called by the devices and the handles.
  void deviceAdvertisementChanged(const SimulatedPeripheral& device);
  void deviceNameChanged(const SimulatedPeripheral& device);
  bool deviceNotify(const SimulatedPeripheral& device, const Uuid& characteristic, base::Bytes value,
                    bool needSubscription);
  void deviceDropLink(const SimulatedPeripheral& device);
  void deviceModifiedServices(const SimulatedPeripheral& device);
  bool deviceConnected(const SimulatedPeripheral& device) const;
  bool deviceSubscribed(const SimulatedPeripheral& device, const Uuid& characteristic) const;

  // Runs `request` on the device after the latency while the link is the one
  // it was sent on; the reply closure it returns (may be empty) then runs on
  // the callback queue under the same condition.
  using Reply = std::function<void()>;
  void sendRequest(Handle& handle, std::function<Reply(SimulatedPeripheral&)> request);

  const std::shared_ptr<std::mutex> lock_;  // guards every field below and the handles' state
  ManagerState state_;
  bool reported_ = false;
  std::weak_ptr<CentralDelegate> delegate_;
  std::shared_ptr<DispatchQueue> queue_;
  CentralOptions options_;
  double latency_ = 0.01;
  bool scanning_ = false;
  uint64_t scanGeneration_ = 0;
  std::vector<Uuid> scanServices_;
  ScanOptions scanOptions_;
  int scanStarts_ = 0;
  std::set<const SimulatedPeripheral*> reportedThisScan_;  // without duplicates
  std::set<const SimulatedPeripheral*> chains_;            // with duplicates: devices being reported
  std::vector<Entry> entries_;
};

}  // namespace platform::ble
