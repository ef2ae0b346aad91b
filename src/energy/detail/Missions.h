#pragma once

#include <array>
#include <string_view>

namespace energy::detail {

// The mission vocabulary: every identifier with its display texts, in the
// order of the mission lists (the 5 daily, the 6 one-time, then the rest).
struct Mission {
  std::string_view id;
  std::string_view name;
  std::string_view description;
};

inline constexpr size_t kDailyMissions = 5;
inline constexpr size_t kOnceMissions = 6;

inline constexpr std::array<Mission, 14> kMissions = {{
    {"1000001", "言出必行", "今日步数或者消耗达到设定目标值"},
    {"1000002", "勇往直前", "今日使用跑步功能且里程超过1km"},
    {"1000003", "酣然入梦", "昨晚佩戴手环睡眠达到7小时"},
    {"1000004", "一举成名", "将跑步结果分享到任意社交平台"},
    {"1000005", "纵横四海", "将达标/消耗页面分享至任意社交平台"},
    {"1100000", "掌上明珠", "成功绑定Zentrix手环"},
    {"1100001", "如虎添翼", "开启来电提醒功能"},
    {"1100002", "一鸣惊人", "开启手环闹钟功能"},
    {"1100003", "千里之行", "使用跑步功能完成一次跑步活动"},
    {"1100004", "指点江山", "跑步结束后用水印相机分享跑步信息"},
    {"1100005", "珠璧联辉", "成功接入第三方平台"},
    {"1200000", "兑吧兑换", ""},
    {"1200001", "兑吧返利", ""},
    {"1300000", "能量槽", ""},
}};

// The mission of an identifier, or null outside the table.
inline const Mission* missionFor(std::string_view id) {
  for (const Mission& mission : kMissions) {
    if (mission.id == id) return &mission;
  }
  return nullptr;
}

}  // namespace energy::detail
