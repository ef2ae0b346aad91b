#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace app {

// `tarlin gallery OUTDIR`: draws every registered kit component and screen
// state on the 4-inch and 4.7-inch phones into OUTDIR, one PNG each and an
// index (index.html), the same bytes on every run. The process must not
// have started the application or any timer yet: the gallery installs a
// virtual clock at a pinned date, a pinned time zone and locale, and a
// throwaway home folder. `say` gets a short report, a line at a time.
// Answers the process's exit status (0 when every picture was written).
int runGallery(const std::string& folder, const std::function<void(std::string_view line)>& say);

}  // namespace app
