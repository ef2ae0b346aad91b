#pragma once

namespace screens::devices::detail {

// Uploads the profile and band settings changed since the last upload, as
// the reminder screens do when they go; nothing waits for it, and what
// fails stays marked for the next upload. Main thread.
void uploadChangedSettings();

}  // namespace screens::devices::detail
