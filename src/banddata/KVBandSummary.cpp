/*
 * Turns a day's summary into JSON text and back in two forms: a local one for the database row,
 * and a shorter one exchanged with the cloud. A writer appends straight to a string in key order,
 * and the matching setter parses a text and overwrites the summary, stage lists included. Neither
 * trip is exact: reals lose precision on reading, and the cloud form leaves out sync marks, sleep
 * sections and active stages and keeps just the hour of a step stage. asStored works out what the
 * local trip would give without making or parsing a text, so it has to follow the same rules as
 * the local reader.
 */
#include "banddata/KVBandSummary.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "banddata/KVDayGoalSource.h"
#include "banddata/detail/JsonRead.h"
#include "banddata/detail/JsonText.h"

namespace {

using banddata::detail::appendReal;
using banddata::detail::parseObject;
using banddata::detail::readBool;
using banddata::detail::readFloat;
using banddata::detail::readInt;
using banddata::detail::readObjects;
using banddata::detail::SortedObjectText;
using base::json;

// What readInt makes of a stored real: the writer prints a value that is not
// finite as null, which reads as 0.
double wholeAsStored(double value) {
  // Tested first, because neither the limits below nor the cast to an integer can deal with a NaN.
  if (!std::isfinite(value)) return 0;
  double cut = std::trunc(value);
  // Casting a double outside the int64 range is undefined, so large values are capped just short
  // of the limit of about 9.22e18. Below that the fraction is dropped towards zero: 12.9 gives 12
  // and -12.9 gives -12.
  if (cut >= 9.2e18) return static_cast<double>(INT64_MAX);
  if (cut <= -9.2e18) return static_cast<double>(INT64_MIN);
  return static_cast<double>(static_cast<int64_t>(cut));
}

// What readFloat makes of a stored real.
double singleAsStored(double value) {
  if (!std::isfinite(value)) return 0;
  // Clamped before narrowing, since a double beyond the float range has no defined conversion. The
  // trip through float then leaves the nearest single, so 0.1 comes back as about 0.100000001 and
  // no longer equals the double it started as, while 0.5 is unchanged.
  double clamped = std::clamp(value, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX));
  return static_cast<double>(static_cast<float>(clamped));
}

// Null when the key is absent. The pointer leads into `object` itself, so it is good only while
// that object lives unchanged.
const json* find(const json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

}  // namespace

// A new stage starts as not yet synced; the local reader sets hkSynced afterwards from the stored
// text.
KVSleepStage KVSleepStage::initWithStartEndIsDeep(int64_t start, int64_t end, bool isDeep) {
  return KVSleepStage{start, end, isDeep, false};
}

KVSleepSection KVSleepSection::initWithStartEndLightDeep(int64_t start, int64_t end, int64_t light, int64_t deep) {
  return KVSleepSection{start, end, light, deep};
}

// As with a sleep stage, hkSynced starts false and is filled in afterwards by the local reader.
KVStepStage KVStepStage::initWithStartEndStepsCalories(int64_t start, int64_t end, int64_t steps, int64_t calories) {
  return KVStepStage{start, end, steps, calories, false};
}

KVActiveStage KVActiveStage::initWithStartEndStepsDistanceCaloriesIsRun(int64_t start, int64_t end, int64_t steps,
                                                                        int64_t distance, int64_t calories,
                                                                        bool isRun) {
  return KVActiveStage{start, end, steps, distance, calories, isRun};
}

// Uses "stopTime" where the summary's own local stages use "endTime", and reads isDeepSleep as a
// number rather than a bool, so the two forms cannot be swapped. dictionary() writes the same
// three keys.
StageSleepItem StageSleepItem::itemWithDictionary(const base::json& dictionary) {
  return StageSleepItem{readInt(dictionary, "startTime"), readInt(dictionary, "stopTime"),
                        readInt(dictionary, "isDeepSleep")};
}

base::json StageSleepItem::dictionary() const {
  return json{{"startTime", startTime}, {"stopTime", stopTime}, {"isDeepSleep", isDeepSleep}};
}

