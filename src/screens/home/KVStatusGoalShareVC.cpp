/*
 * Builds, fills and lays out the card for a reached goal, and turns it into a PNG for sharing.
 * Loading finds the outlets by their identifiers; filling then reads today's value once, writes
 * the card's own texts, picture and colours, and lets a matching comparison row replace some of
 * them. The colours wait in startColor and endColor until the layout pass, which places the views
 * by hand and paints the gradient. When the share bar asks for a picture, the buttons are swapped
 * for the QR strip just long enough to take it.
 */
#include "screens/home/KVStatusGoalShareVC.h"

#include <nlohmann/json.hpp>

#include "banddata/query/KVBandDataManager.h"
#include "base/Format.h"
#include "base/Localization.h"
#include "cloud/network/KVNetworkCommon.h"
#include "energy/TLEnergyEventManager.h"
#include "foundation/KVAPPLanguage.h"
#include "foundation/KVLogger.h"
#include "foundation/KVUserInfo.h"
#include "platform/BundleInfo.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/graphics/QRCode.h"
#include "platform/ui/Button.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "platform/web/ImageViewLoader.h"
#include "scale/KVDayDetailSuggestPercentDispose.h"
#include "screens/home/KVGoalEncourageRule.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/UIColorExtension.h"
#include "ui/views/KVAppAvatar.h"
#include "ui/views/UIViewSnapshots.h"
#include "screens/home/detail/HomeImages.h"

namespace {

using platform::ui::Color;
using platform::ui::ImageView;
using platform::ui::Label;
using platform::ui::View;

// In points. The QR image is generated at this side and shown in a frame of the same side, so the
// layout does not stretch its modules.
constexpr int kQRSide = 53;

std::shared_ptr<const platform::graphics::Image> image(const std::string& name) {
  return screens::home::detail::namedImage(name);
}

// The identifier is what viewDidLoad looks the view up by, so it must match the name used there.
std::shared_ptr<Label> label(const char* id, double size) {
  auto made = std::make_shared<Label>();
  made->setAccessibilityIdentifier(id);
  made->setFont(KVAppFonts::systemFontOfSize(size));
  made->setTextColor(Color::white());
  made->setTextAlignment(platform::ui::TextAlignment::center);
  return made;
}

std::shared_ptr<ImageView> imageView(const char* id) {
  auto made = ImageView::create();
  made->setAccessibilityIdentifier(id);
  return made;
}

// What differs between the step and the calorie card. The texts point at string literals, so a
// Card can be copied freely and owns nothing.
struct Card {
  uint64_t value;
  // Tells getExceedPercentWithNumberWithType which kind of value it ranks: 2 goes with steps, 1
  // with calories.
  int64_t percentType;
  const char* illustration;
  const char* logo;
  const char* startColor;
  const char* endColor;
  // Title and unit of the comparison row that is made here when the tables offer none for the
  // value.
  const char* builtIn;
  int32_t builtInUnit;
};

// Negative counts are raised to 0 before the cast to unsigned; without that, -1 would become
// 18446744073709551615 and be shown and compared as such.
Card cardFor(bool step) {
  auto data = KVBandDataManager::shared();
  const bool chinese = KVAPPLanguage::isSimplifiedChinese();
  if (step) {
    return {static_cast<uint64_t>(std::max<int64_t>(0, data->stepsToday())),
            2,
            "share_bg_illustration_shanghai",
            "share_bg_hitgoal",
            "1662C7",
            "2367DA",
            chinese ? "相当于外滩潇洒走 <hl>%s</hl> 回" : "walking around Shanghai Bund for <hl>%s</hl> times",
            1500};
  }
  return {static_cast<uint64_t>(std::max<int64_t>(0, data->caloriesToday())),
          1,
          "share_bg_illustration_xiaolongbao",
          "share_bg_hitgoal2",
          "FFAF3A",
          "FFECA9",
          chinese ? "相当于 <hl>%s</hl> 个虾饺" : "burned <hl>%s</hl> shrimp dumplings",
          50};
}

// The last picture's "url" of a row.
std::string pictureOf(const KVGoalEncourage& row) {
  // Gives an empty text when the list is missing, is no array, has no entries, or its last entry
  // has no textual "url". For [{"url": "a"}, {"url": "b"}] it gives "b"; earlier entries are not
  // tried when the last one has none.
  const auto& pictures = row.pictures();
  if (!pictures || !pictures->is_array() || pictures->empty()) return "";
  const base::json& last = pictures->back();
  auto url = last.find("url");
  return url != last.end() && url->is_string() ? url->get<std::string>() : std::string();
}

// A template because steps and calories have separate row types with the same accessors. It
// expects the card's own picture and colours to be set already, as it replaces only what the row
// supplies.
template <class Row>
void showComparison(KVStatusGoalShareVC& card, const Card& c) {
  if (std::optional<Row> row = KVGoalEncourageRule::encourageItem<Row>(c.value)) {
    card.labelGoalEncorage->setAttributedText(KVGoalEncourageRule::contentOfEncourage(*row));
    // Only a web address is loaded; the local illustration goes as the load starts.
    const std::string url = pictureOf(*row);
    if (KVGoalEncourageRule::isWebAddress(url)) {
      card.imageBG->setImage(nullptr);
      platform::web::setImageWithURL(card.imageBG, url, nullptr);
    }
    // Colours that are no hex colours keep the card's own.
    const std::string start = row->startcolor().value_or("");
    const std::string end = row->endcolor().value_or("");
    // The two colours are replaced as a pair. One valid colour beside a broken one changes
    // nothing, so the gradient does not mix a row's colour with the card's.
    if (KVGoalEncourageRule::isHexColour(start) && KVGoalEncourageRule::isHexColour(end)) {
      card.startColor = start;
      card.endColor = end;
    }
    return;
  }
  auto builtIn = Row::initWithDictionary({{"title", c.builtIn}, {"unit", c.builtInUnit}});
  // If the built-in row cannot be made, the sentence is left as it was; the rest of the card is
  // unaffected.
  if (!builtIn.ok()) return;
  // The value has to be worked into the row before contentOfEncourage turns the row into text.
  KVGoalEncourageRule::caculateWithValue(builtIn.value(), c.value);
  card.labelGoalEncorage->setAttributedText(KVGoalEncourageRule::contentOfEncourage(builtIn.value()));
}

}  // namespace

