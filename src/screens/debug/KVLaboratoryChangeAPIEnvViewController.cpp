/*
 * Lets a tester switch the API environment and edit the URLs of the custom one. The three
 * environment buttons set the network layer's value and then call showCurrentApiEnv, which reads
 * it back and refreshes the label and fields. Custom URLs come from a preferences suite, or from
 * the live URLs when nothing usable is stored. Confirm passes the typed URLs to the network layer
 * before storing them, and editing a field lowers the report overlay's window through the
 * installed KVLabButtonHooker.
 */
#include "screens/debug/KVLaboratoryChangeAPIEnvViewController.h"

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "cloud/network/KVNetworkCommon.h"
#include "platform/Console.h"
#include "platform/Preferences.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "screens/debug/KVLabButtonHooker.h"
#include "ui/dialogs/KVAlertView.h"

using platform::ui::Rect;

namespace {

constexpr double kMargin = 16;
constexpr double kRowHeight = 36;
// The network layer's host fields hold at most this many bytes of text.
constexpr size_t kMaxUrlBytes = 127;

// The order is the slot order shared by the text fields, the stored array and the refusal
// messages; there must be a name for every index below kUrlCount.
const char* const kFieldNames[] = {"application CN", "application US", "run CN", "run US"};

}  // namespace

std::shared_ptr<platform::ui::Button> KVLaboratoryChangeAPIEnvViewController::makeButton(
    const std::string& title, const std::string& id, void (KVLaboratoryChangeAPIEnvViewController::*action)()) {
  auto button = platform::ui::Button::create();
  button->setTitle(title, platform::ui::ControlState::normal);
  button->setBackgroundColor(platform::ui::Color{0, 0.478, 1, 1});
  button->setAccessibilityIdentifier(id);
  button->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
  // The button's action reaches the screen weakly and calls the given member function only while
  // the screen still exists.
  auto weak = weakSelfAs<KVLaboratoryChangeAPIEnvViewController>();
  button->addAction([weak, action] {
    if (auto self = weak.lock()) ((*self).*action)();
  });
  return button;
}

void KVLaboratoryChangeAPIEnvViewController::loadView() {
  const Rect screen = platform::ui::Screen::main().bounds();
  const double width = screen.size.width - 2 * kMargin;
  auto root = platform::ui::View::create(screen);
  root->setBackgroundColor(platform::ui::Color::white());
  double y = 72;
  currentEnv = platform::ui::Label::create(Rect::make(kMargin, y, width, kRowHeight));
  currentEnv->setAccessibilityIdentifier(kLabelId);
  currentEnv->setTextAlignment(platform::ui::TextAlignment::center);
  root->addSubview(currentEnv);
  y += kRowHeight + 8;
  // Three buttons with two gaps of 8: on a 375-point screen the width is 343 and a third is 109,
  // so they start at 16, 133 and 250 and the last ends at 359, again 16 from the edge.
  const double third = (width - 16) / 3;
  auto dev = makeButton("DEV", kDevId, &KVLaboratoryChangeAPIEnvViewController::setApiDev);
  auto live = makeButton("LIVE", kLiveId, &KVLaboratoryChangeAPIEnvViewController::setApiAlive);
  auto custom = makeButton("CUSTOM", kCustomId, &KVLaboratoryChangeAPIEnvViewController::setApiCustom);
  dev->setFrame(Rect::make(kMargin, y, third, kRowHeight));
  live->setFrame(Rect::make(kMargin + third + 8, y, third, kRowHeight));
  custom->setFrame(Rect::make(kMargin + 2 * (third + 8), y, third, kRowHeight));
  root->addSubview(dev);
  root->addSubview(live);
  root->addSubview(custom);
  y += kRowHeight + 16;

  // Tall enough for six rows, 5 * 44 + 36 = 256. With four fields the Confirm and Reset row starts
  // at 176 and ends at 212, inside the box, so its buttons can be touched.
  auto customBox = platform::ui::View::create(Rect::make(0, y, screen.size.width, 5 * (kRowHeight + 8) + kRowHeight));
  double boxY = 0;
  // Emptied first, so that loading the view again does not leave fields of the old view in the
  // list.
  urlTextFields.clear();
  for (size_t i = 0; i < kUrlCount; ++i) {
    auto field = platform::ui::TextField::create(Rect::make(kMargin, boxY, width, kRowHeight));
    field->borderStyle = platform::ui::TextBorderStyle::roundedRect;
    field->setPlaceholder(kFieldNames[i]);
    field->setFont(platform::ui::Font::systemFontOfSize(12));
    field->setAccessibilityIdentifier("env.url" + std::to_string(i));
    customBox->addSubview(field);
    urlTextFields.push_back(field);
    boxY += kRowHeight + 8;
  }
  auto confirm = makeButton("Confirm", kConfirmId, &KVLaboratoryChangeAPIEnvViewController::confirmAction);
  auto reset = makeButton("Reset", kResetId, &KVLaboratoryChangeAPIEnvViewController::resetAction);
  confirm->setFrame(Rect::make(kMargin, boxY, (width - 8) / 2, kRowHeight));
  reset->setFrame(Rect::make(kMargin + (width + 8) / 2, boxY, (width - 8) / 2, kRowHeight));
  customBox->addSubview(confirm);
  customBox->addSubview(reset);
  root->addSubview(customBox);
  // Hiding this one box hides the fields and both buttons with it.
  customElements = {customBox};
  setView(root);
}