KVBandSummary::KVBandSummary() = default;

// The starting point of both init functions: version and the sleep bounds begin at 0 instead of
// the defaults of a plain new summary. The setter called next assigns these three again from the
// text.
KVBandSummary::KVBandSummary(Zeroed) : version(0), sleepStart(0), sleepStop(0) {}

// Gives back a summary whatever the text holds; there is no error result, so a caller cannot tell
// a bad text from its answer.
KVBandSummary KVBandSummary::initWithLocalJson(const std::string& text) {
  KVBandSummary summary{Zeroed{}};
  summary.setLocalJson(text);
  return summary;
}

KVBandSummary KVBandSummary::initWithServerJson(const std::string& text) {
  KVBandSummary summary{Zeroed{}};
  summary.setServerJson(text);
  return summary;
}

// Overwrites each member that localJson writes, so an object can be reused for another text. A
// real added to the summary needs the same treatment here and in asStored, or a stored day would
// no longer compare equal to the value it was saved from.
void KVBandSummary::setLocalJson(const std::string& text) {
  json d = parseObject(text);
  version = readInt(d, "version");
  sleepStart = readInt(d, "sleepStart");
  sleepStop = readInt(d, "sleepStop");
  sleepAwakeCount = readInt(d, "sleepAwakeCount");
  sleepDeepCount = readInt(d, "sleepDeepCount");
  sleepLightCount = readInt(d, "sleepLightCount");
  sleepQualityIndex = readFloat(d, "sleepQualityIndex");
  sleepDurationScore = readFloat(d, "sleepDurationScore");
  sleepStartScore = readFloat(d, "sleepStartScore");
  deepSleepRatioScore = readFloat(d, "deepSleepRatioScore");
  awakeDurationScore = readFloat(d, "awakeDurationScore");
  awakeNumScore = readFloat(d, "awakeNumScore");
  remRatioScore = readFloat(d, "remRatioScore");
  questionaireScore = readFloat(d, "questionaireScore");
  stepTotalCount = readInt(d, "stepTotalCount");
  stepGoal = readInt(d, "stepGoal");
  stepDistance = readInt(d, "stepDistance");
  // Calories are stored as reals but read back as whole kilocalories.
  totalCalories = static_cast<double>(readInt(d, "stepCalories"));
  runCalories = static_cast<double>(readInt(d, "runCalories"));
  walkCalories = static_cast<double>(readInt(d, "walkCalories"));
  basalCalories = static_cast<double>(readInt(d, "basalCalories"));
  stepWalkTime = readInt(d, "stepWalkTime");
  stepRunTime = readInt(d, "stepRunTime");
  stepRunDistance = readInt(d, "stepRunDistance");
  caloriesGoal = readFloat(d, "caloriesGoal");

  // The lists are emptied first because the loops append; without this a second call would add the
  // new stages to the old ones.
  sleepStages.clear();
  for (const json* e : readObjects(d, "sleepStages")) {
    KVSleepStage stage = KVSleepStage::initWithStartEndIsDeep(readInt(*e, "startTime"), readInt(*e, "endTime"),
                                                              readBool(*e, "isDeepSleep"));
    // The sync mark survives in the local form alone, so a stage already passed on is still known
    // as such after a reload.
    stage.hkSynced = readBool(*e, "hkSynced");
    sleepStages.push_back(stage);
  }
  stepStages.clear();
  for (const json* e : readObjects(d, "stepStages")) {
    KVStepStage stage = KVStepStage::initWithStartEndStepsCalories(readInt(*e, "startTime"), readInt(*e, "endTime"),
                                                                   readInt(*e, "stepCount"), readInt(*e, "calories"));
    stage.hkSynced = readBool(*e, "hkSynced");
    stepStages.push_back(stage);
  }
  sleepSections.clear();
  for (const json* e : readObjects(d, "sleepSections")) {
    sleepSections.push_back(KVSleepSection::initWithStartEndLightDeep(
        readInt(*e, "startTime"), readInt(*e, "endTime"), readInt(*e, "lightSleepTime"), readInt(*e, "deepSleepTime")));
  }
  activeStages.clear();
  for (const json* e : readObjects(d, "activeStages")) {
    activeStages.push_back(KVActiveStage::initWithStartEndStepsDistanceCaloriesIsRun(
        readInt(*e, "startTime"), readInt(*e, "endTime"), readInt(*e, "stepCount"), readInt(*e, "stepDistance"),
        readInt(*e, "stepCalories"), readBool(*e, "isRun")));
  }
}

