/*
 * Registers sample states of the profile screens with a gallery: sign-in, welcome, profile form,
 * weight ruler and nickname, followed by the avatar, e-mail and me groups. Each helper packs a
 * screen into an entry whose build closure sets up state and shows the screen, and whose tearDown,
 * where there is one, puts state back. The user profile, default locale, scale flag and progress
 * message are shared by the whole program, so a change left in place would show in later entries.
 * Build must run before tearDown, because the values to restore are read in build.
 */
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/Calendar.h"
#include "foundation/KVUserInfo.h"
#include "foundation/StoreCoder.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "scalecontrol/KVScaleInfo.h"
#include "screens/common/KVProfileDetailCellModel.h"
#include "screens/common/KVProfileDetailForm.h"
#include "screens/common/KVProfileDetailRulerCell.h"
#include "screens/profile/gallery/AvatarGallery.h"
#include "screens/profile/gallery/EmailGallery.h"
#include "screens/profile/KVLoginViewController.h"
#include "screens/profile/KVNicknameViewController.h"
#include "screens/profile/KVProfileDetailViewController.h"
#include "screens/profile/KVWelcomeViewController.h"
#include "screens/profile/gallery/MeGallery.h"
#include "screens/profile/ProfileScreens.h"
#include "ui/Gallery.h"
#include "ui/hud/ZRProgressHUD.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

namespace screens::profile {

namespace {

using WindowPtr = std::shared_ptr<platform::ui::Window>;
using platform::ui::Rect;

// Fills the parts common to the entries made here; tearDown and opensOnDataWorld keep their
// defaults until a caller sets them on the result.
ui::GalleryEntry entry(std::string name, std::string screen, std::string state,
                       std::function<std::shared_ptr<void>(const WindowPtr&)> build,
                       std::vector<double> instants = {1}) {
  ui::GalleryEntry made;
  made.name = std::move(name);
  made.screen = std::move(screen);
  made.state = std::move(state);
  made.build = std::move(build);
  made.instants = std::move(instants);
  return made;
}

// The sign-in screen in a region, as the login manager shows it.
ui::GalleryEntry loginEntry(std::string name, std::string state, const char* region,
                            std::function<void(KVLoginViewController&)> then) {
  // Filled in build and read in tearDown. The closures hold it by shared pointer, so copying the
  // entry into the list further down still leaves both with the same string.
  auto locale = std::make_shared<std::string>();
  ui::GalleryEntry made =
      entry(std::move(name), "sign-in", std::move(state),
            [region, locale, then = std::move(then)](const WindowPtr& window) -> std::shared_ptr<void> {
              *locale = base::Calendar::defaultLocale();
              // Comes after the old locale is stored and before the controller is made, which
              // thereby starts in the entry's region. `region` is captured as a bare pointer, so
              // callers have to pass text that lives on, such as a literal.
              base::Calendar::setDefaultLocale(region);
              auto screen = std::make_shared<KVLoginViewController>();
              screen->setAnimationType(KVLoginAnimationTypeLaunch);
              auto navigation = ui::showInNavigation(window, screen);
              navigation->setNavigationBarHidden(true);
              // An empty function counts as false, so entries given {} leave the screen as it
              // opens. The step runs after the screen has been handed to the window.
              if (then) then(*screen);
              return navigation;
            },
            {1.5});
  made.tearDown = [locale] {
    base::Calendar::setDefaultLocale(*locale);
    // The signing-in entry raises a progress message, and nothing else in that entry takes it
    // down.
    ZRProgressHUD::dismiss();
  };
  return made;
}

// The profile form of a mode on the demo user's profile; `prepare` runs
// before it shows, `then` after.
// A ruler shown writes its value into the shared profile, unsaved: the
// profile as it was before the entry is put back after it, so the next entry
// sees the user as they are.
class KeptProfile {
 public:
  // Writes the profile into a coder and keeps the coder's values, so what comes back is as
  // complete as KVUserInfo's own encoding. Call it before putBack, which would otherwise feed a
  // default, empty json to the profile.
  void keep() {
    foundation::StoreCoder coder;
    KVUserInfo::defaultUserInfo()->encodeWithCoder(coder);
    values_ = coder.values();
  }
  void putBack() const {
    const foundation::StoreCoder coder(values_);
    KVUserInfo::defaultUserInfo()->initWithCoder(coder);
  }

