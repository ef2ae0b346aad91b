#pragma once

#include "base/Result.h"

namespace ui {
class Gallery;
}

// The weight area: the weight screen with its weighing pop-ups and notices,
// the member picker, the family list, the member card (pager layout, page
// cell, card table and its cell), the weighing dial, the body-index history
// curves and the weight history screen.
namespace screens::weight {

// Registers the area's interface files and the classes
// "KVWeightViewController", "KVFamilyViewController" and
// "KVWeightHistoryViewController". Main thread; refused (the first error)
// when something is registered already.
[[nodiscard]] base::Status registerWeightScreens();

// Over seeded members of the data world: the card with a full record,
// weight-only, a single record and in pounds; the dial at its start, middle
// and rest; the body-index pop-up for BMI (green and orange) and bone mass in
// jin; the history at its right end, scrolled by three weighings and empty;
// the history title in Chinese and English. And the weighing: the measuring
// pop-up in pounds, above 200 kg and beyond 300 kg, the unstable and
// weight-only notices, the member picker with no members and with four, the
// child and elderly notices, the family list empty and full, the weight
// screen with three members and with six (bar scrolled).
[[nodiscard]] base::Status addWeightGalleryEntries(ui::Gallery& gallery);

}  // namespace screens::weight
