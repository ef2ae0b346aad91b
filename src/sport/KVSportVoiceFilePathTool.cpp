/*
 * Maps numbers and prompt names to clip names, then to file paths. A distance or a part of a
 * duration first looks for a single recorded clip; when that fails, clipNamesForNumber composes
 * the number from place clips through appendSplit, which calls back into it for the count of
 * thousands. The names then go through filePathWithName, which picks the extension under the
 * bundle folder cached by relativeFilePath. Number composition is static and touches no files, so
 * it can be used without a bundle.
 */
#include "sport/KVSportVoiceFilePathTool.h"

#include <filesystem>

#include "base/Format.h"
#include "platform/Console.h"
#include "platform/Files.h"

namespace {

// The places of a number below 10000: thousands, hundreds, tens, units.
struct Places {
  // thousands is a bare count, while the other three keep their weight because clips are named by
  // value: 2345 gives 2, 300, 40 and 5.
  int64_t thousands, hundreds, tens, units;
};

Places placesOf(int64_t n) { return {n / 1000, n % 1000 / 100 * 100, n % 100 / 10 * 10, n % 10}; }

std::string clip(int64_t n) { return std::to_string(n); }

// The clip of a place, or "0" for an empty one.
std::string placeOrZero(int64_t place) { return clip(place); }

// Appends the place clips of n without a unit. A negative number or 0 appends nothing, so the
// caller's suffix then stands alone.
void appendSplit(std::vector<std::string>& out, int64_t n) {
  if (n < 0) return;
  const Places p = placesOf(n);
  if (n < 100) {
    if (p.tens >= 10) out.push_back(clip(p.tens));
    if (p.units >= 1) out.push_back(clip(p.units));
  } else if (n < 1000) {
    out.push_back(clip(p.hundreds));
    // A units digit forces the tens clip even when it is zero: 205 gives "200", "0", "5", while
    // 250 gives "200", "50" and 200 just "200".
    if (p.units >= 1) {
      out.push_back(placeOrZero(p.tens));
      out.push_back(clip(p.units));
    } else if (p.tens >= 10) {
      out.push_back(clip(p.tens));
    }
  } else {
    // There is one thousands clip, "1000"; from 2000 on the count of
    // thousands is read first ("2", "1000"), as it is spoken.
    if (p.thousands >= 2) {
      // The count goes through the full composition, so it may itself be split: 21000 gives "20",
      // "1", "1000". The recursion ends because each level divides by 1000.
      const std::vector<std::string> count = KVSportVoiceFilePathTool::clipNamesForNumber(p.thousands, std::nullopt);
      out.insert(out.end(), count.begin(), count.end());
    }
    out.push_back("1000");
    // The branches exclude one another and differ in where zeros are spoken. 1305 gives "1000",
    // "300", "0", "5", and 1050 gives "1000", "0", "50". 1005 takes the third branch and gives one
    // "0" for both empty places: "1000", "0", "5". An exact thousand matches none and ends at
    // "1000".
    if (p.units >= 1 && (p.hundreds != 0 || p.tens != 0)) {
      out.push_back(placeOrZero(p.hundreds));
      out.push_back(placeOrZero(p.tens));
      out.push_back(clip(p.units));
    } else if (p.units == 0 && p.tens >= 10) {
      out.push_back(placeOrZero(p.hundreds));
      out.push_back(clip(p.tens));
    } else if (p.hundreds == 0 && p.tens == 0 && p.units >= 1) {
      out.push_back("0");
      out.push_back(clip(p.units));
    } else if (p.units == 0 && p.tens == 0 && p.hundreds >= 100) {
      out.push_back(clip(p.hundreds));
    }
  }
}

}  // namespace

KVSportVoiceFilePathTool::KVSportVoiceFilePathTool(std::optional<std::string> bundleName,
                                                   std::optional<std::string> resourcePath)
    : bundleName_(bundleName ? std::move(*bundleName) : kDefaultBundleName),
      resourcePath_(resourcePath ? std::move(*resourcePath) : platform::Files::bundleResourceDirectory()) {}

const std::string& KVSportVoiceFilePathTool::relativeFilePath() {
  if (!relativeFilePath_) relativeFilePath_ = resourcePath_ + "/" + bundleName_ + ".bundle";
  return *relativeFilePath_;
}

std::string KVSportVoiceFilePathTool::filePathWithName(const std::string& name) {
  const std::string base = relativeFilePath() + "/" + name;
  std::error_code ignored;
  // The error_code overload keeps a file system failure from throwing; a failed check counts as no
  // mp3 and falls through to the wav path.
  if (std::filesystem::exists(base + ".mp3", ignored)) return base + ".mp3";
  return base + ".wav";
}

std::vector<std::string> KVSportVoiceFilePathTool::paths(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  out.reserve(names.size());
  for (const std::string& name : names) out.push_back(filePathWithName(name));
  return out;
}

