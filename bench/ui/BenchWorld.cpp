/*
 * Sets process-wide state first (clock, file root, language) and starts the world on top of it,
 * then shows the main screen and hands the world to the caller. Both failure exits fill `failure`
 * before returning null, and neither undoes the state already installed.
 */
#include "BenchWorld.h"

#include <stdlib.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "base/Localization.h"
#include "devworld/AppRun.h"
#include "devworld/DataWorld.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/Preferences.h"

std::unique_ptr<devworld::DataWorld> startBenchWorld(const std::string& language, std::string& failure) {
  platform::Clock::install(std::make_shared<platform::VirtualClock>(base::Date{1700000000}));
  std::string home = (std::filesystem::temp_directory_path() / "tarlin-bench-XXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX in place, so from here `home` holds the real folder's
  // name.
  if (::mkdtemp(home.data()) == nullptr) {
    failure = "no home folder";
    return nullptr;
  }
  platform::Files::setRoot(home);
  platform::Preferences::standard().setObjectForKey(base::json::array({language}), "AppleLanguages");
  base::setLocalizationLanguage(language);
  devworld::WorldOptions options;
  options.startUp.homeFolder = home;
  options.startUp.requestHealthSharing = false;
  auto world = devworld::DataWorld::start(std::move(options));
  if (!world.ok()) {
    failure = world.error().message;
    return nullptr;
  }
  platform::runFor(3);  // the sign-in's own routing first
  devworld::showMainScreen();
  platform::runFor(1);
  return std::move(world.value());
}