std::string KVBandSummary::localJson() const {
  // Every day row is saved with this text: written in one pass, members in
  // key order.
  std::string out;
  // An estimate to avoid regrowing the string: 10 sleep stages, 3 sections, 20 step stages and 2
  // active stages reserve 800 + 64 * 13 + 90 * 22 = 3612 bytes. A longer text still fits, at the
  // cost of another allocation.
  out.reserve(800 + 64 * (sleepStages.size() + sleepSections.size()) + 90 * (stepStages.size() + activeStages.size()));
  {
    // The calls below must stay in alphabetical order of their keys, with a new member put in at
    // its place. Stored rows are compared with this text as a whole, so the same values must give
    // the same bytes. No call closes the object; that is left to the end of this block, before
    // `out` is returned.
    SortedObjectText o(out);
    o.addObjects("activeStages", activeStages,
                 [](SortedObjectText& e, const KVActiveStage& s) {
                   e.addInt("endTime", s.endTime)
                       .addBool("isRun", s.isRun)
                       .addInt("startTime", s.startTime)
                       .addInt("stepCalories", s.stepCalories)
                       .addInt("stepCount", s.stepCount)
                       .addInt("stepDistance", s.stepDistance);
                 })
        .addReal("awakeDurationScore", awakeDurationScore)
        .addReal("awakeNumScore", awakeNumScore)
        .addReal("basalCalories", basalCalories)
        .addReal("caloriesGoal", caloriesGoal)
        .addReal("deepSleepRatioScore", deepSleepRatioScore)
        .addReal("questionaireScore", questionaireScore)
        .addReal("remRatioScore", remRatioScore)
        .addReal("runCalories", runCalories)
        .addInt("sleepAwakeCount", sleepAwakeCount)
        .addInt("sleepDeepCount", sleepDeepCount)
        .addReal("sleepDurationScore", sleepDurationScore)
        .addInt("sleepLightCount", sleepLightCount)
        .addReal("sleepQualityIndex", sleepQualityIndex)
        .addObjects("sleepSections", sleepSections,
                    [](SortedObjectText& e, const KVSleepSection& s) {
                      e.addInt("deepSleepTime", s.deepSleepTime)
                          .addInt("endTime", s.endTime)
                          .addInt("lightSleepTime", s.lightSleepTime)
                          .addInt("startTime", s.startTime);
                    })
        .addObjects("sleepStages", sleepStages,
                    [](SortedObjectText& e, const KVSleepStage& s) {
                      e.addInt("endTime", s.endTime)
                          .addBool("hkSynced", s.hkSynced)
                          .addBool("isDeepSleep", s.isDeepSleep)
                          .addInt("startTime", s.startTime);
                    })
        .addInt("sleepStart", sleepStart)
        .addReal("sleepStartScore", sleepStartScore)
        .addInt("sleepStop", sleepStop)
        .addReal("stepCalories", totalCalories)
        .addInt("stepDistance", stepDistance)
        .addInt("stepGoal", stepGoal)
        .addInt("stepRunDistance", stepRunDistance)
        .addInt("stepRunTime", stepRunTime)
        .addObjects("stepStages", stepStages,
                    [](SortedObjectText& e, const KVStepStage& s) {
                      e.addInt("calories", s.calories)
                          .addInt("endTime", s.endTime)
                          .addBool("hkSynced", s.hkSynced)
                          .addInt("startTime", s.startTime)
                          .addInt("stepCount", s.stepCount);
                    })
        .addInt("stepTotalCount", stepTotalCount)
        .addInt("stepWalkTime", stepWalkTime)
        .addInt("version", version)
        .addReal("walkCalories", walkCalories);
  }
  return out;
}