void KVLaboratoryChangeAPIEnvViewController::viewDidLoad() {
  auto suite = platform::Preferences::suite(kSuiteName);
  // Without the suite the screen still works: userdefault stays empty, storedUrls finds nothing
  // and store does nothing.
  if (suite.ok()) {
    userdefault = suite.value();
  } else {
    platform::Console::write("CustomUrlKey: " + suite.error().message);
  }
  auto self = selfAs<KVLaboratoryChangeAPIEnvViewController>();
  // Makes textFieldShouldBeginEditing run for these fields.
  for (const auto& field : urlTextFields) field->delegate = self;
  // Indices 0 to 2 are read unchecked, so the network layer has to supply at least three URLs.
  const std::vector<std::string> live = KVNetworkCommon::liveEntryUrls();
  // The same live run host fills both run slots.
  aliveUrls = {live[0], live[1], live[2], live[2]};
  // Comes last, because it reads both the suite and aliveUrls, which are filled above.
  showCurrentApiEnv();
}

void KVLaboratoryChangeAPIEnvViewController::viewWillDisappear(bool animated) {
  ViewController::viewWillDisappear(animated);
  // Undoes the lowering done when a field began editing, so the overlay does not stay low after
  // this screen has gone.
  if (auto hooker = KVLabButtonHooker::installedHooker()) hooker->setNeedLowerWindowLevel(false);
}

// Returns the stored list only if it is usable as a whole: one element that is not text discards
// all of it, so stored and default URLs are never mixed. No value is given when the suite or key
// is absent, and the caller falls back to the defaults.
std::optional<std::vector<std::string>> KVLaboratoryChangeAPIEnvViewController::storedUrls() const {
  if (!userdefault) return std::nullopt;
  auto stored = userdefault->objectForKey(kUrlsKey);
  if (!stored) return std::nullopt;
  if (!stored->is_array() || stored->size() < kUrlCount) {
    platform::Console::write(
        base::stringWithFormat("CustomUrlKey: the stored value is not an array of %d URLs (%@); the defaults are shown",
                               int(kUrlCount), stored->dump()));
    return std::nullopt;
  }
  std::vector<std::string> urls;
  for (size_t i = 0; i < stored->size(); ++i) {
    const auto& element = (*stored)[i];
    if (!element.is_string()) {
      platform::Console::write(base::stringWithFormat(
          "CustomUrlKey: stored element %d is not a text (%@); the defaults are shown", int(i), element.dump()));
      return std::nullopt;
    }
    urls.push_back(element.get<std::string>());
  }
  // A longer list is still accepted: of five stored URLs all five are returned, and
  // showCurrentApiEnv puts the first four into the fields.
  if (urls.size() > kUrlCount) {
    platform::Console::write(base::stringWithFormat("CustomUrlKey: %d stored URLs, the first %d are shown",
                                                    int(urls.size()), int(kUrlCount)));
  }
  return urls;
}

