#pragma once

#include "base/Result.h"

namespace ui {
class Gallery;
}

// The run screens: the run home with its circle transition, the running
// screen with its info panel, pause rings and countdown, the map track
// drawing and the track pictures.
namespace screens::run {

// The classes "KVRunHomeViewController", "KVRunningViewController",
// "KVRunSettingsViewController", "KVRunHistoryViewController",
// "KVRunDetailBasicViewController", "KVRunCameraViewController",
// "KVMakeWatermarkViewController" and "KVWatermarkShareViewController" with
// their interface files, and the interface files of their parts (info panel,
// help head, history rows and header, splits screen, row and header, the
// watermark strip's cell). Main thread; refused (the first error) when
// something is registered already.
[[nodiscard]] base::Status registerRunScreens();

// On the development world's recorded run: the route drawn live on a map
// (mid-run and finished), its white and black track pictures, a still from
// each camera and the first frame of the bundle's demonstration movie; the
// run home's looks and transition, the pause ring, the countdown, the
// running screen, the history and its notices, the run detail, the splits
// (on screen and shared), the settings, the sport help, and the run photo's
// watermark styles, editor, camera and share screen.
[[nodiscard]] base::Status addRunGalleryEntries(ui::Gallery& gallery);

}  // namespace screens::run