std::vector<std::string> KVSportVoiceFilePathTool::startAudioPaths() { return paths({"run_start"}); }
std::vector<std::string> KVSportVoiceFilePathTool::pauseAudioPaths() { return paths({"run_pause"}); }
std::vector<std::string> KVSportVoiceFilePathTool::resumeAudioPaths() { return paths({"run_resume"}); }
std::vector<std::string> KVSportVoiceFilePathTool::stopAudioPaths() {
  return paths({"run_stop", "remember_stretch_to_relax_muscles"});
}
std::string KVSportVoiceFilePathTool::youHaveCompletedAudioPath() { return filePathWithName("you_have_completed"); }
std::string KVSportVoiceFilePathTool::timeSpentAudioPath() { return filePathWithName("time_spent"); }
std::string KVSportVoiceFilePathTool::lastKilometerSpentAudioPath() { return filePathWithName("last_km_spent"); }
std::string KVSportVoiceFilePathTool::greatAudioPath() { return filePathWithName("great"); }

std::vector<std::string> KVSportVoiceFilePathTool::distanceAudioFilePathsBySplitDistanceNumber(int64_t kilometres) {
  return audioFilePathsBySplitIntegerNumberSuffix(kilometres, std::string(kKilometre));
}

std::vector<std::string> KVSportVoiceFilePathTool::timeAudioFilePathsBySplitTimeNumber(int64_t seconds) {
  std::vector<std::string> out;
  auto append = [&out](const std::vector<std::string>& part) { out.insert(out.end(), part.begin(), part.end()); };
  // Each part is composed separately with its own unit: 3725 gives "1", "hour", "2", "minute",
  // "5", "second". Zero seconds give an empty list.
  if (seconds >= 3600) append(audioFilePathsBySplitIntegerNumberSuffix(seconds / 3600, std::string("hour")));
  const int64_t rest = seconds % 3600;
  if (rest >= 60) append(audioFilePathsBySplitIntegerNumberSuffix(rest / 60, std::string("minute")));
  if (rest % 60 > 0) append(audioFilePathsBySplitIntegerNumberSuffix(rest % 60, std::string("second")));
  return out;
}

// Tries the single clip first and composes only when there is none. The kilometre clips from 1 to
// 10 already contain the unit, so that path is returned alone, whereas a plain number clip still
// needs its suffix clip after it. A missing suffix compares unequal to "km" and takes the plain
// branch.
std::vector<std::string> KVSportVoiceFilePathTool::audioFilePathsBySplitIntegerNumberSuffix(
    int64_t number, const std::optional<std::string>& suffix) {
  if (suffix == kKilometre) {
    if (std::optional<std::string> path = audioFilePathWithBaseKilometerNumber(number)) return {*path};
  } else if (std::optional<std::string> path = audioFilePathWithBaseIntegerNumber(number)) {
    std::vector<std::string> out{*path};
    if (suffix) out.push_back(filePathWithName(*suffix));
    return out;
  }
  return paths(clipNamesForNumber(number, suffix));
}

std::optional<std::string> KVSportVoiceFilePathTool::audioFilePathWithBaseKilometerNumber(int64_t number) {
  if (number >= 1 && number <= 10) return filePathWithName(std::to_string(number) + "_km");
  platform::Console::write(base::stringWithFormat(
      "not found base kilometer audio file name :%ld , you should joint by yourself", static_cast<long>(number)));
  return std::nullopt;
}

std::optional<std::string> KVSportVoiceFilePathTool::audioFilePathWithBaseIntegerNumber(int64_t number) {
  if (hasNumberClip(number)) return filePathWithName(std::to_string(number));
  platform::Console::write(base::stringWithFormat("not found base audio file name :%ld , you should joint by yourself",
                                                  static_cast<long>(number)));
  return std::nullopt;
}

// The set of recorded number clips: 0 to 20, the tens up to 100 and the hundreds up to 1000.
// Adding to it also requires the matching clip files in the bundle, since a wav path is returned
// without checking that it exists.
bool KVSportVoiceFilePathTool::hasNumberClip(int64_t n) {
  return (n >= 0 && n <= 20) || (n >= 30 && n <= 100 && n % 10 == 0) || (n >= 200 && n <= 1000 && n % 100 == 0);
}

std::vector<std::string> KVSportVoiceFilePathTool::clipNamesForNumber(int64_t number,
                                                                      const std::optional<std::string>& suffix) {
  if (suffix == kKilometre && number >= 1 && number <= 10) return {std::to_string(number) + "_km"};
  std::vector<std::string> out;
  // Kilometres above 10 skip the whole-number clips and are always split: 15 with "km" gives "10",
  // "5", "km", but with "minute" it gives "15", "minute".
  if (suffix != kKilometre && hasNumberClip(number)) {
    out.push_back(std::to_string(number));
  } else {
    appendSplit(out, number);
  }
  if (suffix) out.push_back(*suffix);
  return out;
}
