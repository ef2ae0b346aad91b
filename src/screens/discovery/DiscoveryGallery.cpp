/*
 * Builds sample states of the discovery screen, its training card, the banner carousel and the
 * campaign list, and adds them to a gallery. When an entry is built it first makes a GalleryHome,
 * which redirects the file root, user, language and locale, then in most cases makes sample
 * records, and shows the real screen or view. Its tear-down destroys that home, which puts the
 * earlier settings back. These settings are shared by the whole process, so an entry must be torn
 * down before it or another is built; otherwise the new home would save gallery values as the ones
 * to restore.
 */
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/Calendar.h"
#include "discovery/KVDiscoveryActivityItem.h"
#include "discovery/KVDiscoveryBannerItem.h"
#include "discovery/KVDiscoveryDataManager.h"
#include "discovery/KVDiscoveryShopItem.h"
#include "discovery/KVDiscoveryUtility.h"
#include "foundation/KVUserInfo.h"
#include "platform/Files.h"
#include "platform/Preferences.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/web/WebImageCache.h"
#include "screens/discovery/DiscoveryScreens.h"
#include "screens/discovery/KVDiscoveryActivityViewController.h"
#include "screens/discovery/KVDiscoveryAdvertisementView.h"
#include "screens/discovery/KVDiscoveryViewController.h"
#include "screens/discovery/detail/DiscoveryLook.h"
#include "training/KVTrainingDataManager.h"
#include "training/KVTrainingStatisticsModel.h"
#include "ui/Gallery.h"
#include "ui/Registrations.h"
#include "ui/style/KVAppFonts.h"

namespace screens::discovery {

namespace {

using WindowPtr = std::shared_ptr<platform::ui::Window>;
using platform::ui::Color;
using platform::ui::Rect;
namespace look = detail;

constexpr const char* kGalleryUserId = "1000000001";
constexpr const char* kPictureHost = "https://gallery.example/discovery/";
// Seconds in a day. Campaign times are offsets from now() in seconds, so 12 * kDay ends twelve
// days from the moment the entry is built.
constexpr int64_t kDay = 86400;

// The gallery user signed in over a cache of their own in a temporary home,
// the phone's language and region chosen for the energy gate; everything
// goes back as it was when it is destroyed.
class GalleryHome {
 public:
  // The root moves before the user changes, and the destructor undoes the two in the opposite
  // order, so anything written under the root for the gallery user lands in the temporary folder.
  // Each earlier value has to be read before it is overwritten.
  explicit GalleryHome(bool energyOpen) {
    std::string folder = (std::filesystem::temp_directory_path() / "tarlin-discovery-gallery-XXXXXX").string();
    // mkdtemp fills in the six X characters in place, which is why it gets the string's own
    // buffer. If it fails, home_ stays empty, the root is left where it was, and the destructor
    // has no folder to remove.
    if (::mkdtemp(folder.data()) != nullptr) home_ = folder;
    previousRoot_ = platform::Files::root();
    if (!home_.empty()) platform::Files::setRoot(home_);
    previousUser_ = KVUserInfo::defaultUserInfo()->getUserId();
    previousGender_ = KVUserInfo::defaultUserInfo()->getUserGender();
    KVUserInfo::defaultUserInfo()->updateUserId(kGalleryUserId);
    auto& preferences = platform::Preferences::standard();
    previousLanguages_ = preferences.objectForKey(kLanguagesKey);
    (void)preferences.setObjectForKey(base::json::array({"zh-Hans"}), kLanguagesKey);
    previousLocale_ = base::Calendar::defaultLocale();
    // The language is the same for both settings; only the region differs, zh_CN for an open
    // energy gate and en_US for a closed one.
    base::Calendar::setDefaultLocale(energyOpen ? "zh_CN" : "en_US");
  }
  ~GalleryHome() {
    // The web image cache is shared and not tied to this home, so the drawn pictures would stay in
    // it unless they are removed one by one.
    for (const std::string& url : pictures_) platform::web::WebImageCache::shared().removeImageForKey(url);
    base::Calendar::setDefaultLocale(previousLocale_);
    auto& preferences = platform::Preferences::standard();
    // No saved value means the key was not set before. It is removed again then, because writing
    // an empty list would not be the same state.
    if (previousLanguages_) {
      (void)preferences.setObjectForKey(*previousLanguages_, kLanguagesKey);
    } else {
      (void)preferences.removeObjectForKey(kLanguagesKey);
    }
    // An empty earlier id means nobody was signed in, so the gallery user is cleared. Otherwise
    // the earlier id is put back together with its gender, which an entry may have changed.
    if (previousUser_.empty()) {
      KVUserInfo::defaultUserInfo()->clear();
    } else {
      KVUserInfo::defaultUserInfo()->updateUserId(previousUser_);
      KVUserInfo::defaultUserInfo()->updateUserGender(previousGender_);
    }
    platform::Files::setRoot(previousRoot_);
    // With an error code, remove_all reports a folder it can't delete through ec instead of
    // throwing a filesystem error out of a destructor. The result is ignored on purpose.
    std::error_code ec;
    if (!home_.empty()) std::filesystem::remove_all(home_, ec);
  }
  // A copy would restore the settings and delete the folder a second time, so a home has exactly
  // one owner.
  GalleryHome(const GalleryHome&) = delete;
  GalleryHome& operator=(const GalleryHome&) = delete;

