/*
 * Pure functions that match a weighing to members and vet its values. Weights are compared as
 * whole hundredths, and unusable input yields an empty result, a refusal or the invalid
 * coefficient instead of an error.
 */
#include "scalecontrol/WeighingRules.h"

#include <cctype>
#include <cmath>

#include "scale/HTBodyfat.h"
#include "scalecontrol/KVBodyfat.h"

namespace weighing {

// Callers check for a finite value first, as llround has no defined result for others.
int64_t hundredthsOfKilogram(double kg) { return std::llround(kg * 100); }

std::vector<std::string> candidateMemberIds(const std::vector<KVBodyfat>& latestRecords,
                                            const std::set<std::string>& memberIds, double readingKg) {
  std::vector<std::string> out;
  if (!std::isfinite(readingKg)) return out;
  const int64_t reading = hundredthsOfKilogram(readingKg);
  for (const KVBodyfat& record : latestRecords) {
    const std::string id = record.memberid();
    if (id.empty() || memberIds.count(id) == 0 || !std::isfinite(record.weight())) continue;
    // For a reading of 69.1 kg, a record of 72.1 gives 7210 - 6910 = 300 and matches; 72.11 gives
    // 301 and does not.
    const int64_t difference = hundredthsOfKilogram(record.weight()) - reading;
    if (difference >= -kMatchHundredths && difference <= kMatchHundredths) out.push_back(id);
  }
  return out;
}

std::optional<int64_t> calendarAgeWithBirthday(const std::string& birthday, int64_t currentYear) {
  if (birthday.size() != 7 || birthday[4] != '-') return std::nullopt;
  for (size_t i : {0, 1, 2, 3, 5, 6}) {
    if (!std::isdigit(static_cast<unsigned char>(birthday[i]))) return std::nullopt;
  }
  const int64_t month = std::stoll(birthday.substr(5, 2));
  if (month < 1 || month > 12) return std::nullopt;
  // "1990-05" in 2024 gives 35, whatever the month. A birth year after the current one gives 0 or
  // less, which agePopViewType counts as a child.
  return currentYear - std::stoll(birthday.substr(0, 4)) + 1;
}

std::optional<int64_t> agePopViewType(int64_t age) {
  if (age <= 17) return 1;
  if (age > 60) return 2;
  return std::nullopt;
}

int64_t impedanceCoefficientOfReading(float impedance) {
  if (!std::isfinite(impedance) || impedance < 0 || impedance > HTBodyfat::kInvalidImpedanceCoefficient) {
    return HTBodyfat::kInvalidImpedanceCoefficient;
  }
  // The fraction is dropped, not rounded: 523.9 gives 523.
  return static_cast<int64_t>(impedance);
}

bool isStorableWeight(float kg) { return std::isfinite(kg) && kg > 0; }

}  // namespace weighing