// Callers compare a summary with this copy to learn whether saving would change it; if it would,
// equal texts do not mean equal values. For example totalCalories 1234.7 is written in full but
// read back as 1234. Integers, marks and stage lists come back as they were, so just the reals are
// adjusted.
KVBandSummary KVBandSummary::asStored() const {
  KVBandSummary stored = *this;
  // The members that setLocalJson reads with readFloat.
  for (double* score : {&stored.sleepQualityIndex, &stored.sleepDurationScore, &stored.sleepStartScore,
                        &stored.deepSleepRatioScore, &stored.awakeDurationScore, &stored.awakeNumScore,
                        &stored.remRatioScore, &stored.questionaireScore, &stored.caloriesGoal}) {
    *score = singleAsStored(*score);
  }
  // The members that setLocalJson reads as whole numbers.
  for (double* calories : {&stored.totalCalories, &stored.runCalories, &stored.walkCalories, &stored.basalCalories}) {
    *calories = wholeAsStored(*calories);
  }
  return stored;
}

std::string KVBandSummary::serverJsonWithDate(base::Date date) const {
  // Written in one pass, members in key order: a year of these goes out
  // (and into the log) with each upload.
  std::shared_ptr<KVDayGoalSource> goals = KVDayGoalSource::current();
  // The goals sent are those the goal source gives for `date`, not this summary's stepGoal and
  // caloriesGoal, which may differ. setServerJson does put the received goals into those members.
  const int64_t stepGoalOfDay = goals->stepGoalOnDate(date);
  const auto calorieGoalOfDay = static_cast<double>(goals->consumptionGoalOnDate(date));
  // Hours without steps are not sent. The pointers lead into stepStages, which stays untouched
  // until the text is finished.
  std::vector<const KVStepStage*> walked;
  walked.reserve(stepStages.size());
  for (const KVStepStage& s : stepStages) {
    if (s.stepCount > 0) walked.push_back(&s);
  }
  std::string out;
  out.reserve(512 + 40 * sleepStages.size() + 40 * walked.size());
  // The outer object is put together by hand, so its keys too must be kept in order: calGoal,
  // goal, slp, stp, v.
  out += "{\"calGoal\":";
  appendReal(out, calorieGoalOfDay);
  out += ",\"goal\":";
  out += std::to_string(stepGoalOfDay);
  out += ",\"slp\":";
  {
    // The block closes the night's object before the next key is appended to the same string.
    SortedObjectText night(out);
    night.addReal("ads", awakeDurationScore)
        .addReal("ans", awakeNumScore)
        .addInt("dp", sleepDeepCount)
        .addReal("dsrs", deepSleepRatioScore)
        .addInt("ed", sleepStop)
        .addInt("lt", sleepLightCount)
        .addReal("qs", questionaireScore)
        .addReal("rrs", remRatioScore)
        .addReal("sds", sleepDurationScore)
        .addReal("sqi", sleepQualityIndex)
        .addReal("sss", sleepStartScore)
        .addInt("st", sleepStart)
        .addObjects("stage", sleepStages,
                    [](SortedObjectText& e, const KVSleepStage& s) {
                      // Deep sleep goes out as mode 5 and other sleep as 4; the reader takes 5 as
                      // deep and any other mode as not deep.
                      e.addInt("mode", s.isDeepSleep ? 5 : 4).addInt("start", s.startTime).addInt("stop", s.endTime);
                    })
        .addInt("wk", sleepAwakeCount);
  }
  out += ",\"stp\":";
  {
    SortedObjectText day(out);
    day.addReal("bcal", basalCalories)
        .addReal("cal", totalCalories)
        .addInt("dis", stepDistance)
        .addReal("rcal", runCalories)
        .addInt("rn", stepRunTime)
        .addInt("runDist", stepRunDistance)
        .addObjects("stage", walked,
                    [](SortedObjectText& e, const KVStepStage* s) {
                      // Start times are minutes of the day and the cloud gets the hour: a stage
                      // starting at minute 545 is sent as 9 and read back as 540 to 599.
                      e.addInt("cal", s->calories).addInt("step", s->stepCount).addInt("time", s->startTime / 60);
                    })
        .addInt("ttl", stepTotalCount)
        .addReal("wcal", walkCalories)
        .addInt("wk", stepWalkTime);
  }
  out += ",\"v\":";
  out += std::to_string(version);
  out += '}';
  return out;
}

