/*
 * Builds gallery entries that show the sharing screens with fixed content. Each helper fills in an
 * entry with a build function, which sets up the window and returns the objects it made, and a
 * tearDown, which deals with the process-wide settings that build changed. The sheet and bar
 * entries pass the saved setting from build to tearDown through a shared pointer, so build has to
 * run first. The finished entries go to the gallery in order, up to the first refusal.
 */
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/Calendar.h"
#include "platform/Preferences.h"
#include "platform/graphics/Image.h"
#include "platform/social/ComposeSheet.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "social/KVShareButton.h"
#include "social/Social.h"
#include "social/ZRShareActivityView.h"
#include "social/ZRShareActivityViewItem.h"
#include "social/ZRTwitterHandler.h"
#include "ui/Gallery.h"
#include "ui/hud/ZRProgressHUD.h"
#include "ui/style/KVAppFonts.h"

namespace social {

namespace {

using platform::ui::Rect;
using WindowPtr = std::shared_ptr<platform::ui::Window>;

// Everything but WeChat is on the phone.
constexpr uint64_t kWithoutWeChat =
    ZRShareEnablePlatformAlways | ZRShareEnablePlatformQQ | ZRShareEnablePlatformWeibo | ZRShareEnablePlatformFacebook;
constexpr const char* kLanguagesKey = "AppleLanguages";

// The phone's locale for one entry, given back after its pictures.
struct LocaleSwitch {
  std::string previous;
  // Each set needs its restore before the next one: a second set would save the first one's locale
  // as the previous and lose the original.
  void set(const std::string& locale) {
    previous = base::Calendar::defaultLocale();
    base::Calendar::setDefaultLocale(locale);
  }
  void restore() const { base::Calendar::setDefaultLocale(previous); }
};

// What sets one share-sheet entry apart from another. The build function keeps a copy of this
// struct and reads the locale pointer only when it runs, so the text must outlive the entry, as a
// string literal does.
struct SheetShot {
  const char* name;
  const char* state;
  const char* locale;
  std::vector<double> instants;
  bool tapGreyedMoments = false;
};

ui::GalleryEntry sheetEntry(const SheetShot& shot) {
  ui::GalleryEntry entry;
  entry.name = shot.name;
  entry.screen = "share-sheet";
  entry.state = shot.state;
  entry.instants = shot.instants;
  // Shared by both functions, so tearDown gives back what build saved. Captured by value, each
  // would have its own copy and tearDown would restore an empty name.
  auto locale = std::make_shared<LocaleSwitch>();
  entry.build = [shot, locale](const WindowPtr& window) -> std::shared_ptr<void> {
    // Set before the item and the sheet are made: the China entry and its counterpart elsewhere
    // pass them the same arguments and differ only in this locale.
    locale->set(shot.locale);
    auto item =
        ZRShareActivityViewItem::initWithShareActivityTypeEnablePlatform(ZRShareActivityTypeAll, kWithoutWeChat);
    auto sheet = ZRShareActivityView::initWithActivityViewItemDelegate(item, {});
    sheet->showInView(window);
    // The tap is made by calling the sheet's own selection method, with no touch involved. The
    // mask given to the item has no WeChat bit, which is the case this entry shows.
    if (shot.tapGreyedMoments) sheet->collectionViewDidSelectItemAtIndexPath(*sheet->myCollectionView(), {0, 1});
    // Whoever holds the returned pointer keeps the sheet alive, although its type is hidden.
    return sheet;
  };
  entry.tearDown = [locale] {
    locale->restore();
    // The progress view is shared by the whole process, so a toast left on it could show up in the
    // next entry.
    ZRProgressHUD::sharedView()->clearAll();
  };
  return entry;
}

// The bar under a page's text, in the interface language given.
ui::GalleryEntry barEntry(const char* name, const char* state, const char* language) {
  ui::GalleryEntry entry;
  entry.name = name;
  entry.screen = "share-bar";
  entry.state = state;
  // Filled in when build runs. An empty optional afterwards means the key had no value, which
  // tearDown must tell apart from a stored one.
  auto previous = std::make_shared<std::optional<base::json>>();
  entry.build = [language, previous](const WindowPtr& window) -> std::shared_ptr<void> {
    platform::Preferences& standard = platform::Preferences::standard();
    *previous = standard.objectForKey(kLanguagesKey);
    // Written after the old value is saved and before the bar is made, so that the bar is created
    // under the entry's language.
    standard.setObjectForKey(base::json::array({language}), kLanguagesKey);
    const Rect bounds = window->bounds();
    // Placed up from the bottom edge: in a window 800 high the caption covers 640 to 670 and the
    // bar 680 to 780, which leaves 10 between them and 20 below.
    auto caption = platform::ui::Label::create(Rect::make(20, bounds.size.height - 160, bounds.size.width - 40, 30));
    caption->setText("Share your week");
    caption->setFont(KVAppFonts::systemFontOfSize(15));
    caption->setTextAlignment(platform::ui::TextAlignment::center);
    window->addSubview(caption);
    auto bar = KVShareButton::initWithFrame(Rect::make(0, bounds.size.height - 120, bounds.size.width, 100));
    window->addSubview(bar);
    return bar;
  };
  entry.tearDown = [previous] {
    platform::Preferences& standard = platform::Preferences::standard();
    // A key that was absent is removed again, or the entry's language would stay in force. If
    // build never ran, this also takes the removal branch, even when a language is set.
    if (*previous) {
      standard.setObjectForKey(**previous, kLanguagesKey);
    } else {
      standard.removeObjectForKey(kLanguagesKey);
    }
  };
  return entry;
}

// A run shared as a web page: a text, a picture and the page's address.
class RunPage final : public ZRSocialShareWebPageProtocol {
 public:
  std::string zrShareWebPageWithTitle() override { return "Morning run"; }
  std::string zrShareWebPageWithDescription() override { return "5.2 km in 27:41"; }
  // Drawn and encoded anew on every call; nothing is cached.
  std::optional<base::Bytes> zrShareWebPageWithImageData() override { return sunrise(); }
  std::string zrShareWebPageWithWebpageUrl() override { return "https://run.example.com/r/0712"; }
  std::string zrShareWebPageWithObjectID() override { return "20260302-0712"; }
  std::optional<std::string> zrShareWebPageText() override {
    return "Morning run along the river: 5.2 km in 27:41, my best pace this month.";
  }