// Most views get no frame here, because viewDidLayoutSubviews places them. The order of adding is
// the stacking order: the illustration lies lowest, the share bar and the close button on top.
std::shared_ptr<View> KVStatusGoalShareVC::buildLayout() {
  auto root = View::create({{0, 0}, {375, 667}});
  for (const std::shared_ptr<View>& view : std::initializer_list<std::shared_ptr<View>>{
           imageView("imageBG"), imageView("logoImage"), imageView("imageAvatar"), label("labelUsername", 15),
           label("labelCurrentNum", 54), label("labelUnit", 14), label("labelGoalType", 16), label("labelMoreThan", 13),
           label("labelGoalEncorage", 14), imageView("qrCode"), label("qrCodeLabel", 11)}) {
    root->addSubview(view);
  }
  auto share = KVShareButton::initWithFrame({{0, 0}, {375, 90}});
  share->setAccessibilityIdentifier("shareBotton");
  root->addSubview(share);
  auto close = platform::ui::Button::create({{0, 0}, {44, 44}});
  close->setAccessibilityIdentifier("closeBtn");
  close->setTitle("×", platform::ui::ControlState::normal);
  root->addSubview(close);
  return root;
}

void KVStatusGoalShareVC::loadView() {
  // If the interface file fails to load, the base class supplies the view. The outlets are then
  // not found, and viewDidLoad returns before filling the card.
  auto loaded = platform::ui::NibRegistry::shared().loadNibNamed(kNibName);
  if (!loaded.ok()) {
    KVERR(loaded.error().message);
    ViewController::loadView();
    return;
  }
  setView(loaded.value());
}