void KVBandSummary::setServerJson(const std::string& text) {
  json d = parseObject(text);
  static const json kEmpty = json::object();
  const json* slp = find(d, "slp");
  const json* stp = find(d, "stp");
  // A part that is missing or is not an object is replaced by an empty one, so the reads below
  // need no checks of their own. Both references may lead into `d`, which must outlive them.
  const json& night = slp != nullptr && slp->is_object() ? *slp : kEmpty;
  const json& day = stp != nullptr && stp->is_object() ? *stp : kEmpty;

  version = readInt(d, "v");
  sleepStart = readInt(night, "st");
  sleepStop = readInt(night, "ed");
  // The key "wk" has two meanings: awake count in the night's object, walking time in the day's.
  sleepAwakeCount = readInt(night, "wk");
  sleepDeepCount = readInt(night, "dp");
  sleepLightCount = readInt(night, "lt");
  sleepQualityIndex = readFloat(night, "sqi");
  sleepDurationScore = readFloat(night, "sds");
  sleepStartScore = readFloat(night, "sss");
  deepSleepRatioScore = readFloat(night, "dsrs");
  awakeDurationScore = readFloat(night, "ads");
  awakeNumScore = readFloat(night, "ans");
  remRatioScore = readFloat(night, "rrs");
  questionaireScore = readFloat(night, "qs");
  // The cloud sends a night without sleep as zeros (or not at all).
  if (sleepStart == 0 && sleepStop == 0) {
    // Both must be 0 for this: a night from minute 0 to 420 keeps its times.
    sleepStart = kNoSleep;
    sleepStop = kNoSleep;
  }

  sleepStages.clear();
  for (const json* e : readObjects(night, "stage")) {
    sleepStages.push_back(
        KVSleepStage::initWithStartEndIsDeep(readInt(*e, "start"), readInt(*e, "stop"), readInt(*e, "mode") == 5));
  }
  // Puts the stages in order of time whatever order they arrived in; those with equal starts keep
  // their received order.
  std::stable_sort(sleepStages.begin(), sleepStages.end(),
                   [](const KVSleepStage& a, const KVSleepStage& b) { return a.startTime < b.startTime; });

  stepTotalCount = readInt(day, "ttl");
  stepDistance = readInt(day, "dis");
  totalCalories = static_cast<double>(readInt(day, "cal"));
  runCalories = static_cast<double>(readInt(day, "rcal"));
  walkCalories = static_cast<double>(readInt(day, "wcal"));
  basalCalories = static_cast<double>(readInt(day, "bcal"));
  stepWalkTime = readInt(day, "wk");
  stepRunTime = readInt(day, "rn");
  stepRunDistance = readInt(day, "runDist");
  // The goals sit in the outer object, beside the night and the day rather than inside them.
  stepGoal = readInt(d, "goal");
  caloriesGoal = readFloat(d, "calGoal");

  stepStages.clear();
  for (const json* e : readObjects(day, "stage")) {
    int64_t hour = readInt(*e, "time");
    // An hour outside the day names no stage of it.
    if (hour < 0 || hour > 23) continue;
    // The hour becomes its first and last minute, so 23 gives 1380 to 1439. Two entries for one
    // hour stay two stages.
    stepStages.push_back(
        KVStepStage::initWithStartEndStepsCalories(hour * 60, hour * 60 + 59, readInt(*e, "step"), readInt(*e, "cal")));
  }
  std::stable_sort(stepStages.begin(), stepStages.end(),
                   [](const KVStepStage& a, const KVStepStage& b) { return a.startTime < b.startTime; });

  // The cloud form carries neither list, so both are emptied rather than left holding what the
  // object had before.
  activeStages.clear();
  sleepSections.clear();
}
