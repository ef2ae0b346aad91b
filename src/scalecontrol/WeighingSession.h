#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/Signal.h"
#include "base/Subject.h"
#include "base/Subscription.h"
#include "scale/HTBodyfat.h"
#include "scale/ScaleDataModel.h"

// One person's weighing on the bound scale while the weight screen is open:
// takes the live readings, keeps the stable one, matches it to the one member
// whose latest weighing lies within 3 kg (else asks for a member), computes
// the body composition by the member's age, stores the record for that member
// and uploads it alone in the background (marked uploaded only when the
// cloud took it). A kept reading is stored once: a member added while it
// waits takes it, none after. It publishes what the screen shows and decides
// nothing about how.
//
// Threads: main thread. Readings that arrive elsewhere are moved to the main
// queue; what it publishes is sent on the main thread, synchronously from
// the call that caused it.
class WeighingSession : public HTBodyfatDelegate, public std::enable_shared_from_this<WeighingSession> {
 public:
  // One thing the screen shows.
  struct Shown {
    enum class Kind {
      following,        // a live reading still moving: `reading`
      overRange,        // beyond the scale's range: `reading`
      steppedOffEarly,  // stepped off before the weight settled
      steppedOff,       // stepped off after it
      askForMember,     // no single member matches the kept `reading`
      stored,           // the kept reading went to `memberId`
    };
    // Why the kept reading went to its member.
    enum class Cause { matched, picked, memberAdded };

    Kind kind = Kind::following;
    ScaleDataModel reading;
    std::string memberId;
    Cause cause = Cause::matched;
    // Whether the record table took it (a record of that second may exist).
    bool inserted = false;
  };

  // Over the bound scale's live readings as the application republishes them
  // (the facade of the moment start() is called).
  static std::shared_ptr<WeighingSession> make();
  // Over `readings`, for a caller that feeds its own.
  static std::shared_ptr<WeighingSession> makeWithReadings(base::Signal<ScaleDataModel> readings);
  ~WeighingSession() override;

  // Starts listening to the readings; a stopped session stays stopped.
  void start();
  // Stops listening for good: a reading that was on its way is dropped.
  void stop();
  bool stopped() const { return stopped_; }

  const base::Subject<Shown>& shown() const { return shown_; }

  // One live reading, as the readings deliver it.
  void take(const ScaleDataModel& reading);
  // Matches `reading` to a member and stores the kept reading for it, or asks.
  void match(const ScaleDataModel& reading);
  // Stores the kept reading for `memberId`; nothing without one.
  void storeFor(const std::string& memberId, Shown::Cause cause);
  // A member added elsewhere: takes the kept reading if it still waits and
  // the member is in the member table.
  void memberAdded(const std::string& memberId);

  // The stable reading kept last.
  const std::optional<ScaleDataModel>& keptReading() const { return kept_; }
  // Whether the kept reading is stored already.
  bool keptReadingStored() const;

  // The age notice's pop-up type for a member by the calendar-year rule:
  // none for an unknown member or birthday, or an age between the notices.
  static std::optional<int64_t> ageNoticeOf(const std::string& memberId);

 private:
  explicit WeighingSession(std::optional<base::Signal<ScaleDataModel>> readings) : readings_(std::move(readings)) {}
  void publish(Shown shown) const;
  static void upload(const std::string& memberId, int64_t timestamp);

  std::optional<base::Signal<ScaleDataModel>> readings_;
  base::Subject<Shown> shown_;
  base::Subscription subscription_;
  std::optional<ScaleDataModel> kept_;
  // The whole second of the reading stored last.
  std::optional<int64_t> storedTimestamp_;
  bool stopped_ = false;
};
