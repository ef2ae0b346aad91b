/*
 * Builds and runs a compose card for Twitter posts: a dimmed screen with a bar holding Cancel and
 * Post, and below it the text, one image and one link. The caller gets a sheet from the factory,
 * fills it with text, images and links, and presents it; from the first appearance on, the content
 * is locked. loadView lays the card out from that content, and either button leads to finish,
 * which dismisses the sheet and hands the result to the completion handler. Nothing is sent from
 * here. A shared state holds which services count as available and which sheets the factory made.
 */
#include "platform/social/ComposeSheet.h"

#include <algorithm>
#include <set>

#include "base/SharedInstance.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SystemText.h"

namespace platform::social {

namespace {

using platform::ui::Button;
using platform::ui::Color;
using platform::ui::Font;
using platform::ui::Label;
using platform::ui::Rect;
using platform::ui::systemText;
using platform::ui::View;

constexpr double kCardMargin = 12;
constexpr double kCardTop = 64;
constexpr double kBarHeight = 44;
constexpr double kButtonWidth = 72;
constexpr double kPadding = 12;
constexpr double kThumbnailSide = 72;
constexpr int kMaxTextLines = 8;
constexpr int kMaxUrlLines = 2;
// Together with the bar and one padding this gives the card at least 44 + 12 + 120 = 176 points,
// which also covers the thumbnail's end at 44 + 12 + 72 = 128.
constexpr double kMinBodyHeight = 120;
constexpr Color kTint{0.114, 0.631, 0.949, 1};

struct State {
  std::set<std::string> available;
  // Weak, so that the list does not keep a closed sheet alive.
  std::vector<std::weak_ptr<ComposeSheet>> made;
};

State& state() {
  static auto* made = base::withResetHook(new State, &ComposeSheet::resetForTesting);
  return *made;
}

std::shared_ptr<Button> barButton(const Rect& frame, const std::string& title, const char* identifier, bool bold) {
  auto button = Button::create(frame);
  button->setTitle(title, platform::ui::ControlState::normal);
  button->setTitleColor(kTint, platform::ui::ControlState::normal);
  button->titleLabel()->setFont(bold ? Font::boldSystemFontOfSize(17) : Font::systemFontOfSize(17));
  button->setAccessibilityIdentifier(identifier);
  return button;
}

}  // namespace

// False for every service until setAvailableForServiceType turns it on.
bool ComposeSheet::isAvailableForServiceType(const std::string& serviceType) {
  return state().available.count(serviceType) != 0;
}

void ComposeSheet::setAvailableForServiceType(const std::string& serviceType, bool available) {
  if (available) {
    state().available.insert(serviceType);
  } else {
    state().available.erase(serviceType);
  }
}

std::shared_ptr<ComposeSheet> ComposeSheet::composeViewControllerForServiceType(const std::string& serviceType) {
  // Looks at the type alone and not at the availability set, so callers ask
  // isAvailableForServiceType themselves.
  if (serviceType != kServiceTypeTwitter) return nullptr;
  auto sheet = std::make_shared<ComposeSheet>(serviceType);
  state().made.push_back(sheet);
  return sheet;
}

ComposeSheet::ComposeSheet(std::string serviceType) : serviceType_(std::move(serviceType)) {
  setModalPresentationStyle(platform::ui::ModalPresentationStyle::overFullScreen);
}

// A second call replaces the text, while addImage and addURL append. All three return false after
// presentation, as loadView copies the content into its views and a later change would not reach
// them.
bool ComposeSheet::setInitialText(const std::string& text) {
  if (presented_) return false;
  text_ = text;
  return true;
}

bool ComposeSheet::addImage(std::shared_ptr<const platform::graphics::Image> image) {
  if (presented_ || !image) return false;
  images_.push_back(std::move(image));
  return true;
}

bool ComposeSheet::addURL(const std::string& url) {
  if (presented_ || url.empty()) return false;
  urls_.push_back(url);
  return true;
}

void ComposeSheet::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  presented_ = true;
}