void KVStatusGoalShareVC::viewDidLoad() {
  const auto& root = view();
  imageBG = platform::ui::outlet<ImageView>(root, "imageBG");
  imageAvatar = platform::ui::outlet<ImageView>(root, "imageAvatar");
  qrCode = platform::ui::outlet<ImageView>(root, "qrCode");
  logoImage = platform::ui::outlet<ImageView>(root, "logoImage");
  labelUsername = platform::ui::outlet<Label>(root, "labelUsername");
  labelCurrentNum = platform::ui::outlet<Label>(root, "labelCurrentNum");
  labelGoalType = platform::ui::outlet<Label>(root, "labelGoalType");
  labelUnit = platform::ui::outlet<Label>(root, "labelUnit");
  labelMoreThan = platform::ui::outlet<Label>(root, "labelMoreThan");
  qrCodeLabel = platform::ui::outlet<Label>(root, "qrCodeLabel");
  labelGoalEncorage = platform::ui::outlet<Label>(root, "labelGoalEncorage");
  shareBotton = platform::ui::outlet<KVShareButton>(root, "shareBotton");
  closeBtn = platform::ui::outlet<platform::ui::Button>(root, "closeBtn");
  if (!imageBG || !imageAvatar || !labelGoalEncorage || !shareBotton || !closeBtn || !qrCode || !qrCodeLabel) return;
  // The button belongs to this screen's view, so an action holding the screen strongly would form
  // a cycle and keep both alive.
  std::weak_ptr<KVStatusGoalShareVC> weak = selfAs<KVStatusGoalShareVC>();
  closeBtn->addAction([weak] {
    if (auto self = weak.lock()) self->closeAction();
  });
  fillCard();
}

