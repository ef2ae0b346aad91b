#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace devworld {

struct GalleryRunOptions {
  std::string folder;
  // The phones ("4in", "4.7in"); empty: every phone.
  std::vector<std::string> profiles;
  // Only these entries; empty: all.
  std::vector<std::string> only;
};

// `tarlin gallery OUTDIR`: draws the registered kit components and screen
// states into OUTDIR, one PNG each and an index (index.html) by screen and
// state, the same bytes on every run for entries that do not open on the
// development world. The process must not have started the application or any
// timer yet: the gallery installs a virtual clock at a pinned date, a pinned
// time zone and locale, and a throwaway home folder; entries that open on the
// development world get it (the demo user's synchronised week) once, after the
// others. `say` gets a short report, a line at a time. Answers the process's
// exit status (0 when every picture was written).
int runGallery(const GalleryRunOptions& options, const std::function<void(std::string_view line)>& say);

}  // namespace devworld
