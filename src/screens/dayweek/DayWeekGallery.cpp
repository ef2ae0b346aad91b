/*
 * Builds the gallery entries of the day and week share cards and adds them after the area's page
 * and screen entries. Each entry carries a build and a tearDown closure that share one
 * LanguageSwitch: build changes the language, fills a card from a sample model and makes it the
 * window's root, and tearDown puts the language back. The two have to alternate, because a second
 * build without a tearDown between them would save the switched language as the one to return to.
 * Models are made inside build, so they take the clock's day at that moment and not at
 * registration.
 */
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "activity/KVDayModel.h"
#include "activity/KVWeekModel.h"
#include "base/Bytes.h"
#include "base/Calendar.h"
#include "base/Localization.h"
#include "base/Random.h"
#include "platform/Clock.h"
#include "platform/Preferences.h"
#include "platform/ui/Window.h"
#include "screens/dayweek/DayWeekScreens.h"
#include "screens/dayweek/KVDayShareViewController.h"
#include "screens/dayweek/KVWeekShareViewController.h"
#include "screens/dayweek/gallery/Galleries.h"
#include "screens/dayweek/DetailSamples.h"
#include "ui/Gallery.h"
#include "ui/Registrations.h"

namespace screens::dayweek {

namespace {

using WindowPtr = std::shared_ptr<platform::ui::Window>;
constexpr const char* kLanguagesKey = "AppleLanguages";

// Sleep times are minutes from the day's midnight, so a start of -80 is 22:40 the evening before
// and a stop of 415 is 06:55. The steps and stages come from the shared samples, while the totals
// are written out here and need changing by hand along with them.
std::shared_ptr<const KVDayModel> galleryDay() {
  return KVDayModel::initWithDicWithTypeWithDataDate(base::json{{"stepsArray", samples::daySteps()},
                                                                {"sleepArray", samples::night()},
                                                                {"dayStepsNum", 20550},
                                                                {"targetStepsNum", 8000},
                                                                {"sleepAllTime", 476},
                                                                {"sleepStartTime", -80},
                                                                {"sleepStopTime", 415}},
                                                     0, base::Calendar::startOfDay(platform::Clock::current().now()));
}

// The totals follow from the arrays and must be kept in step with them: the seven step counts add
// up to 66050, and the sleep minutes add up to 3114, which over 7 days is 444 without the
// fraction. The goal rises from 8000 to 10000 on the fourth day, so the days with 8200, 10400,
// 12800 and 15200 steps reach theirs and the other three do not.
std::shared_ptr<const KVWeekModel> galleryWeek() {
  const base::Date day = base::Calendar::startOfDay(platform::Clock::current().now());
  return KVWeekModel::initWithDicWithTypeWithDataDate(
      base::json{{"weekStepsArray", {8200, 10400, 6100, 12800, 9050, 15200, 4300}},
                 {"weekGoalsArray", {8000, 8000, 8000, 10000, 10000, 10000, 10000}},
                 {"weekSleepArray", {452, 401, 488, 366, 420, 515, 472}},
                 {"weekStepsNum", 66050},
                 {"weekDistanceNum", 47380},
                 {"averageSleepTime", 444},
                 {"lastSleepTime", 35},
                 {"earlyWakeTime", 390}},
      0, day);
}

// The interface language for one entry, given back after its pictures.
struct LanguageSwitch {
  // Empty when the preference had no value, which restore() must tell apart from a stored one.
  std::optional<base::json> previous;
  // Kept apart from the preference, since the tables' language is set by its own call and need not
  // match it.
  std::string previousTables;
  void set(const char* language) {
    platform::Preferences& standard = platform::Preferences::standard();
    previous = standard.objectForKey(kLanguagesKey);
    standard.setObjectForKey(base::json::array({language}), kLanguagesKey);
    // Read before the next line replaces it; afterwards the old language would be lost.
    previousTables = base::localizationLanguage();
    base::setLocalizationLanguage(language);
  }
  void restore() const {
    base::setLocalizationLanguage(previousTables);
    platform::Preferences& standard = platform::Preferences::standard();
    // A preference that was absent is removed again, so that the switched language does not stay
    // behind as a stored choice.
    if (previous) {
      standard.setObjectForKey(*previous, kLanguagesKey);
    } else {
      standard.removeObjectForKey(kLanguagesKey);
    }
  }
};

// Once laid out, the picture the card would share covers the window.
template <class Card, class Picture>
void coverWithPicture(const std::shared_ptr<Card>& card, const WindowPtr& window, Picture picture) {
  // The closure holds the card weakly and so does not keep it alive; once the card is gone it
  // answers with no picture.
  std::weak_ptr<Card> weakCard = card;
  ui::coverWithPicture(window, [weakCard, picture]() -> std::optional<base::Bytes> {
    auto shown = weakCard.lock();
    if (!shown) return std::nullopt;
    // The card is dereferenced first because a shared_ptr has no ->* operator for a pointer to a
    // member function.
    return ((*shown).*picture)();
  });
}

ui::GalleryEntry dayCard(std::string name, std::string state, bool shared) {
  ui::GalleryEntry entry;
  entry.name = std::move(name);
  entry.screen = "day-share-card";
  entry.state = std::move(state);
  entry.opensOnDataWorld = true;
  // Held by both closures through the shared pointer, so tearDown sees what build saved.
  auto language = std::make_shared<LanguageSwitch>();
  entry.build = [shared, language](const WindowPtr& window) -> std::shared_ptr<void> {
    language->set("zh-Hans");
    // The day's sentence is drawn at random: the same one on every run.
    base::Random::Pin pin(7);
    // The pin is a local of build, so everything that draws the sentence has to happen before
    // build returns. The model is therefore set and the view asked for here.
    auto card = std::make_shared<KVDayShareViewController>();
    card->setDayModel(galleryDay());
    window->setRootViewController(card);
    (void)card->view();
    // The card is built the same way in both cases; a shared entry only adds the picture on top.
    if (shared) coverWithPicture(card, window, &KVDayShareViewController::zrShareImageWithImageData);
    return card;
  };
  entry.tearDown = [language] { language->restore(); };
  return entry;
}

ui::GalleryEntry weekCard(std::string name, std::string state, int64_t type, const char* languageCode, bool shared) {
  ui::GalleryEntry entry;
  entry.name = std::move(name);
  entry.screen = "week-share-card";
  entry.state = std::move(state);
  entry.opensOnDataWorld = true;
  auto language = std::make_shared<LanguageSwitch>();
  entry.build = [type, languageCode, shared, language](const WindowPtr& window) -> std::shared_ptr<void> {
    language->set(languageCode);
    base::Random::Pin pin(7);
    auto card = std::make_shared<KVWeekShareViewController>();
    card->setWeekModel(galleryWeek());
    // Type and model are both set before the window gets the card, so its view is first asked for
    // with them in place.
    card->setType(type);
    window->setRootViewController(card);
    (void)card->view();
    if (shared) coverWithPicture(card, window, &KVWeekShareViewController::kvShareButtonViewContentImageWithImageData);
    return card;
  };
  entry.tearDown = [language] { language->restore(); };
  return entry;
}

}  // namespace

base::Status addDayWeekGalleryEntries(ui::Gallery& gallery) {
  using Week = KVWeekShareViewController;
  // Each add is an argument of keep, so it runs even when an earlier one has failed, and the
  // entries go in as written. The week card comes in eight forms: activity or sleep, Chinese or
  // English, on screen or as shared.
  return ui::Registrations()
      .keep(addPageGalleryEntries(gallery))
      .keep(addScreenGalleryEntries(gallery))
      .keep(gallery.add(dayCard("detail-day-share", "on screen with its buttons", false)))
      .keep(gallery.add(dayCard("detail-day-share-shared", "as shared, with the QR strip", true)))
      .keep(gallery.add(
          weekCard("detail-week-share-steps-zh", "activity, two title lines", Week::kTypeActivity, "zh-Hans", false)))
      .keep(gallery.add(
          weekCard("detail-week-share-steps-zh-shared", "activity as shared", Week::kTypeActivity, "zh-Hans", true)))
      .keep(
          gallery.add(weekCard("detail-week-share-steps-en", "activity in English", Week::kTypeActivity, "en", false)))
      .keep(gallery.add(weekCard("detail-week-share-steps-en-shared", "activity in English as shared",
                                 Week::kTypeActivity, "en", true)))
      .keep(gallery.add(
          weekCard("detail-week-share-sleep-zh", "sleep, two title lines", Week::kTypeSleep, "zh-Hans", false)))
      .keep(gallery.add(
          weekCard("detail-week-share-sleep-zh-shared", "sleep as shared", Week::kTypeSleep, "zh-Hans", true)))
      .keep(gallery.add(weekCard("detail-week-share-sleep-en", "sleep in English", Week::kTypeSleep, "en", false)))
      .keep(gallery.add(
          weekCard("detail-week-share-sleep-en-shared", "sleep in English as shared", Week::kTypeSleep, "en", true)))
      .status();
}

}  // namespace screens::dayweek
