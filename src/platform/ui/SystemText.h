#pragma once

#include <string>
#include <string_view>

namespace platform::ui {

// A word the system draws on its own controls (the swipe's delete button,
// sheet and keyboard keys, the back button), in the interface's language as
// a phone shows it: the English word, or its Chinese form when the interface
// speaks Chinese. A word the table does not know comes back as given.
std::string systemText(std::string_view english);

}  // namespace platform::ui