  // The records as the poller stores them; a marked list also gets its mark.
  static void cache(const base::json& records, const char* key, bool marked) {
    (void)KVDiscoveryDataManager::shareInstance().saveDiscoveryDataConfigInfoWithKeyWithComparedStatus(records, key,
                                                                                                       marked ? 1 : 0);
  }

  // A picture drawn for the gallery and put into the web image cache, so the
  // screens find it without a network; its address.
  std::string picture(const std::string& name, const std::string& caption, const Color& colour, double height) {
    // The picture is as wide as the main screen and as tall as asked. The caption keeps 20 points
    // free on each side: on a 390-point screen it is 350 wide.
    const double width = platform::ui::Screen::main().bounds().size.width;
    auto board = platform::ui::View::create(Rect::make(0, 0, width, height));
    board->setBackgroundColor(colour);
    auto text = platform::ui::Label::create(Rect::make(20, 0, width - 40, height));
    text->setFont(KVAppFonts::boldSystemFontOfSize(22));
    text->setTextColor(Color::white());
    text->setNumberOfLines(2);
    text->setText(caption);
    board->addSubview(text);
    const std::string url = kPictureHost + name + ".png";
    auto drawn = platform::ui::Renderer::imageOfView(*board);
    // When drawing fails the address is still returned, so the record stays complete but its
    // picture is not in the cache. Only stored addresses go into pictures_, the list the
    // destructor clears from the cache.
    if (drawn.ok()) {
      platform::web::WebImageCache::shared().storeImage(
          std::make_shared<const platform::graphics::Image>(std::move(drawn).value()), url);
      pictures_.push_back(url);
    }
    return url;
  }