// Order matters here: the card's own picture and colours are set first, then showComparison may
// override them. The gradient is not touched, since the first layout pass reads the final colours.
void KVStatusGoalShareVC::fillCard() {
  KVAppAvatar::setImageViewAvatar(imageAvatar);
  imageAvatar->setFrame({{0, 0}, {64, 64}});
  // Half of the 64-point side, which makes the avatar a circle.
  imageAvatar->layer()->setCornerRadius(32);
  imageAvatar->layer()->setBorderWidth(1.5);
  imageAvatar->layer()->setBorderColor(UIColorExtension::colorWithHEXStrAlpha("FFFFFF", 0.84));
  imageAvatar->setClipsToBounds(true);
  // Clipping the avatar to its circle would also cut off a shadow of its own. A white circle of
  // the same size behind it casts the shadow instead, and the layout keeps the two frames equal.
  avatarShadow_ = View::create(imageAvatar->frame());
  avatarShadow_->setBackgroundColor(Color::white());
  avatarShadow_->layer()->setCornerRadius(32);
  view()->insertSubviewAtIndex(avatarShadow_, 0);
  creatShadowToViewShadowOpacityOffsetRadius(*avatarShadow_, 0.2, {0, 2}, 2);

  labelCurrentNum->setFont(KVAppFonts::avenirNextCondensedDemiBoldOfScaledSize(54));
  labelCurrentNum->layer()->setShadowColor(UIColorExtension::colorWithHEXStrAlpha("000000", 0.2));
  labelCurrentNum->layer()->setShadowOffset({0, 3});
  labelCurrentNum->layer()->setShadowRadius(5);
  labelCurrentNum->layer()->setShadowOpacity(1);
  labelGoalType->layer()->setShadowColor(UIColorExtension::colorWithHEXStrAlpha("000000", 0.24));
  labelGoalType->layer()->setShadowOffset({0, 1.5});
  labelGoalType->layer()->setShadowRadius(0.5);
  labelGoalType->layer()->setShadowOpacity(1);
  labelUsername->setText(KVUserInfo::defaultUserInfo()->getUserNickName());

  // Read once, so the number, the share of users beaten and the comparison agree even if the band
  // data changes meanwhile.
  const Card c = cardFor(isStep);
  labelCurrentNum->setText(base::stringWithFormat("%ld", static_cast<int64_t>(c.value)));
  labelUnit->setText(base::localized(isStep ? "unit_step" : "unit_calorie", "Localizable"));
  labelGoalType->setText(base::localized(isStep ? "reachStepGoal" : "reachBurnGoal", "Localizable"));
  const int64_t beaten = KVDayDetailSuggestPercentDispose::getExceedPercentWithNumberWithType(
      static_cast<int64_t>(c.value), c.percentType);
  labelMoreThan->setText(base::stringWithFormat(base::localized("goal_share_beyondUsers", "Localizable"),
                                                base::stringWithFormat("%ld", beaten)));
  imageBG->setImage(image(c.illustration));
  logoImage->setImage(image(c.logo));
  startColor = c.startColor;
  endColor = c.endColor;
  labelGoalEncorage->setNumberOfLines(0);
  if (isStep) {
    showComparison<KVGoalEncourageStep>(*this, c);
  } else {
    showComparison<KVGoalEncourageCalory>(*this, c);
  }
  // On a screen 480 high the sentence moves down to make room. With the usual 24 its top would be
  // 480 - 90 - 24 - 48 = 318 and the illustration's height 0; with -10 the top is 352 and 32
  // points remain for the illustration.
  if (platform::ui::Screen::main().bounds().size.height == 480) goalEncourageBottom = -10;

  // The picture carries the QR code of the application's page: made here, shown only while it is taken.
  auto qr = platform::graphics::QRCode::image(KVNetworkCommon::appServerHost() + "v1/app.json",
                                              platform::graphics::QRErrorCorrectionLevel::M, kQRSide,
                                              platform::ui::Screen::main().scale());
  // A failed QR code leaves the image view empty and does not stop the card.
  if (qr.ok()) qrCode->setImage(std::make_shared<const platform::graphics::Image>(std::move(qr.value())));
  qrCodeLabel->setText(base::localized("goal_share_qr_caption", "Localizable"));
  qrCode->setHidden(true);
  qrCodeLabel->setHidden(true);
  // The bar gets its title, picture and address from this object, through the protocol methods at
  // the end of the class.
  shareBotton->delegate = std::static_pointer_cast<KVShareButtonViewContentProtocol>(selfAs<KVStatusGoalShareVC>());
  shareBotton->viewController = selfAs<KVStatusGoalShareVC>();
}

// Can run many times and also when outlets are missing, so each view is tested before it is
// placed.
void KVStatusGoalShareVC::viewDidLayoutSubviews() {
  const double w = view()->bounds().size.width;
  const double h = view()->bounds().size.height;
  if (closeBtn) closeBtn->setFrame({{w - 54, 28}, {44, 44}});
  if (imageAvatar) imageAvatar->setFrame({{(w - 64) / 2, 60}, {64, 64}});
  if (avatarShadow_ && imageAvatar) avatarShadow_->setFrame(imageAvatar->frame());
  if (labelUsername) labelUsername->setFrame({{20, 132}, {w - 40, 20}});
  if (labelCurrentNum) labelCurrentNum->setFrame({{20, 160}, {w - 40, 64}});
  if (labelUnit) labelUnit->setFrame({{20, 224}, {w - 40, 18}});
  if (labelGoalType) labelGoalType->setFrame({{20, 248}, {w - 40, 22}});
  if (labelMoreThan) labelMoreThan->setFrame({{20, 274}, {w - 40, 18}});
  // The illustration above the comparison sentence, both over the share bar.
  const double sentenceTop = h - 90 - goalEncourageBottom - 48;
  // At a height of 667 the sentence starts at 667 - 90 - 24 - 48 = 505. The illustration runs from
  // 310 for 185 points and ends at 495, 10 above it. The floor of 0 keeps short screens from
  // getting a negative height.
  if (imageBG) imageBG->setFrame({{(w - 240) / 2, 310}, {240, std::max(0.0, sentenceTop - 320)}});
  if (imageBG) imageBG->setContentMode(platform::ui::ContentsGravity::resizeAspect);
  if (labelGoalEncorage) labelGoalEncorage->setFrame({{24, sentenceTop}, {w - 48, 48}});
  if (logoImage) logoImage->setFrame({{16, 24}, {40, 40}});
  // The QR strip takes the share bar's place in the picture.
  if (qrCode) qrCode->setFrame({{w - 24 - kQRSide, h - 45 - kQRSide / 2.0}, {kQRSide, kQRSide}});
  // At a width of 375 the caption spans 24 to 290 and the code 298 to 351, leaving 8 points
  // between them. Both are centred 45 points above the bottom, the middle of the 90-point share
  // bar.
  if (qrCodeLabel) qrCodeLabel->setFrame({{24, h - 55}, {w - 56 - kQRSide, 20}});
  if (shareBotton) shareBotton->setFrame({{0, h - 90}, {w, 90}});
  addGradientLayer();
}