 private:
  base::json values_;
};

ui::GalleryEntry formEntry(std::string name, std::string state, uint64_t viewType, bool scaleBound,
                           std::function<void()> prepare, std::function<void(KVProfileDetailViewController&)> then) {
  // Copies of the entry share this one snapshot; with a separate object in each closure, build
  // would fill its own and tearDown would restore an empty one.
  auto kept = std::make_shared<KeptProfile>();
  ui::GalleryEntry made = entry(std::move(name), "profile form", std::move(state),
                                [viewType, scaleBound, prepare = std::move(prepare), then = std::move(then),
                                 kept](const WindowPtr& window) -> std::shared_ptr<void> {
                                  // First of all, so that the snapshot predates what `prepare` and
                                  // the form write.
                                  kept->keep();
                                  KVScaleInfo::defaultScaleInfo()->updateScaleHasBind(scaleBound);
                                  if (prepare) prepare();
                                  auto form = std::make_shared<KVProfileDetailViewController>();
                                  form->setViewType(viewType);
                                  auto navigation =
                                      ui::showInNavigation(window, platform::ui::ViewController::create());
                                  navigation->pushViewController(form, false);
                                  // Loading and layout are forced now because `then` may tap rows
                                  // at once, and tapRows dereferences the form's table.
                                  form->loadViewIfNeeded();
                                  window->layoutIfNeeded();
                                  if (then) then(*form);
                                  return navigation;
                                });
  made.opensOnDataWorld = true;
  made.tearDown = [kept] {
    // The snapshot covers only KVUserInfo, so the scale flag is set apart from it, back to true.
    KVScaleInfo::defaultScaleInfo()->updateScaleHasBind(true);
    kept->putBack();
  };
  return made;
}

void tapRows(KVProfileDetailViewController& form, std::initializer_list<size_t> rows) {
  // Calls the form's selection handler directly, in section 0 and in the given order. {2, 4, 5, 6}
  // makes four taps, each handled before the next, so what stays on show is the state after row 6.
  for (size_t row : rows) form.tableViewDidSelectRowAtIndexPath(*form.tableView(), platform::ui::IndexPath{0, row});
}

// A ruler row under a value label, as the forms show it.
class RulerStage final : public platform::ui::ViewController, public KVProfileDetailForm {
 public:
  explicit RulerStage(std::string shown) : shown_(std::move(shown)) {}
  std::shared_ptr<platform::ui::Label> valueLabelForItemType(int64_t) override { return label_; }
  void recordItemType(int64_t) override {}
  platform::ui::Color yellowColor() const override { return KVAppColor::kvAppTintColor(); }
  bool isViewTypeEdit() const override { return false; }
  void updateBtnFinishedEnabled() override {}

 protected:
  void viewDidLoad() override {
    ViewController::viewDidLoad();
    const double width = view()->bounds().size.width;
    view()->setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());
    label_ = platform::ui::Label::create(Rect::make(16, 200, width - 32, 72));
    label_->setTextAlignment(platform::ui::TextAlignment::right);
    // The text is what tells the three ruler entries apart, so it is in place before the cell is
    // configured.
    label_->setText(shown_);
    label_->setBackgroundColor(platform::ui::Color::white());
    view()->addSubview(label_);
    cell_ = platform::ui::TableViewCell::make<KVProfileDetailRulerCell>(platform::ui::TableViewCellStyle::plain,
                                                                        KVProfileDetailRulerCell::kWeightIdentifier);
    // Directly under the label, whose lower edge is at 200 + 72 = 272.
    cell_->setFrame(Rect::make(0, 272, width, KVProfileDetailViewController::kRowHeight));
    // Has to precede configureWithModel, so that the cell can reach the stage and its label while
    // it sets itself up.
    cell_->controller = std::static_pointer_cast<KVProfileDetailForm>(selfAs<RulerStage>());
    view()->addSubview(cell_);
    cell_->configureWithModel(KVProfileDetailCellModel::initWithIconNameItemNameItemTypeAccessoryType(
        "", "", KVProfileDetailItemTypeWeight, KVProfileDetailAccessoryTypeRuler));
  }

