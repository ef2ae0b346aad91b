#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Turns prompts, distances, durations and whole numbers into the ordered list
// of clip files that say them. Clips are files named after the clip, with the
// extension "mp3" or "wav", in the bundle folder <resources>/<bundleName>.bundle.
// Numbers are read the Chinese way: one clip per non-zero place and a "0"
// clip for a zero place between non-zero ones. Every list is in playing
// order; a path is a full file path.
class KVSportVoiceFilePathTool {
 public:
  static constexpr const char* kDefaultBundleName = "voiceResources";
  static constexpr const char* kKilometre = "km";

  // On the bundle of that name ("voiceResources" for none) among the
  // application's resources, or among `resourcePath` when given.
  explicit KVSportVoiceFilePathTool(std::optional<std::string> bundleName = std::nullopt,
                                    std::optional<std::string> resourcePath = std::nullopt);

  const std::string& bundleName() const { return bundleName_; }
  // Worked out on first use and kept.
  const std::string& relativeFilePath();

  // The mp3 file when one exists, else the wav path (unchecked).
  std::string filePathWithName(const std::string& name);

  std::vector<std::string> startAudioPaths();
  std::vector<std::string> pauseAudioPaths();
  std::vector<std::string> resumeAudioPaths();
  // The stop prompt and the reminder to stretch.
  std::vector<std::string> stopAudioPaths();
  std::string youHaveCompletedAudioPath();
  std::string timeSpentAudioPath();
  std::string lastKilometerSpentAudioPath();
  std::string greatAudioPath();

  // Whole kilometres, with "km".
  std::vector<std::string> distanceAudioFilePathsBySplitDistanceNumber(int64_t kilometres);
  // Hours, minutes and seconds, each part only when it is not zero.
  std::vector<std::string> timeAudioFilePathsBySplitTimeNumber(int64_t seconds);
  std::vector<std::string> audioFilePathsBySplitIntegerNumberSuffix(int64_t number,
                                                                    const std::optional<std::string>& suffix);
  // "1_km" to "10_km"; otherwise a console line and none.
  std::optional<std::string> audioFilePathWithBaseKilometerNumber(int64_t number);
  // The number's own clip; otherwise a console line and none.
  std::optional<std::string> audioFilePathWithBaseIntegerNumber(int64_t number);

  // The clip names of a number with its suffix, without the console lines:
  // the composition the path lists use.
  static std::vector<std::string> clipNamesForNumber(int64_t number, const std::optional<std::string>& suffix);
  static bool hasNumberClip(int64_t number);

 private:
  std::vector<std::string> paths(const std::vector<std::string>& names);

  std::string bundleName_;
  std::string resourcePath_;
  std::optional<std::string> relativeFilePath_;
};
