#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "activity/ActivityTimelineItems.h"
#include "base/Json.h"

// What the timeline builder hands the home screen. Every operation is
// optional: the defaults do nothing.
class ActivitiyLogicDelegate {
 public:
  virtual ~ActivitiyLogicDelegate() = default;
  // The builder's own list, valid until the next rebuild.
  virtual void reloadTimeLineData(const std::vector<ActivityTimelineItem>& /*items*/) {}
  // Last night's sleep (minutes), today's distance (metres) and calories (kcal).
  virtual void reloadTodaySleepStepDistanceCal(int64_t /*sleep*/, int64_t /*distance*/, int64_t /*calories*/) {}
  virtual void reloadStepsTargetSteps(int64_t /*steps*/, int64_t /*targetSteps*/) {}
  virtual void reloadCalorieTargetcalorie(int64_t /*calories*/, int64_t /*targetCalorie*/) {}
};

// Builds today's home timeline and hands the home screen today's totals
// against the goals. A rebuild (signed in only) reads today's timeline from
// the band data synchronously and walks it from the latest entry back, adds
// the phone's runs of today (simplified Chinese only), the goal-reached items
// (steps, then calories) and, with energy on, today's finished missions;
// orders them (sortOutModelArray); then appends the greeting and, on the
// account's first day, the prompts. It records the energy mission "1000003"
// for a night of more than 420 minutes. Texts: table "Localizable".
//
// Main thread: the day query and the run store are read synchronously.
class ActivityLogic {
 public:
  static constexpr const char* kLongSleepMission = "1000003";
  static constexpr const char* kRunMission = "1000002";
  static constexpr int64_t kLongSleepMinutes = 420;
  static constexpr int64_t kRunMissionMetres = 1000;
  static constexpr const char* kShopListKey = "tlDiscoveryShopItem";
  static constexpr const char* kBindGuideURL = "bind://";

  // Whether a user is signed in; the composition root installs the login
  // manager's answer. Without one nobody counts as signed in. Forgotten
  // between tests.
  static void setLoginReader(std::function<bool()> isLogin);

  // Keeps the delegate weakly; the list starts empty.
  explicit ActivityLogic(std::weak_ptr<ActivitiyLogicDelegate> delegate);

  // The timeline, then the totals, then the goal circle's figures.
  void reloadActivityData();
  // Rebuilds the list and hands it over; nothing at all while signed out.
  void reloadTimeLineActivityData();
  void reloadTodayTotalActivity();
  void reloadBigCircleActivity();

  const std::vector<ActivityTimelineItem>& timeLineArr() const { return timeLineArr_; }

  // The metres of today's phone runs (local midnight to now, both ends
  // included), summed in 64 bits; records "1000002" from 1001 m on. The
  // energy feature asks for it; English hides the runs but still counts them.
  static int64_t rundistenceToday();

  // --- the pure steps of a rebuild
  // The items of a day's activity list, walked from its last entry to its
  // first: sleep entries, walks and band runs; other types are skipped and
  // missing or non-numeric values read 0.
  static std::vector<ActivityTimelineItem> itemsOfTimeline(const base::json& list);
  // Latest start first, equal starts in arrival order; then the sleep item
  // (the last one met) first, or, without one and with a bound band, a new
  // empty sleep item.
  static std::vector<ActivityTimelineItem> sortOutModelArray(const std::vector<ActivityTimelineItem>& items,
                                                             bool hasBindedBand);

  // Seconds since 1970 to the minute of the local day (hour × 60 + minute).
  static int64_t getHourTimeWithTime(double seconds);
  static std::shared_ptr<ActivitySingleWord> createSingleWord(const std::string& word);
  // The account was created on today's local date.
  static bool isUseAppFirstTime();

 private:
  void appendPhoneRuns();
  void appendMissions();
  void fillWelcomeInfo();

  std::weak_ptr<ActivitiyLogicDelegate> delegate_;
  std::vector<ActivityTimelineItem> timeLineArr_;
};