void ComposeSheet::loadView() {
  const Rect screen = platform::ui::Screen::main().bounds();
  auto root = View::create(screen);
  root->setBackgroundColor(Color{0, 0, 0, 0.4});
  // On a screen 320 wide the card is 296 wide. Its buttons span 4 to 76 and 220 to 292, and the
  // title gets 80 to 216 between them.
  const double width = screen.size.width - 2 * kCardMargin;
  auto card = View::create(Rect::make(kCardMargin, kCardTop, width, kBarHeight));
  card->setBackgroundColor(Color::white());
  card->layer()->setCornerRadius(10);
  card->setClipsToBounds(true);

  auto cancel = barButton(Rect::make(4, 0, kButtonWidth, kBarHeight), systemText("Cancel"), kCancelIdentifier, false);
  auto post = barButton(Rect::make(width - kButtonWidth - 4, 0, kButtonWidth, kBarHeight), systemText("Post"),
                        kPostIdentifier, true);
  // The sheet owns its view and through it the buttons, so a strong capture would form a cycle and
  // the sheet would never be freed.
  cancel->addAction([weak = weakSelfAs<ComposeSheet>()] {
    if (auto self = weak.lock()) self->finish(Result::cancelled);
  });
  post->addAction([weak = weakSelfAs<ComposeSheet>()] {
    if (auto self = weak.lock()) self->finish(Result::done);
  });
  auto title = Label::create(Rect::make(kButtonWidth + 8, 0, width - 2 * (kButtonWidth + 8), kBarHeight));
  title->setText("Twitter");
  title->setFont(Font::boldSystemFontOfSize(17));
  title->setTextAlignment(platform::ui::TextAlignment::center);
  auto rule = View::create(Rect::make(0, kBarHeight, width, 0.5));
  rule->setBackgroundColor(Color::lightGray());
  for (const auto& part : std::vector<std::shared_ptr<View>>{cancel, title, post, rule}) card->addSubview(part);

  double bottom = kBarHeight + kPadding + kMinBodyHeight;
  double textWidth = width - 2 * kPadding;
  if (!images_.empty()) {
    auto thumbnail = platform::ui::ImageView::create(
        Rect::make(width - kPadding - kThumbnailSide, kBarHeight + kPadding, kThumbnailSide, kThumbnailSide));
    // Only the first image is shown, however many were added; the same goes for links below.
    thumbnail->setImage(images_.front());
    thumbnail->setContentMode(platform::ui::ContentsGravity::resizeAspectFill);
    thumbnail->setClipsToBounds(true);
    thumbnail->layer()->setCornerRadius(4);
    thumbnail->setAccessibilityIdentifier(kImageIdentifier);
    card->addSubview(thumbnail);
    // Keeps the text clear of the thumbnail. In a card 296 wide the text shrinks from 272 to 188
    // and ends at 200, one padding before the thumbnail at 212.
    textWidth -= kThumbnailSide + kPadding;
  }
  auto text = Label::create(Rect::make(kPadding, kBarHeight + kPadding, textWidth, 0));
  text->setNumberOfLines(kMaxTextLines);
  text->setFont(Font::systemFontOfSize(16));
  text->setText(text_);
  text->setAccessibilityIdentifier(kTextIdentifier);
  // Measured only after font, text and line limit are set, since all three decide the height.
  const double textHeight = text->sizeThatFits({textWidth, 0}).height;
  text->setFrame(Rect::make(kPadding, kBarHeight + kPadding, textWidth, textHeight));
  card->addSubview(text);
  double below = kBarHeight + kPadding + textHeight;
  if (!urls_.empty()) {
    auto url = Label::create(Rect::make(kPadding, below + 8, textWidth, 0));
    url->setNumberOfLines(kMaxUrlLines);
    url->setText(urls_.front());
    url->setFont(Font::systemFontOfSize(14));
    url->setTextColor(kTint);
    url->setAccessibilityIdentifier(kURLIdentifier);
    const double urlHeight = url->sizeThatFits({textWidth, 0}).height;
    url->setFrame(Rect::make(kPadding, below + 8, textWidth, urlHeight));
    card->addSubview(url);
    below += 8 + urlHeight;
  }
  // With 60 points of text and no link the content ends at 128, so the card stays at 176. With 100
  // points of text and a 20 point link it ends at 184 + 12 = 196, and the card grows to that.
  bottom = std::max(bottom, below + kPadding);
  Rect frame = card->frame();
  frame.size.height = bottom;
  card->setFrame(frame);
  root->addSubview(card);
  setView(root);
}

void ComposeSheet::finish(Result result) {
  // The handler is copied so that the closure does not depend on the sheet still existing when the
  // dismissal ends.
  auto handler = completionHandler;
  dismissViewControllerAnimated(true, [handler, result] {
    if (handler) handler(result);
  });
}

// Lists the living sheets in the order they were made. Entries of destroyed sheets are skipped but
// stay in the list until the reset.
std::vector<std::shared_ptr<ComposeSheet>> ComposeSheet::madeSheets() {
  std::vector<std::shared_ptr<ComposeSheet>> out;
  for (const auto& weak : state().made) {
    if (auto sheet = weak.lock()) out.push_back(sheet);
  }
  return out;
}

// Replaces the contents and not the object, so references from state() stay valid.
void ComposeSheet::resetForTesting() { state() = State{}; }

}  // namespace platform::social
