#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::graphics {
class Image;
}
namespace platform::media {
class PlayerItem;
}

// The player items of guided training: the prompt clips of the bundle (type
// "mp3", named by what they say), the spoken numbers put together from
// number clips, the action's own voice clip and video by path or address,
// and the first frame of an action's video. Class-level and stateless; every
// call makes new items. A clip the bundle lacks still gives its item, which
// fails when played (and so never ends), so no builder fails on a missing
// recording. Any thread.
class KVTrainingPlayerItemManager {
 public:
  using Item = std::shared_ptr<platform::media::PlayerItem>;
  using Items = std::vector<Item>;

  static Item audioItemWithName(const std::string& name);
  static Item videoItemWithName(const std::string& name);
  static Item audioItemWithPath(const std::string& path);
  static Item videoItemWithPath(const std::string& path);
  static Item audioItemWithUrl(const std::string& url);
  static Item videoItemWithUrl(const std::string& url);

  static Item backgroundAudioItems();
  static Items prologueAudioItems();
  static Items countDownAudioItems();
  static Items lastFiveAudioItems();
  static Items trainingCompleteAudioItems();
  static Item trainingTapAudioItem();
  static Item trainingWhistleAudioItem();
  static Item takeRestAudioItem();
  static Item halfTrainingAudio();
  static Item holdOn5SecondAudio();
  static Item stopRestAudio();

  // The introduction of an action: the order clip ("第一个动作", "下一个动作",
  // "最后一个动作"), the action's voice clip, its target and its unit ("秒"
  // for keep type 0, "次" otherwise).
  static Items firstActionAudioItemWithActionPathActionNeedCountActionKeepType(const std::string& actionPath,
                                                                               int64_t actionNeedCount,
                                                                               uint64_t actionKeepType);
  static Items nextActionAudioItemWithActionPathActionNeedCountActionKeepType(const std::string& actionPath,
                                                                              int64_t actionNeedCount,
                                                                              uint64_t actionKeepType);
  static Items lastActionAudioItemWithActionPathActionNeedCountActionKeepType(const std::string& actionPath,
                                                                              int64_t actionNeedCount,
                                                                              uint64_t actionKeepType);
  static Items actionInfoAudioItemsWithActionIndexActionPathActionNeedCountActionKeepType(
      const std::string& actionIndex, const std::string& actionPath, int64_t actionNeedCount, uint64_t actionKeepType);
  // A repetition count spoken by the rule for values below 100, whatever it is.
  static Items trainingCountItemWithCount(int64_t count);
  // Below 11 or a multiple of ten: a clip of its own.
  static bool isAudioNameValueKindOfInteger(int64_t value);
  // The first frame of the video at `path`, turned as the video asks; none
  // when it cannot be read. Synchronous.
  static std::shared_ptr<const platform::graphics::Image> getVideoPreViewImageWithPath(const std::string& path);

  // The clip names behind the number rules: a value below 100 (and any
  // repetition count), and an introduction's target.
  static std::vector<std::string> countClipNames(int64_t value);
  static std::vector<std::string> targetClipNames(int64_t target);
};
