#pragma once

#include "base/Result.h"

namespace ui {
class Gallery;
}

// The weight area: the member card (pager layout, page cell, card table and
// its cell), the weighing dial, the body-index history curves and the weight
// history screen.
namespace screens::weight {

// Registers the interface files of the card, the page and the history cell
// and screen, and the class "KVWeightHistoryViewController". Main thread;
// refused (the first error) when something is registered already.
[[nodiscard]] base::Status registerWeightScreens();

// Over seeded members of the data world: the card with a full record,
// weight-only, a single record and in pounds; the dial at its start, middle
// and rest; the body-index pop-up for BMI (green and orange) and bone mass in
// jin; the history at its right end, scrolled by three weighings and empty;
// the history title in Chinese and English.
[[nodiscard]] base::Status addWeightGalleryEntries(ui::Gallery& gallery);

}  // namespace screens::weight
