#include "devworld/AppRun.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>

#include "base/Calendar.h"
#include "base/Format.h"
#include "base/Localization.h"
#include "blesim/SimulatedBand.h"
#include "blesim/SimulatedScale.h"
#include "cloud/account/KVAccountSDK.h"
#include "desktop/AudioOutput.h"
#include "desktop/DesktopControl.h"
#include "desktop/DesktopWindow.h"
#include "devcloud/CreditService.h"
#include "devworld/DataWorld.h"
#include "devworld/Development.h"
#include "devworld/Steps.h"
#include "devcloud/FamilyService.h"
#include "devcloud/HelpdeskService.h"
#include "devcloud/ProfileService.h"
#include "devcloud/WeChatBindingService.h"
#include "foundation/KVUserInfo.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/graphics/Image.h"
#include "platform/HandOverClock.h"
#include "platform/Preferences.h"
#include "platform/social/SimulatedSocialApps.h"
#include "platform/social/WeChatSDK.h"
#include "platform/location/SimulatedLocation.h"
#include "platform/ui/Application.h"
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/NibRegistry.h"
#include "shell/KVLoginManger.h"
#include "screenapi/KVLoginScreens.h"

namespace devworld {

namespace {

// About the virtual time the signed-in world takes to fill (the run alone
// takes 28 minutes), so that it ends close to the machine's time.
constexpr double kFillLeadSeconds = 32 * 60;
// Virtual time given to what the start leaves running once the world is filled.
constexpr double kSettleSeconds = 3;

// The languages the command offers, with the locale each phone would have.
const std::map<std::string, std::string>& locales() {
  static const auto* list = new std::map<std::string, std::string>{{"zh-Hans", "zh_CN"}, {"en", "en_US"}};
  return *list;
}

std::optional<platform::ui::DeviceProfile> profileNamed(const std::string& name) {
  if (name == "4in") return platform::ui::DeviceProfile::phone4Inch();
  if (name == "4.7in") return platform::ui::DeviceProfile::phone4Point7Inch();
  if (name == "5.5in") return platform::ui::DeviceProfile::phone5Point5Inch();
  return std::nullopt;
}

// Someone stepping onto the simulated scale, at a function key of the window.
struct ScaleKey {
  int key;
  double kilograms;
  const char* who;
};
constexpr ScaleKey kScaleKeys[] = {{2, kOwnerLiveKg, "the owner"}, {3, kSomeoneElseLiveKg, "someone else"}};

std::string scaleKeysText() {
  std::string text;
  for (const ScaleKey& key : kScaleKeys) {
    text += base::stringWithFormat("%sF%d%s at %.1f kg (%s)", text.empty() ? "" : ", ", key.key,
                                   text.empty() ? " steps on" : "", key.kilograms, key.who);
  }
  return text;
}

// What the simulated band's alarm slots hold, a slot each:
// "band alarms 0:on:08:00:1f 2:off:06:45:00" (slot, switch, time, repeat days).
std::string bandAlarmsText(const blesim::SimulatedBand* band) {
  std::string text = "band alarms";
  if (band == nullptr) return text + " none";
  for (const auto& [slot, command] : band->alarms()) {
    if (command.size() < 11) continue;
    text += base::stringWithFormat(" %d:%s:%02d:%02d:%02x", int(slot), command[2] == 1 ? "on" : "off", int(command[6]),
                                   int(command[7]), int(command[10]));
  }
  return text;
}

// The simulated band's call reminder: "band calls on 10" (the switch and the
// delay in seconds), or "band calls none" before any was written.
std::string bandCallsText(const blesim::SimulatedBand* band) {
  const auto setting = band != nullptr ? band->phoneNotifySetting() : std::nullopt;
  if (!setting || setting->size() != 2) return "band calls none";
  return base::stringWithFormat("band calls %s %d", (*setting)[0] == 1 ? "on" : "off", int((*setting)[1]));
}

// The firmware the simulated band runs: "band firmware 6.16.8.16".
std::string bandFirmwareText(const blesim::SimulatedBand* band) {
  if (band == nullptr) return "band firmware none";
  const uint32_t v = band->deviceRecord().firmwareVersion;
  return base::stringWithFormat("band firmware %d.%d.%d.%d", int(v >> 24), int((v >> 16) & 0xff), int((v >> 8) & 0xff),
                                int(v & 0xff));
}

// The phone's owner runs north at 3 m/s for the seconds given, from where
// the world's run started, on the machine's clock: "location run 40" ->
// "location run 40 s".
std::string runOutside(const std::string& arguments) {
  auto location = std::dynamic_pointer_cast<platform::location::SimulatedLocationServices>(
      platform::location::LocationServices::device());
  const double seconds = std::atof(arguments.c_str());
  if (!location || !(seconds > 0 && seconds <= 3600)) return "error: location run needs 1 to 3600 seconds";
  platform::location::Route route;
  route.start = {31.2304, 121.4737};
  route.altitude = 8;
  route.legs = {{platform::location::RouteLeg::Kind::Move, seconds, 3, 0}};
  location->playRoute(route);
  return base::stringWithFormat("location run %.0f s", seconds);
}

constexpr const char* kWeChatNickname = "DemoWX";

// What the development cloud holds for the signed-in user, as a person's
// data lands there: "cloud profile {...}" (the stored profile), "cloud
// members [...]" (the family members), "cloud weighings [...]" (each
// member's weight records: {"memberId", "records": [...]}), "cloud feedback
// [...]" (the feedback uploads' fields, then the helpdesk tickets' bodies).
std::string cloudText(const Development& development, const std::string& what) {
  const std::string user = KVUserInfo::defaultUserInfo()->getUserId();
  const devcloud::FamilyService& family = development.familyService();
  if (what == "profile") {
    return "cloud profile " + development.profileService().userInfo(user).value_or(base::json::object()).dump();
  }
  if (what == "members") return "cloud members " + base::json(family.members(user)).dump();
  if (what == "weighings") {
    base::json list = base::json::array();
    std::vector<std::string> members{user};
    for (const base::json& member : family.members(user)) {
      if (member.contains("memberId") && member["memberId"].is_string()) members.push_back(member["memberId"]);
    }
    for (const std::string& member : members) {
      list.push_back({{"memberId", member}, {"records", family.weightRecords(user, member)}});
    }
    return "cloud weighings " + list.dump();
  }
  if (what == "feedback") {
    base::json list = base::json::array();
    for (const auto& upload : development.profileService().feedback(user)) {
      base::json fields = base::json::object();
      for (const auto& [name, value] : upload.fields) fields[name] = value;
      list.push_back({{"upload", fields}, {"log", upload.file.has_value()}});
    }
    for (const char* path : {devcloud::HelpdeskService::kKf5Path, devcloud::HelpdeskService::kZendeskPath}) {
      for (const std::string& body : development.helpdesk().bodies(path)) {
        list.push_back({{"ticket", path}, {"body", base::json::parse(body, nullptr, false)}});
      }
    }
    return "cloud feedback " + list.dump();
  }
  return "error: cloud needs profile, members, weighings or feedback";
}

// The person, in WeChat, follows the official account through the last
// binding ticket the application asked for, then comes back to it:
// "wechat follow DemoWX" (the WeChat nickname the service then tells).
std::string followInWeChat(const Development& development) {
  devcloud::WeChatBindingService& binding = development.wechatBinding();
  const std::vector<std::string> tickets = binding.tickets();
  if (tickets.empty() || !binding.completeBinding(tickets.back(), {kWeChatNickname, ""})) {
    return "error: no binding ticket was asked for";
  }
  platform::ui::Application::sharedApplication().post(platform::ui::Application::Notice::didBecomeActive);
  return std::string("wechat follow ") + kWeChatNickname;
}

// Skips the clock ahead by the seconds given, at most a minute at a time so
// that what repeats each second still runs: "clock forward 2" -> "clock
// forward 2 s".
std::string clockForward(platform::HandOverClock& clock, const std::string& arguments) {
  const double seconds = std::atof(arguments.c_str());
  if (!(seconds > 0 && seconds <= 60)) return "error: clock forward needs more than 0 and at most 60 seconds";
  clock.skipAhead(seconds);
  return base::stringWithFormat("clock forward %g s", seconds);
}

// The signed-in user's energy on the cloud and the missions it would let
// claim, each with its credit: "cloud energy 35 claimable 1300005:5".
std::string cloudEnergyText(const devcloud::CreditService& credits) {
  const std::string user = KVAccountSDK::userId();
  std::string text =
      base::stringWithFormat("cloud energy %lld claimable", static_cast<long long>(credits.credit(user).totalCredit));
  for (const base::json& status : credits.taskStatuses(user)) {
    if (status.value("status", 0) != 1) continue;
    text += base::stringWithFormat(" %s:%lld", status.value("eventId", std::string()).c_str(),
                                   static_cast<long long>(status.value("credit", int64_t{0})));
  }
  return text;
}

// The picture of the last share WeChat took, written to the path given:
// "shared picture Moments 750x1334 PATH" (the scene and the picture's size
// in pixels), "shared picture none" before any.
std::string sharedPicture(const std::string& path) {
  const auto call = platform::social::WeChatSDK::shared()->recorder().lastCallOf("sendMessage");
  if (!call) return "shared picture none";
  const base::Bytes& bytes = call->bytes("message.imageData");
  const std::string data(bytes.begin(), bytes.end());
  auto picture = platform::graphics::Image::fromData(data);
  if (!picture.ok()) return "shared picture undecodable (" + std::to_string(bytes.size()) + " bytes)";
  if (path.empty()) return "error: shared picture needs a path";
  if (base::Status written = platform::Files::writeFileAtomically(path, data); !written.ok()) {
    return "error: " + written.error().message;
  }
  const bool moments = call->field("scene") == std::to_string(platform::social::WeChatSDK::kSceneTimeline);
  return base::stringWithFormat("shared picture %s %dx%d %s", moments ? "Moments" : "chat",
                                picture.value().pixelWidth(), picture.value().pixelHeight(), path.c_str());
}

std::string makeHome() {
  std::string home = (std::filesystem::temp_directory_path() / "tarlin-app-XXXXXX").string();
  if (::mkdtemp(home.data()) == nullptr) return {};
  return home;
}

// The phone's language is the user's first preferred one; the launch reads it.
void chooseLanguage(const std::string& language) {
  platform::Preferences& preferences = platform::Preferences::standard();
  preferences.setObjectForKey(base::json::array({language}), "AppleLanguages");
  (void)preferences.synchronize();
  base::setLocalizationLanguage(language);
  base::Calendar::setDefaultLocale(locales().at(language));
}

}  // namespace

void showMainScreen() {
  if (KVLoginManger::needPerfectProfile()) return;
  KVLoginManger::sharedInstance()->viewControllerGotoTypeAnimated(nullptr, KVLoginGotoTypeMain, false);
}

base::Result<std::unique_ptr<AppSession>> AppSession::start(const AppRunOptions& options, const std::string& home,
                                                            std::function<void(std::string_view line)> say) {
  auto tell = [say](const std::string& line) {
    if (say) say(line);
  };
  // Virtual time starts this far before the machine's, so that the filled
  // world (its sign-in, week and run) ends about now.
  auto clock = std::make_shared<platform::HandOverClock>(
      base::Date{platform::RealClock().now().secondsSince1970 - kFillLeadSeconds});
  platform::Clock::install(clock);
  platform::Files::setRoot(home);
  chooseLanguage(options.language);
  std::unique_ptr<AppSession> session(new AppSession());
  session->clock_ = clock;
  if (!options.withoutSocialApps) {
    session->apps_ = platform::social::SimulatedSocialApps::install(
        [tell](const std::string& line) { tell("tarlin app: " + line); });
  }
  WorldOptions world;
  world.signedIn = !options.signedOut;
  world.bandBound = !options.bandUnbound;
  world.olderFirmware = options.olderFirmware;
  world.startUp.homeFolder = home;
  world.startUp.logFile = "log.txt";
  world.say = [tell](std::string_view line) { tell(std::string(line)); };
  auto started = DataWorld::start(std::move(world));
  if (!started.ok()) return started.error();
  session->world_ = std::move(started.value());
  platform::ui::Application::sharedApplication().post(platform::ui::Application::Notice::didBecomeActive);
  if (options.signedOut) {
    addWalkerAccount(session->world_->development());
  } else {
    showMainScreen();
  }
  // What the start left running (the routing, the launch's last frames) ends
  // on virtual time too.
  platform::runFor(kSettleSeconds);
  clock->handOver();
  return session;
}

AppSession::~AppSession() {
  apps_.reset();
  world_.reset();
}

int runApp(const AppRunOptions& options, const std::function<void(std::string_view line)>& say,
           const std::function<void(std::string_view line)>& fail) {
  auto tell = [&say](const std::string& line) {
    if (say) say(line);
  };
  auto refuse = [&fail](const std::string& line, int status) {
    if (fail) fail(line);
    return status;
  };
  const std::optional<platform::ui::DeviceProfile> profile = profileNamed(options.profile);
  if (!profile) return refuse("unknown profile \"" + options.profile + "\" (" + kAppProfiles + ")", 2);
  if (locales().count(options.language) == 0) {
    return refuse("unknown language \"" + options.language + "\" (zh-Hans, en)", 2);
  }
  platform::ui::DeviceProfile::install(*profile);

  // The world's scale, while the world runs.
  std::shared_ptr<blesim::SimulatedScale> scale;
  desktop::DesktopWindow::Options windowOptions;
  windowOptions.onFunctionKey = [&scale, &tell](int number) {
    for (const ScaleKey& key : kScaleKeys) {
      if (key.key != number || !scale) continue;
      tell(base::stringWithFormat("tarlin app: someone steps onto the simulated scale at %.1f kg", key.kilograms));
      scale->stepOn(key.kilograms, kOwnerImpedance);
    }
  };
  // The window first: without a display nothing else starts.
  auto opened = desktop::DesktopWindow::open(std::move(windowOptions));
  if (!opened.ok()) return refuse(opened.error().message, 1);
  std::unique_ptr<desktop::DesktopWindow> window = std::move(opened.value());
  // The speaker: what the audio stand-ins play is heard; without one, silence.
  std::unique_ptr<desktop::AudioOutput> speaker;
  if (auto opened = desktop::AudioOutput::open(); opened.ok()) {
    speaker = std::move(opened.value());
  } else {
    tell("tarlin app: no sound (" + opened.error().message + ")");
  }
  std::unique_ptr<desktop::DesktopControl> control;
  if (options.control) {
    control = std::make_unique<desktop::DesktopControl>(*window, [tell](const std::string& answer) { tell(answer); });
    control->readFrom(STDIN_FILENO);
  }

  const std::string home = makeHome();
  if (home.empty()) return refuse("no home folder for the application", 1);
  int status = 0;
  {
    tell("tarlin app: starting the development world (the demo user " + std::string(kDemoAddress) + ", password " +
         kDemoPassword + ")");
    auto started = AppSession::start(options, home, say);
    if (!started.ok()) {
      status = refuse("the development world did not start: " + started.error().message, 1);
    } else {
      scale = started.value()->world().scale();
      if (control) {
        const auto band = started.value()->world().band();
        control->addCommand("band alarms", [band](const std::string&) { return bandAlarmsText(band.get()); });
        control->addCommand("band calls", [band](const std::string&) { return bandCallsText(band.get()); });
        control->addCommand("band firmware", [band](const std::string&) { return bandFirmwareText(band.get()); });
        control->addCommand("location run", runOutside);
        platform::HandOverClock* clock = &started.value()->clock();
        control->addCommand("clock forward",
                            [clock](const std::string& seconds) { return clockForward(*clock, seconds); });
        devcloud::CreditService* credits = &started.value()->world().development().creditService();
        // Before "cloud": a command answers the lines that start with its name.
        control->addCommand("cloud energy", [credits](const std::string&) { return cloudEnergyText(*credits); });
        const Development& development = started.value()->world().development();
        control->addCommand("cloud", [&development](const std::string& what) { return cloudText(development, what); });
        control->addCommand("wechat follow",
                            [&development](const std::string&) { return followInWeChat(development); });
        control->addCommand("shared picture", sharedPicture);
        // The band's wearer walks briskly for the minutes given, up to now:
        // "band walk 10" -> "band walk 10 min, 2000 steps".
        control->addCommand("band walk", [band](const std::string& arguments) {
          const int minutes = std::atoi(arguments.c_str());
          if (!band || minutes < 1 || minutes > 600) return std::string("error: band walk needs 1 to 600 minutes");
          const int steps = storeWalkEndingNow(*band, minutes);
          return base::stringWithFormat("band walk %d min, %d steps", minutes, steps);
        });
      }
      // From now on: the world's own run spoke its prompts on virtual time.
      if (speaker) speaker->listenToStandIns();
      window->start();
      tell(options.signedOut ? std::string("tarlin app: signed out; sign in with the partner account ") +
                                   kWalkerAccount.user + " (password " + kWalkerAccount.password + ", captcha " +
                                   kWalkerAccount.captcha + ", code " + kWalkerAccount.code + ")"
                             : "tarlin app: signed in");
      tell("tarlin app: the simulated scale's keys: " + scaleKeysText());
      platform::runMainLoop();
      scale.reset();
      speaker.reset();
      tell("tarlin app: closed");
    }
    control.reset();
  }  // the session goes here: the application and the cloud stop before the window
  window.reset();
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  return status;
}

}  // namespace devworld
