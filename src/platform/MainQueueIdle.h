#pragma once

namespace platform {

// What runUntilIdle waits for, asked without waiting: the main queue has no
// work runnable now (timers due later do not count), no other participant of
// the clock's world is running and no ExternalWork is in flight. Main thread
// only (a closure the main loop runs may ask). A display that shows the
// application answers "settled" with it.
bool mainQueueIsIdle();

}  // namespace platform
