/*
 * Looks words up in a fixed table when the interface language starts with "zh", and otherwise
 * hands them back.
 */
#include "platform/ui/SystemText.h"

#include <array>
#include <utility>

#include "base/Localization.h"

namespace platform::ui {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kChinese{{
    {"Back", "返回"},
    {"Cancel", "取消"},
    {"Delete", "删除"},
    {"Done", "完成"},
    {"Go", "前往"},
    {"Next", "下一项"},
    {"Post", "发送"},
    {"Search", "搜索"},
    {"Send", "发送"},
    {"return", "换行"},
    {"space", "空格"},
}};

}  // namespace

std::string systemText(std::string_view english) {
  // A prefix test, so "zh" and "zh-Hans" both match.
  if (base::localizationLanguage().rfind("zh", 0) == 0) {
    for (const auto& [word, chinese] : kChinese) {
      // The match is exact, case included: "return" is found, "Return" comes back unchanged.
      if (word == english) return std::string(chinese);
    }
  }
  return std::string(english);
}

}  // namespace platform::ui
