/*
 * Turns the guide's steps into models of title, text, picture name and row height. guideCellModels
 * formats the localized texts, packs each step as a JSON object and passes it to
 * initWithGuideData, which copies the values that are strings. The height stays text until
 * height() parses it.
 */
#include "screens/devices/KVWatchGuideCellModel.h"

#include <cmath>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "base/Localization.h"
#include "shell/KVLoginManger.h"

std::shared_ptr<KVWatchGuideCellModel> KVWatchGuideCellModel::initWithGuideData(const base::json& data) {
  auto model = std::make_shared<KVWatchGuideCellModel>();
  // Input that is no object still yields a model, with empty fields, so callers get no null
  // pointer.
  if (!data.is_object()) return model;
  // The type is tested before get, which throws on a mismatch. A numeric 220 under "cellHeight"
  // counts as absent, which is why the steps below pass their heights as text.
  auto text = [&data](const char* key) {
    auto found = data.find(key);
    return found != data.end() && found->is_string() ? found->get<std::string>() : std::string();
  };
  model->guideTitle = text("guideTitle");
  model->guideContent = text("guideContent");
  model->guideImageName = text("guideImageName");
  model->cellHeight = text("cellHeight");
  return model;
}

double KVWatchGuideCellModel::height() const {
  char* end = nullptr;
  const double value = std::strtod(cellHeight.c_str(), &end);
  // end stays at the start when no number was read. "273" and "273pt" both give 273, as trailing
  // text is ignored; "-5", "inf" and "nan" give 0, so a row height is finite and not negative.
  return end != cellHeight.c_str() && std::isfinite(value) && value > 0 ? value : 0;
}

std::string KVWatchGuideCellModelFactory::signInTextForPlatform(uint64_t platform) {
  switch (platform) {
    case 0:
      return base::localized("watch_logged_by_rvid");
    case 1:
      return base::localized("watch_logged_by_wechat");
    case 4:
      return base::localized("watch_logged_by_facebook");
    default:
      return {};
  }
}

std::vector<std::shared_ptr<KVWatchGuideCellModel>> KVWatchGuideCellModelFactory::guideCellModels() {
  auto step = [](const std::string& title, const std::string& content, const char* image, const char* height) {
    // A braced list of pairs that each begin with a string becomes a JSON object, the form
    // initWithGuideData needs.
    return KVWatchGuideCellModel::initWithGuideData(
        {{"guideTitle", title}, {"guideContent", content}, {"guideImageName", image}, {"cellHeight", height}});
  };
  return {
      step(base::stringWithFormat("1.%@", base::localized("watch_download_zentrix_app")),
           base::localized("watch_synchronize_data"), "zentrixWatch_p1", "220"),
      step(base::stringWithFormat("2.%@", base::localized("watch_same_id_share_data")),
           signInTextForPlatform(KVLoginManger::currentLoginPlatform()), "zentrixWatch_p2", "222"),
      step(base::stringWithFormat("3.%@", base::localized("watch_use_watch_app_synchronize")),
           base::localized("watch_need_watch_app_synchronize"), "zentrixWatch_p3", "273"),
      step(base::stringWithFormat("4.%@", base::localized("watch_check_running_data")),
           base::stringWithFormat("%@\n%@", base::localized("watch_show_running_data_of_watch"),
                                  base::localized("watch_tarlin_running_history")),
           "zentrixWatch_p4", "420"),
  };
}