 private:
  std::string shown_;
  std::shared_ptr<platform::ui::Label> label_;
  std::shared_ptr<KVProfileDetailRulerCell> cell_;
};

ui::GalleryEntry rulerEntry(std::string name, std::string state, std::string shown) {
  auto kept = std::make_shared<KeptProfile>();
  ui::GalleryEntry made = entry(std::move(name), "weight ruler", std::move(state),
                                [shown, kept](const WindowPtr& window) -> std::shared_ptr<void> {
                                  kept->keep();
                                  auto stage = std::make_shared<RulerStage>(shown);
                                  window->setRootViewController(stage);
                                  return stage;
                                });
  made.opensOnDataWorld = true;
  made.tearDown = [kept] { kept->putBack(); };
  return made;
}

ui::GalleryEntry nicknameEntry(std::string name, std::string state, std::string nickname) {
  auto kept = std::make_shared<std::string>();
  ui::GalleryEntry made = entry(std::move(name), "nickname", std::move(state),
                                [nickname, kept](const WindowPtr& window) -> std::shared_ptr<void> {
                                  *kept = KVUserInfo::defaultUserInfo()->getUserNickName();
                                  // Set before the controller exists, so that it opens on the
                                  // entry's name; an empty one gives the state with save off.
                                  KVUserInfo::defaultUserInfo()->setNickName(nickname);
                                  auto navigation =
                                      ui::showInNavigation(window, platform::ui::ViewController::create());
                                  navigation->pushViewController(std::make_shared<KVNicknameViewController>(), false);
                                  return navigation;
                                });
  made.opensOnDataWorld = true;
  made.tearDown = [kept] { KVUserInfo::defaultUserInfo()->setNickName(*kept); };
  return made;
}

}  // namespace

base::Status addProfileGalleryEntries(ui::Gallery& gallery) {
  // Used by the new-profile entry alone, to pass the real nickname from its `prepare` to its
  // `then`; a shared pointer because both may run after this function has returned.
  auto kept = std::make_shared<std::string>();
  std::vector<ui::GalleryEntry> entries = {
      loginEntry("login-china", "China, launch", "zh_Hans_CN", {}),
      loginEntry("login-privacy", "elsewhere: the privacy panel first", "en_US", {}),
      loginEntry("login-facebook", "after the agreement: the Facebook panel", "en_US",
                 [](KVLoginViewController& screen) { screen.agreePrivacyButtonAction(); }),
      loginEntry("login-signing-in", "signing in", "zh_Hans_CN",
                 [](KVLoginViewController& screen) {
                   screen.visibleViewType = KVLoginVisibleViewTypeSigningIn;
                   screen.reloadContentView();
                   ZRProgressHUD::showHUDWithStatus("Signing in…");
                 }),
      entry("welcome", "welcome", "first sign-in",
            [](const WindowPtr& window) -> std::shared_ptr<void> {
              auto navigation = ui::showInNavigation(window, std::make_shared<KVWelcomeViewController>());
              navigation->setNavigationBarHidden(true);
              return navigation;
            }),
      // Without the sign-in's nickname; the demo user's comes back once it shows.
      formEntry(
          "profile-form-new", "first completion, nothing given", 1, false,
          [kept] {
            *kept = KVUserInfo::defaultUserInfo()->getUserNickName();
            // Emptied before the form loads and set back once it has been laid out, so the form
            // opens without a name while the profile holds it again. The snapshot was taken before
            // this line, so tearDown restores the real name as well.
            KVUserInfo::defaultUserInfo()->setNickName("");
          },
          [kept](KVProfileDetailViewController&) { KVUserInfo::defaultUserInfo()->setNickName(*kept); }),
      formEntry("profile-form-given", "first completion, all given, step ruler open", 1, false, {},
                [](KVProfileDetailViewController& form) {
                  tapRows(form, {2, 4, 5, 6});
                }),
      formEntry("profile-form-edit-6", "edit, six rows, height ruler open", 0, false, {},
                [](KVProfileDetailViewController& form) { tapRows(form, {4}); }),
      formEntry("profile-form-edit-8", "edit with a scale, eight rows, birthday ruler open", 0, true, {},
                [](KVProfileDetailViewController& form) { tapRows(form, {3}); }),
      rulerEntry("ruler-weight-start", "at 3 kg (major 0)", "3.00 kg"),
      rulerEntry("ruler-weight-mid-step", "at 60.50 kg (a mid step)", "60.50 kg"),
      rulerEntry("ruler-weight-last", "at 635 kg (the last major)", "635.00 kg"),
      nicknameEntry("nickname-empty", "no nickname: save off", ""),
      nicknameEntry("nickname-filled", "a nickname: save on", "Ann Lee"),
  };
  for (auto& made : entries) {
    // Stops at the first refusal and returns its status; nothing here takes back the entries added
    // before it. Moving is fine because the list is not used again.
    if (base::Status added = gallery.add(std::move(made)); !added.ok()) return added;
  }
  if (base::Status added = addAvatarGalleryEntries(gallery); !added.ok()) return added;
  if (base::Status added = addEmailGalleryEntries(gallery); !added.ok()) return added;
  return addMeGalleryEntries(gallery);
}

}  // namespace screens::profile