// The one place that brings the screen in line with the network layer. An environment other than
// the three known ones leaves the label's text as it was and hides the custom box.
void KVLaboratoryChangeAPIEnvViewController::showCurrentApiEnv() {
  const int64_t env = KVNetworkCommon::getEnv();
  if (env == KVApiEnvironmentStaging) currentEnv->setText("APIDEV");
  if (env == KVApiEnvironmentLive) currentEnv->setText("APILIVE");
  if (env == KVApiEnvironmentCustom) currentEnv->setText("APICUSTOM");
  const bool custom = env == KVApiEnvironmentCustom;
  for (const auto& element : customElements) element->setHidden(!custom);
  // Outside the custom environment the fields are hidden, so their texts are left alone and the
  // preferences are not read.
  if (!custom) return;
  const std::vector<std::string> urls = storedUrls().value_or(aliveUrls);
  // Bounded by both lists, so neither is read past its end when their lengths differ.
  for (size_t i = 0; i < urlTextFields.size() && i < urls.size(); ++i) urlTextFields[i]->setText(urls[i]);
}

void KVLaboratoryChangeAPIEnvViewController::setApiAlive() {
  KVNetworkCommon::setEnv(KVApiEnvironmentLive);
  showCurrentApiEnv();
}

void KVLaboratoryChangeAPIEnvViewController::setApiDev() {
  KVNetworkCommon::setEnv(KVApiEnvironmentStaging);
  showCurrentApiEnv();
}

void KVLaboratoryChangeAPIEnvViewController::setApiCustom() {
  KVNetworkCommon::setEnv(KVApiEnvironmentCustom);
  showCurrentApiEnv();
}

void KVLaboratoryChangeAPIEnvViewController::store(const std::vector<std::string>& urls) {
  // The suite could not be opened; there is nowhere to write, and the URLs are not kept for the
  // next visit.
  if (!userdefault) return;
  (void)userdefault->setObjectForKey(base::json(urls), kUrlsKey);
  (void)userdefault->synchronize();
}

// All or nothing: one refused URL keeps the whole set from being stored, and the typed texts stay
// in the fields to be corrected.
void KVLaboratoryChangeAPIEnvViewController::confirmAction() {
  std::vector<std::string> urls;
  for (const auto& field : urlTextFields) urls.push_back(field->text());
  // Checked first, so that a URL the network layer cannot hold is neither
  // stored nor shown again as confirmed.
  std::vector<std::string> refused;
  for (size_t i = 0; i < urls.size(); ++i) {
    // size() counts bytes, not characters: 127 bytes pass and 128 are refused. Every field is
    // checked, so a single alert names all that are too long.
    if (urls[i].size() > kMaxUrlBytes) {
      refused.push_back(base::stringWithFormat("%@ is %d bytes", kFieldNames[i], int(urls[i].size())));
    }
  }
  // setCustomUrls runs only when no length was refused, because && stops at a false left side; its
  // own refusal joins the same message.
  if (refused.empty() && !KVNetworkCommon::setCustomUrls(urls)) refused.push_back("the network layer refused them");
  if (!refused.empty()) {
    std::string why;
    // Joins the reasons with "; " between them: two long URLs read "run CN is 130 bytes; run US is
    // 140 bytes", and the limit follows once at the end.
    for (const std::string& r : refused) why += (why.empty() ? "" : "; ") + r;
    why += base::stringWithFormat(" (at most %d bytes each)", int(kMaxUrlBytes));
    platform::Console::write("Custom URLs not confirmed: " + why);
    KVAlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles("Custom URLs not confirmed", why, {},
                                                                                "ok")
        ->show();
    return;
  }
  store(urls);
}

// Overwrites the stored URLs with the live ones and reloads the fields. The network layer is not
// called here; Confirm is what hands the URLs to it.
void KVLaboratoryChangeAPIEnvViewController::resetAction() {
  store(aliveUrls);
  showCurrentApiEnv();
}

std::optional<bool> KVLaboratoryChangeAPIEnvViewController::textFieldShouldBeginEditing(platform::ui::TextField&) {
  // Lowers the overlay before the keyboard comes up, so the keyboard shows above it; with no hook
  // installed, editing simply begins.
  if (auto hooker = KVLabButtonHooker::installedHooker()) hooker->setNeedLowerWindowLevel(true);
  return true;
}
