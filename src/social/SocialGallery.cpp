#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/Calendar.h"
#include "platform/Preferences.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "social/KVShareButton.h"
#include "social/Social.h"
#include "social/ZRShareActivityView.h"
#include "social/ZRShareActivityViewItem.h"
#include "ui/Gallery.h"
#include "ui/hud/ZRProgressHUD.h"
#include "ui/style/KVAppFonts.h"

namespace social {

namespace {

using platform::ui::Rect;
using WindowPtr = std::shared_ptr<platform::ui::Window>;

// Everything but WeChat is on the phone.
constexpr uint64_t kWithoutWeChat = ZRShareEnablePlatformAlways | ZRShareEnablePlatformQQ |
                                    ZRShareEnablePlatformWeibo | ZRShareEnablePlatformFacebook;
constexpr const char* kLanguagesKey = "AppleLanguages";

// The phone's locale for one entry, given back after its pictures.
struct LocaleSwitch {
  std::string previous;
  void set(const std::string& locale) {
    previous = base::Calendar::defaultLocale();
    base::Calendar::setDefaultLocale(locale);
  }
  void restore() const { base::Calendar::setDefaultLocale(previous); }
};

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
  auto locale = std::make_shared<LocaleSwitch>();
  entry.build = [shot, locale](const WindowPtr& window) -> std::shared_ptr<void> {
    locale->set(shot.locale);
    auto item = ZRShareActivityViewItem::initWithShareActivityTypeEnablePlatform(ZRShareActivityTypeAll,
                                                                                 kWithoutWeChat);
    auto sheet = ZRShareActivityView::initWithActivityViewItemDelegate(item, {});
    sheet->showInView(window);
    if (shot.tapGreyedMoments) sheet->collectionViewDidSelectItemAtIndexPath(*sheet->myCollectionView(), {0, 1});
    return sheet;
  };
  entry.tearDown = [locale] {
    locale->restore();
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
  auto previous = std::make_shared<std::optional<base::json>>();
  entry.build = [language, previous](const WindowPtr& window) -> std::shared_ptr<void> {
    platform::Preferences& standard = platform::Preferences::standard();
    *previous = standard.objectForKey(kLanguagesKey);
    standard.setObjectForKey(base::json::array({language}), kLanguagesKey);
    const Rect bounds = window->bounds();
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
    if (*previous) {
      standard.setObjectForKey(**previous, kLanguagesKey);
    } else {
      standard.removeObjectForKey(kLanguagesKey);
    }
  };
  return entry;
}

}  // namespace

base::Status addSocialGalleryEntries(ui::Gallery& gallery) {
  std::vector<ui::GalleryEntry> entries;
  entries.push_back(sheetEntry({"share-sheet-china", "in China, WeChat missing", "zh_CN", {0.5}}));
  entries.push_back(sheetEntry({"share-sheet-elsewhere", "elsewhere, WeChat missing", "en_US", {0.5}}));
  entries.push_back(sheetEntry({"share-sheet-sliding", "sliding in", "en_US", {0.1}}));
  entries.push_back(
      sheetEntry({"share-sheet-please-install", "Moments tapped without WeChat", "en_US", {0.5}, true}));
  entries.push_back(barEntry("share-bar-five", "simplified Chinese: five buttons", "zh-Hans"));
  entries.push_back(barEntry("share-bar-three", "other languages: three buttons", "en"));
  for (ui::GalleryEntry& entry : entries) {
    if (base::Status added = gallery.add(std::move(entry)); !added.ok()) return added;
  }
  return {};
}

}  // namespace social
