#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

class KVBodyfat;

// The decisions about one stable reading of a weighing, over plain values.
namespace weighing {

// How far a member's latest weighing may lie from a reading, both bounds
// included, in hundredths of a kilogram.
inline constexpr int64_t kMatchHundredths = 300;

// Kilograms in whole hundredths, the grain of the match: a reading of 69.1 kg
// arrives as the float 69.0999985, which must still meet a record 3.0 kg
// above it.
int64_t hundredthsOfKilogram(double kg);

// The members a reading may belong to: those of `memberIds` (the members
// still in the member table) whose latest weighing lies within 3 kg of
// `readingKg`. Records of deleted members and records without a member never
// attract a reading. In the order of `latestRecords`.
std::vector<std::string> candidateMemberIds(const std::vector<KVBodyfat>& latestRecords,
                                            const std::set<std::string>& memberIds, double readingKg);

// The age by the calendar-year rule: `currentYear` minus the year of a
// "yyyy-MM" birthday plus 1. None for any other text (month 01 to 12), so an
// unknown birthday raises no notice and computes no body composition.
std::optional<int64_t> calendarAgeWithBirthday(const std::string& birthday, int64_t currentYear);

// The pop-up number of the age notice: 1 (child) up to 17, 2 (elderly) above
// 60, none between.
std::optional<int64_t> agePopViewType(int64_t age);

// The calculator's impedance coefficient: the reading's impedance cut to a
// whole number; one that is not finite or lies outside 0..0xFFFFFF gives the
// invalid coefficient (the record then holds the weight alone).
int64_t impedanceCoefficientOfReading(float impedance);

// A stable reading is stored only with a weight that is finite and above 0.
bool isStorableWeight(float kg);

}  // namespace weighing