 private:
  static constexpr const char* kLanguagesKey = "AppleLanguages";
  std::string home_;
  std::string previousRoot_;
  std::string previousUser_;
  int64_t previousGender_ = 0;
  std::optional<base::json> previousLanguages_;
  std::string previousLocale_;
  std::vector<std::string> pictures_;
};

int64_t now() { return KVDiscoveryUtility::nowDateTime(); }

// Makes the first count banners, with ids from 101 up, and draws their pictures along the way. The
// count must be from 0 to 3, as the index into the three rows isn't checked; 0 gives an empty
// array.
base::json banners(GalleryHome& home, int count) {
  struct Banner {
    const char* name;
    const char* caption;
    Color colour;
  };
  const Banner all[] = {{"banner-1", "Morning run week", Color{0.98, 0.36, 0.15, 1}},
                        {"banner-2", "Sleep better in seven nights", Color{0.16, 0.45, 0.78, 1}},
                        {"banner-3", "A new strap in six colours", Color{0.18, 0.72, 0.45, 1}}};
  base::json records = base::json::array();
  // The same height as the frame that the carousel entries use, so a picture has the carousel's
  // proportions.
  const double height = look::designLength(KVDiscoveryViewController::kAdHeight);
  for (int i = 0; i < count; ++i) {
    const Banner& banner = all[i];
    records.push_back({{"banner_id", 101 + i},
                       {"banner_name", banner.caption},
                       {"jump_url", std::string("https://gallery.example/discovery/") + banner.name},
                       {"bg_img_url", home.picture(banner.name, banner.caption, banner.colour, height)},
                       {"last_update_time", now()}});
  }
  return records;
}

struct Campaign {
  int64_t id;
  const char* name;
  int64_t endsIn;  // seconds from now
  int64_t members;
  Color colour;
};

// Turns the list into cache records and draws one picture for each campaign. The end time is taken
// from the clock at the call: with endsIn at 2 * kDay + 3600 the campaign has two days and one
// hour left whenever the entry is built.
base::json campaigns(GalleryHome& home, const std::vector<Campaign>& list) {
  base::json records = base::json::array();
  // Ended campaigns are drawn at the running row's height too, so the picture doesn't depend on
  // the kind of card that shows it.
  const double height = look::designLength(KVDiscoveryActivityViewController::kRunningRowHeight);
  for (const Campaign& c : list) {
    const std::string picture = "campaign-" + std::to_string(c.id);
    records.push_back({{"activity_id", c.id},
                       {"activity_name", c.name},
                       {"bg_img_url", home.picture(picture, c.name, c.colour, height)},
                       {"jump_url", "https://gallery.example/discovery/" + picture},
                       {"members", c.members},
                       {"start_time", now() - 10 * kDay},
                       {"end_time", now() + c.endsIn},
                       {"last_update_time", now()}});
  }
  return records;
}

// Two running campaigns followed by two ended ones. The order matters: the entries with ended
// campaigns only pick them by position, as items 2 and 3.
const std::vector<Campaign>& mixedCampaigns() {
  static const std::vector<Campaign> list = {
      {301, "Spring 10 km challenge", 12 * kDay, 1280, Color{0.93, 0.42, 0.2, 1}},
      {302, "Seven nights of sleep", 2 * kDay + 3600, 512, Color{0.33, 0.38, 0.75, 1}},
      {303, "Winter step marathon", -3 * kDay, 4096, Color{0.45, 0.55, 0.6, 1}},
      {304, "New year walk", -40 * kDay, 2019, Color{0.55, 0.5, 0.45, 1}}};
  return list;
}

base::json shop(GalleryHome& home) {
  return base::json::array({{{"shopping_id", 501},
                             {"shopping_name", "Band shop"},
                             {"shopping_slogan", "New straps in six colours"},
                             {"bg_img_url", home.picture("shop-501", "Band shop", Color{0.2, 0.2, 0.2, 1}, 120)},
                             {"jump_url", "https://gallery.example/discovery/shop-501"},
                             {"last_update_time", now()}}});
}

// An entry whose build makes a gallery home and whose tear-down restores it.
ui::GalleryEntry entry(std::string name, std::string screen, std::string state, bool energyOpen,
                       std::function<std::shared_ptr<void>(const WindowPtr&, GalleryHome&)> build,
                       std::vector<double> instants = {0.5}) {
  // The build and the tear-down share this holder. It starts empty because the home must not touch
  // any setting until the entry is really built, and a shared pointer lets both functions be
  // copied while the home itself can't be.
  auto home = std::make_shared<std::unique_ptr<GalleryHome>>();
  ui::GalleryEntry made;
  made.name = std::move(name);
  made.screen = std::move(screen);
  made.state = std::move(state);
  made.instants = std::move(instants);
  made.build = [home, energyOpen, build = std::move(build)](const WindowPtr& window) {
    *home = std::make_unique<GalleryHome>(energyOpen);
    // The home is in place by now, so records cached and pictures drawn by the inner build belong
    // to it.
    return build(window, **home);
  };
  // Resetting the holder runs GalleryHome's destructor, which is what restores the settings. The
  // holder itself stays usable for another build.
  made.tearDown = [home] { home->reset(); };
  return made;
}

// The discovery tab's stack: its bar hidden, the screen at its root.
std::shared_ptr<void> discoveryScreen(const WindowPtr& window) {
  auto navigation = ui::showInNavigation(window, std::make_shared<KVDiscoveryViewController>());
  navigation->setNavigationBarHidden(true);
  return navigation;
}

// Shows the campaign list pushed over an empty root controller, so there is a screen beneath it in
// the stack. Without records the list gets no array at all, which is different from an empty one.
std::shared_ptr<void> campaignList(const WindowPtr& window, const std::optional<base::json>& records) {
  auto navigation = ui::showInNavigation(window, platform::ui::ViewController::create());
  navigation->setNavigationBarHidden(true);
  auto list = std::make_shared<KVDiscoveryActivityViewController>();
  std::optional<std::vector<KVDiscoveryActivityItem>> items;
  if (records) items = KVDiscoveryDataManager::discoveryActivityArrayToItemWithArray(*records);
  // The campaigns are set before the push, so the list has them by the time it appears. The push
  // isn't animated, so the list isn't caught halfway in.
  list->setActivityArray(items);
  navigation->pushViewController(list, false);
  return navigation;
}

// The carousel alone across the top of the window.
std::shared_ptr<void> carousel(const WindowPtr& window, const base::json& records) {
  // The records must hold at least one banner, because the first is read below without a check.
  // The entry without banners therefore builds its view itself.
  const double width = platform::ui::Screen::main().bounds().size.width;
  auto view = KVDiscoveryAdvertisementView::create(
      Rect::make(0, 64, width, look::designLength(KVDiscoveryViewController::kAdHeight)));
  window->addSubview(view);
  // A one-banner list brings the shared position back to 0 (any position
  // modulo 1), so every phone's picture starts from the first banner.
  view->setDataArrays(KVDiscoveryDataManager::discoveryBannerArrayToItemWithArray(base::json::array({records[0]})));
  view->setDataArrays(KVDiscoveryDataManager::discoveryBannerArrayToItemWithArray(records));
  // The timer starts last, once the view is in the window and holds the full list, so the first
  // tick moves on from the first banner.
  view->timerStart();
  return view;
}

}  // namespace

// Collects all entries first and then adds them in order. Nothing is drawn or cached here: the
// work sits in the build functions, which run later.
base::Status addDiscoveryGalleryEntries(ui::Gallery& gallery) {
  std::vector<ui::GalleryEntry> entries;
  struct ScreenCase {
    const char* name;
    const char* state;
    bool energy;
    bool shop;
  };
  for (const ScreenCase& c : {ScreenCase{"discovery-energy-shop", "energy on, shop entry, new items", true, true},
                              ScreenCase{"discovery-energy", "energy on, no shop", true, false},
                              ScreenCase{"discovery-shop", "energy off, shop entry", false, true},
                              ScreenCase{"discovery-plain", "energy off, no shop, nothing running", false, false}}) {
    // The case is captured by copy, because the build runs after this loop and its list are gone.
    // The same holds for the card entries below.
    entries.push_back(entry(c.name, "discovery", c.state, c.energy, [c](const WindowPtr& window, GalleryHome& home) {
      GalleryHome::cache(banners(home, 3), KVDiscoveryBannerItem::kListKey, false);
      const std::vector<Campaign> ended = {mixedCampaigns()[2], mixedCampaigns()[3]};
      // A case with a shop gets all four campaigns and a mark on the list. A case without one gets
      // only the two ended campaigns and no mark, so that nothing is running.
      GalleryHome::cache(campaigns(home, c.shop ? mixedCampaigns() : ended), KVDiscoveryActivityItem::kListKey, c.shop);
      // Without a shop nothing is stored under this key, so the screen finds no list rather than
      // an empty one.
      if (c.shop) GalleryHome::cache(shop(home), KVDiscoveryShopItem::kListKey, true);
      return discoveryScreen(window);
    }));
  }
  // The card strip's card for each kind of user, each with its picture.
  struct CardCase {
    const char* name;
    const char* state;
    int64_t gender;  // the profile's code: 0 a man
    base::json statistics;
  };
  for (const CardCase& c :
       {CardCase{"discovery-card-new",
                 "training card: a new user, a man's picture",
                 0,
                 {{"newUser", true}, {"totalConsumption", 189898}, {"totalUserNumber", 9345}}},
        CardCase{
            "discovery-card-returning",
            "training card: a returning user, a woman's picture",
            1,
            {{"newUser", false}, {"accumulationConsumption", 320}, {"lastTrainingName", "Core in ten minutes"}}}}) {
    entries.push_back(entry(c.name, "discovery", c.state, false, [c](const WindowPtr& window, GalleryHome& home) {
      // The gender is changed inside the build, after the home has saved the earlier one; changing
      // it outside would leave it altered after tear-down.
      KVUserInfo::defaultUserInfo()->updateUserGender(c.gender);
      (void)KVTrainingDataManager::shareInstance()->saveTrainingDataKey(
          KVTrainingStatisticsModel::initModel(c.statistics), KVTrainingDataManager::kStatisticsKey);
      // Only banners are cached here, with no campaigns and no shop, which keeps the attention on
      // the card.
      GalleryHome::cache(banners(home, 2), KVDiscoveryBannerItem::kListKey, false);
      return discoveryScreen(window);
    }));
  }
  // The energy gate is open but no record is stored, so this shows the screen before any data has
  // arrived.
  entries.push_back(entry("discovery-nothing-cached", "discovery", "nothing cached", true,
                          [](const WindowPtr& window, GalleryHome&) { return discoveryScreen(window); }));
  // Only the case with three banners asks for a second instant, 5.5, to show the carousel after it
  // has moved on; the others use 0.5 alone.
  for (const auto& [name, state, count] :
       {std::tuple{"discovery-carousel-one", "one banner", 1}, std::tuple{"discovery-carousel-none", "no banner", 0},
        std::tuple{"discovery-carousel-three", "three banners, then one tick", 3}}) {
    entries.push_back(entry(
        name, "banner carousel", state, false,
        [count = count](const WindowPtr& window, GalleryHome& home) -> std::shared_ptr<void> {
          // With no banners carousel() can't be used, as it reads the first record. The view gets
          // an empty list and its timer isn't started.
          if (count == 0) {
            const double width = platform::ui::Screen::main().bounds().size.width;
            auto view = KVDiscoveryAdvertisementView::create(
                Rect::make(0, 64, width, look::designLength(KVDiscoveryViewController::kAdHeight)));
            window->addSubview(view);
            view->setDataArrays({});
            return view;
          }
          return carousel(window, banners(home, count));
        },
        count == 3 ? std::vector<double>{0.5, 5.5} : std::vector<double>{0.5}));
  }
  entries.push_back(entry("discovery-campaigns-mixed", "campaign list", "running and ended", false,
                          [](const WindowPtr& window, GalleryHome& home) {
                            return campaignList(window, campaigns(home, mixedCampaigns()));
                          }));
  entries.push_back(entry("discovery-campaigns-ended", "campaign list", "all ended", false,
                          [](const WindowPtr& window, GalleryHome& home) {
                            return campaignList(window, campaigns(home, {mixedCampaigns()[2], mixedCampaigns()[3]}));
                          }));
  entries.push_back(entry("discovery-campaigns-empty", "campaign list", "no campaigns", false,
                          [](const WindowPtr& window, GalleryHome&) { return campaignList(window, std::nullopt); }));
  ui::Registrations registrations;
  // Every entry is offered to the gallery, even after one was refused; the outcome is gathered in
  // registrations. The entries are moved from, so the vector must not be read afterwards.
  for (auto& made : entries) registrations.keep(gallery.add(std::move(made)));
  return registrations.status();
}

}  // namespace screens::discovery
