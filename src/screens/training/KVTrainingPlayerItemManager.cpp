/*
 * Builds player items from bundle clip names, file paths and addresses, and turns numbers into the
 * clips that speak them. Numbers go through two stages: a rule first splits the value into clip
 * names, then the names become items in the same order, so the order of a list is the order of the
 * spoken phrase. The three introduction builders differ only in their leading clip and share one
 * assembly, which joins that clip, the action's voice, the target and the unit. Repetition counts
 * and introduction targets use different rules from 100 upwards.
 */
#include "screens/training/KVTrainingPlayerItemManager.h"

#include "platform/graphics/Image.h"
#include "platform/media/AssetImageGenerator.h"
#include "platform/media/PlayerItem.h"

namespace {

using platform::media::PlayerItem;
using Item = KVTrainingPlayerItemManager::Item;
using Items = KVTrainingPlayerItemManager::Items;

constexpr const char* kAudioType = "mp3";
constexpr const char* kVideoType = "mp4";
constexpr const char* kHundred = "百";

// Keeps the order of the names and builds an item for each entry, repeats included: the names for
// 111 hold "1" three times and give three separate items.
Items itemsNamed(const std::vector<std::string>& names) {
  Items items;
  items.reserve(names.size());
  for (const std::string& name : names) items.push_back(KVTrainingPlayerItemManager::audioItemWithName(name));
  return items;
}

// Names the tens clip that is followed by a units clip, so 20 gives "20-1", while a plain 20 uses
// "20".
std::string tensBeforeUnits(int64_t tens) { return std::to_string(tens) + "-1"; }

}  // namespace

Item KVTrainingPlayerItemManager::audioItemWithName(const std::string& name) {
  return PlayerItem::itemWithBundleResource(name, kAudioType);
}

Item KVTrainingPlayerItemManager::videoItemWithName(const std::string& name) {
  return PlayerItem::itemWithBundleResource(name, kVideoType);
}

Item KVTrainingPlayerItemManager::audioItemWithPath(const std::string& path) { return PlayerItem::itemWithPath(path); }
Item KVTrainingPlayerItemManager::videoItemWithPath(const std::string& path) { return PlayerItem::itemWithPath(path); }
Item KVTrainingPlayerItemManager::audioItemWithUrl(const std::string& url) { return PlayerItem::itemWithURL(url); }
Item KVTrainingPlayerItemManager::videoItemWithUrl(const std::string& url) { return PlayerItem::itemWithURL(url); }

Item KVTrainingPlayerItemManager::backgroundAudioItems() { return audioItemWithName("背景音乐"); }
Items KVTrainingPlayerItemManager::prologueAudioItems() { return itemsNamed({"让我们开始今天的训练", "加油吧"}); }
Items KVTrainingPlayerItemManager::countDownAudioItems() { return itemsNamed({"3", "2", "1", "go"}); }
Items KVTrainingPlayerItemManager::lastFiveAudioItems() { return itemsNamed({"5", "4", "3", "2", "1"}); }
Items KVTrainingPlayerItemManager::trainingCompleteAudioItems() { return itemsNamed({"恭喜你", "完成训练", "好样的"}); }
Item KVTrainingPlayerItemManager::trainingTapAudioItem() { return audioItemWithName("秒表"); }
Item KVTrainingPlayerItemManager::trainingWhistleAudioItem() { return audioItemWithName("哨子"); }
Item KVTrainingPlayerItemManager::takeRestAudioItem() { return audioItemWithName("休息一下吧"); }
Item KVTrainingPlayerItemManager::halfTrainingAudio() { return audioItemWithName("本次训练过半"); }
Item KVTrainingPlayerItemManager::holdOn5SecondAudio() { return audioItemWithName("再坚持5秒"); }
Item KVTrainingPlayerItemManager::stopRestAudio() { return audioItemWithName("休息结束"); }

Items KVTrainingPlayerItemManager::firstActionAudioItemWithActionPathActionNeedCountActionKeepType(
    const std::string& actionPath, int64_t actionNeedCount, uint64_t actionKeepType) {
  return actionInfoAudioItemsWithActionIndexActionPathActionNeedCountActionKeepType("第一个动作", actionPath,
                                                                                    actionNeedCount, actionKeepType);
}

