#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "base/Signal.h"
#include "base/Subject.h"
#include "base/Subscription.h"

// The home screen's synchronisation road: the band controller's states and
// percentage and the phone step counter's states in; what the sync ring
// shows and one "day changed" out, after which the screen reloads the day.
// Band states count only while the controller's operation is a
// synchronisation (others are logged and dropped); a band synchronisation
// changes the day for a signed-in user, the phone's steps always, after the
// goal-reached rows of the timeline were brought up to date.
//
// Threads: it handles each value on the thread that sent it and publishes
// from there, synchronously (the band controller and the step counter send
// on the main thread).
class HomeSyncModel : public std::enable_shared_from_this<HomeSyncModel> {
 public:
  // What the sync ring goes through.
  enum class Ring {
    connecting,      // the band connects: the ring appears and spins
    connectFailed,   // the ring closes failed
    connected,       // the band is there: its battery is read
    syncStarted,     // the band sends its data: the ring spins
    syncFailed,      // the ring closes failed
    syncSucceeded,   // the ring closes succeeded
    progress,        // the band's percentage, in `percent`
    phoneStarted,    // the phone counts: the ring spins
    phoneSucceeded,  // the ring closes succeeded
    phoneFailed,     // the ring closes with the step counter's text
  };
  struct RingState {
    Ring ring = Ring::connecting;
    double percent = 0;
  };
  // Who changed the day.
  enum class DayChange { band, phone };

  // Where the values come from; the defaults are the band controller and the
  // phone step counter.
  struct Sources {
    base::Signal<int64_t> bandStates;
    base::Signal<double> bandProgress;
    base::Signal<int64_t> phoneStates;
    std::function<int64_t()> bandOperation;
    std::function<bool()> signedIn;
    // Brings the timeline's goal-reached rows up to date.
    std::function<void()> updateReachedGoals;
  };
  static Sources deviceSources();

  explicit HomeSyncModel(Sources sources) : sources_(std::move(sources)) {}
  ~HomeSyncModel();

  // Listens to the sources until stop().
  void start();
  void stop();

  const base::Subject<RingState>& ring() const { return ring_; }
  const base::Subject<DayChange>& dayChanged() const { return dayChanged_; }

  // One value of each source.
  void bandState(int64_t state);
  void bandProgress(double percent);
  void phoneState(int64_t state);

 private:
  void show(Ring ring, double percent = 0) const { ring_.sendNext({ring, percent}); }

  Sources sources_;
  base::Subject<RingState> ring_;
  base::Subject<DayChange> dayChanged_;
  base::Subscription bandStates_, bandProgress_, phoneStates_;
};
