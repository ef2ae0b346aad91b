#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform {

// The carrier of the SIM, as the telephony network information gives it.
struct CellularProvider {
  std::string mobileCountryCode;  // "460"; "" when the carrier gives none
  std::string mobileNetworkCode;  // "00"
  bool operator==(const CellularProvider&) const = default;
};

// The telephony network information: the SIM's carrier and the radio access
// technology in use ("CTRadioAccessTechnologyLTE", "CTRadioAccessTechnologyWCDMA",
// ...). This machine has no radio: the simulated service answers nothing until a
// test or the demo sets values. Every member may be called from any thread.
class Telephony {
 public:
  virtual ~Telephony();

  // The installed service: a SimulatedTelephony unless another was installed;
  // install(nullptr) restores a fresh one.
  static std::shared_ptr<Telephony> shared();
  static void install(std::shared_ptr<Telephony> service);

  virtual std::optional<std::string> currentRadioAccessTechnology() const = 0;
  virtual std::optional<CellularProvider> subscriberCellularProvider() const = 0;
};

class SimulatedTelephony final : public Telephony {
 public:
  std::optional<std::string> currentRadioAccessTechnology() const override;
  std::optional<CellularProvider> subscriberCellularProvider() const override;

  // --- for tests and the demo; none removes the value
  void setCurrentRadioAccessTechnology(std::optional<std::string> technology);
  void setSubscriberCellularProvider(std::optional<CellularProvider> provider);

 private:
  mutable std::mutex mutex_;  // guards the two fields below
  std::optional<std::string> technology_;
  std::optional<CellularProvider> provider_;
};

}  // namespace platform