 private:
  // A sky from deep blue to orange over a dark band of land.
  static base::Bytes sunrise() {
    using platform::graphics::Image;
    constexpr int kWidth = 320;
    constexpr int kHeight = 240;
    Image picture = Image::blank(kWidth, kHeight).value();
    for (int y = 0; y < kHeight; ++y) {
      // Runs from 0 in the top row to 239/240 in the last, which keeps each channel within a byte.
      // Halfway down, at row 120, t is 0.5 and the sky is 147, 110, 90.
      const double t = static_cast<double>(y) / kHeight;
      // Integer arithmetic puts the limit at 180, so the land is rows 181 to 239.
      const bool land = y > kHeight * 3 / 4;
      for (int x = 0; x < kWidth; ++x) {
        const platform::graphics::Rgba sky{static_cast<uint8_t>(40 + 215 * t), static_cast<uint8_t>(60 + 100 * t),
                                           static_cast<uint8_t>(140 - 100 * t), 255};
        picture.setPixel(x, y, land ? platform::graphics::Rgba{30, 40, 35, 255} : sky);
      }
    }
    const std::string jpeg = picture.jpegData(0.9).value();
    return base::Bytes(jpeg.begin(), jpeg.end());
  }
};

// The Twitter handler's compose sheet over the sharing screen.
ui::GalleryEntry composeSheetEntry() {
  ui::GalleryEntry entry;
  entry.name = "compose-sheet";
  entry.screen = "compose-sheet";
  entry.state = "text, image and link";
  entry.build = [](const WindowPtr& window) -> std::shared_ptr<void> {
    auto screen = platform::ui::ViewController::create();
    screen->view()->setBackgroundColor(platform::ui::Color::white());
    // The screen is put in the window before the share starts, because it is the controller the
    // share is given.
    window->setRootViewController(screen);
    // Availability is a static setting, turned on before the share call and outlasting this entry
    // until tearDown turns it off.
    platform::social::ComposeSheet::setAvailableForServiceType(platform::social::ComposeSheet::kServiceTypeTwitter,
                                                               true);
    auto handler = std::make_shared<ZRTwitterHandler>();
    handler->shareWithControllerShareSceneContentTypeProtocolHandler(
        screen.get(), ZRShareSceneTwitter, ZRShareContentTypeWebPage, std::make_shared<RunPage>(),
        [](uint64_t, uint64_t, uint64_t, const std::optional<base::Error>&) {});
    // One returned pointer owns both objects. The share call received the screen only as a raw
    // pointer, and the handler's local reference ends with this function.
    return std::make_shared<
        std::pair<std::shared_ptr<platform::ui::ViewController>, std::shared_ptr<ZRTwitterHandler>>>(screen, handler);
  };
  entry.tearDown = [] {
    // Goes to false whatever it was before, so any other entry that needs the service has to turn
    // it on itself.
    platform::social::ComposeSheet::setAvailableForServiceType(platform::social::ComposeSheet::kServiceTypeTwitter,
                                                               false);
  };
  return entry;
}

}  // namespace

base::Status addSocialGalleryEntries(ui::Gallery& gallery) {
  std::vector<ui::GalleryEntry> entries;
  entries.push_back(sheetEntry({"share-sheet-china", "in China, WeChat missing", "zh_CN", {0.5}}));
  entries.push_back(sheetEntry({"share-sheet-elsewhere", "elsewhere, WeChat missing", "en_US", {0.5}}));
  // The early instant catches the sheet still moving; the other sheet entries use 0.5.
  entries.push_back(sheetEntry({"share-sheet-sliding", "sliding in", "en_US", {0.1}}));
  entries.push_back(sheetEntry({"share-sheet-please-install", "Moments tapped without WeChat", "en_US", {0.5}, true}));
  entries.push_back(barEntry("share-bar-five", "simplified Chinese: five buttons", "zh-Hans"));
  entries.push_back(barEntry("share-bar-three", "other languages: three buttons", "en"));
  entries.push_back(composeSheetEntry());
  for (ui::GalleryEntry& entry : entries) {
    // Each entry is moved into the gallery. When one is refused, the later ones are not tried and
    // nothing here takes back those already added.
    if (base::Status added = gallery.add(std::move(entry)); !added.ok()) return added;
  }
  return {};
}

}  // namespace social