Items KVTrainingPlayerItemManager::nextActionAudioItemWithActionPathActionNeedCountActionKeepType(
    const std::string& actionPath, int64_t actionNeedCount, uint64_t actionKeepType) {
  return actionInfoAudioItemsWithActionIndexActionPathActionNeedCountActionKeepType("下一个动作", actionPath,
                                                                                    actionNeedCount, actionKeepType);
}

Items KVTrainingPlayerItemManager::lastActionAudioItemWithActionPathActionNeedCountActionKeepType(
    const std::string& actionPath, int64_t actionNeedCount, uint64_t actionKeepType) {
  return actionInfoAudioItemsWithActionIndexActionPathActionNeedCountActionKeepType("最后一个动作", actionPath,
                                                                                    actionNeedCount, actionKeepType);
}

Items KVTrainingPlayerItemManager::actionInfoAudioItemsWithActionIndexActionPathActionNeedCountActionKeepType(
    const std::string& actionIndex, const std::string& actionPath, int64_t actionNeedCount, uint64_t actionKeepType) {
  // The order clip is looked up in the bundle by name, but the action's voice is opened by path,
  // so the two arguments cannot be swapped.
  Items items{audioItemWithName(actionIndex), audioItemWithPath(actionPath)};
  for (Item& number : itemsNamed(targetClipNames(actionNeedCount))) items.push_back(std::move(number));
  items.push_back(audioItemWithName(actionKeepType == 0 ? "秒" : "次"));
  return items;
}

Items KVTrainingPlayerItemManager::trainingCountItemWithCount(int64_t count) {
  return itemsNamed(countClipNames(count));
}

// Zero and negative values also pass, through the first test, so they are never split; 11 is the
// smallest value that is.
bool KVTrainingPlayerItemManager::isAudioNameValueKindOfInteger(int64_t value) { return value < 11 || value % 10 == 0; }

// Splits off only the last digit: 25 gives "20-1", "5" and 30 gives "30". Nothing is done for
// hundreds, so a count of 125 gives "120-1", "5".
std::vector<std::string> KVTrainingPlayerItemManager::countClipNames(int64_t value) {
  if (isAudioNameValueKindOfInteger(value)) return {std::to_string(value)};
  const int64_t units = value % 10;
  return {tensBeforeUnits(value - units), std::to_string(units)};
}

// From 100 the hundreds are spoken apart from the rest: 300 gives "3", "百" and 125 gives "1", "百",
// "20-1", "5". The hundreds are not split further, so 1250 starts with the single name "12".
std::vector<std::string> KVTrainingPlayerItemManager::targetClipNames(int64_t target) {
  if (target < 100) return countClipNames(target);
  const int64_t hundreds = target / 100, rest = target % 100;
  std::vector<std::string> names{std::to_string(hundreds), kHundred};
  if (rest == 0) return names;
  const int64_t units = rest % 10, tens = rest - units;
  if (tens == 0) {
    // 101 to 109 have no sequence of their own: the units follow the hundred.
    names.push_back(std::to_string(units));
  } else if (tens == 10) {
    // After a hundred, ten is led by its own "1": 110 gives "1", "百", "1", "10" and 115 gives "1",
    // "百", "1", "10-1", "5". Below 100 that extra clip is absent, as 15 is just "10-1", "5".
    names.push_back("1");
    names.push_back(units == 0 ? "10" : tensBeforeUnits(10));
    if (units != 0) names.push_back(std::to_string(units));
  } else {
    names.push_back(units == 0 ? std::to_string(tens) : tensBeforeUnits(tens));
    if (units != 0) names.push_back(std::to_string(units));
  }
  return names;
}

std::shared_ptr<const platform::graphics::Image> KVTrainingPlayerItemManager::getVideoPreViewImageWithPath(
    const std::string& path) {
  platform::media::AssetImageGenerator generator(PlayerItem::itemWithPath(path));
  generator.appliesPreferredTrackTransform = true;
  // The transform flag has to be set before this call, which makes the frame. The result is tested
  // before its value is moved out, so a failed read gives a null pointer that callers must expect.
  base::Result<platform::graphics::Image> frame = generator.copyImageAtTime(0);
  if (!frame.ok()) return nullptr;
  return std::make_shared<const platform::graphics::Image>(std::move(frame).value());
}