// The layer is created once, at the first layout. By then fillCard has put the avatar's shadow at
// the bottom, so inserting at 0 places the gradient beneath that too.
void KVStatusGoalShareVC::addGradientLayer() {
  if (!gradient_) {
    gradient_ = platform::ui::GradientLayer::create();
    gradient_->locations = {0, 1};
    gradient_->startPoint = {0, 0};
    gradient_->endPoint = {0, 1};
    view()->layer()->insertSublayerAtIndex(gradient_, 0);
  }
  // Set on each call, so changed colours show after the next layout or a direct call, and the
  // layer follows the view's size.
  gradient_->colors = {UIColorExtension::colorWithHEXStr(startColor), UIColorExtension::colorWithHEXStr(endColor)};
  gradient_->setFrame(view()->bounds());
}

void KVStatusGoalShareVC::creatShadowToViewShadowOpacityOffsetRadius(View& target, double opacity,
                                                                     const platform::ui::Size& offset, double radius) {
  target.layer()->setShadowColor(Color::fromWhite(0));
  target.layer()->setShadowOpacity(opacity);
  target.layer()->setShadowOffset(offset);
  target.layer()->setShadowRadius(radius);
  // A view that clips to its bounds would cut off the shadow, which lies outside them.
  target.setClipsToBounds(false);
}

void KVStatusGoalShareVC::closeAction() {
  // Does nothing when the screen is not in a navigation controller.
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

std::string KVStatusGoalShareVC::kvShareButtonViewContentShareImageWithTitle() {
  return base::localized("CFBundleDisplayName", "InfoPlist");
}

std::string KVStatusGoalShareVC::kvShareButtonViewContentImageWithWebpageUrl() {
  return platform::BundleInfo::stringForKey(KVShareButton::kWebAddressSetting)
      .value_or(KVShareButton::kDefaultWebAddress);
}

// Switches the views to their picture state, takes the snapshot and switches them back in one go.
// The order has to stay so: the views must be changed before the snapshot and restored after it.
std::optional<base::Bytes> KVStatusGoalShareVC::kvShareButtonViewContentImageWithImageData() {
  qrCodeLabel->setHidden(false);
  qrCode->setHidden(false);
  shareBotton->setHidden(true);
  closeBtn->setHidden(true);
  auto picture = UIViewSBExtras::imageForSelf(*view());
  closeBtn->setHidden(false);
  qrCodeLabel->setHidden(true);
  qrCode->setHidden(true);
  shareBotton->setHidden(false);
  // Checked only after the views are restored, so a failed snapshot does not leave the screen
  // without its buttons. A failed snapshot or PNG encoding gives no data.
  if (!picture.ok()) return std::nullopt;
  auto png = picture.value().pngData();
  if (!png.ok()) return std::nullopt;
  return base::Bytes(png.value().begin(), png.value().end());
}

void KVStatusGoalShareVC::kvShareButtonViewContentSharedStatusWithshareScene(int64_t state, uint64_t /*scene*/) {
  // The mission counts a share that went through, not one that merely started.
  if (state == 1) TLEnergyEventManager::eventFinished(kShareMission);
}
