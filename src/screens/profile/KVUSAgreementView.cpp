/*
 * Builds a panel of title, two-line text and confirm button, and passes its two events on to a
 * delegate. create makes the parts, stores them in the members and only then calls awakeFromNib,
 * which writes the texts and places the link. layoutSubviews stacks the parts from the top down.
 * Link taps and button taps each end in a delegate call, made only while the delegate is alive.
 */
#include "screens/profile/KVUSAgreementView.h"

#include "platform/graphics/AttributedString.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "screens/profile/KVUSAttributedLabel.h"
#include "screens/profile/detail/KVUSForm.h"

namespace {

using platform::ui::Rect;
using screens::profile::detail::usText;

constexpr double kMargin = 24;
constexpr double kTitleHeight = 30;
constexpr double kDetailHeight = 60;
constexpr double kButtonHeight = 44;
constexpr double kGap = 16;

}  // namespace

KVUSAgreementView::KVUSAgreementView(const Rect& frame) : View(frame) {}

std::shared_ptr<KVUSAgreementView> KVUSAgreementView::create(const Rect& frame) {
  auto panel = std::make_shared<KVUSAgreementView>(frame);
  panel->contentView = platform::ui::View::create(panel->bounds());
  panel->addSubview(panel->contentView);
  auto title = platform::ui::Label::create();
  title->setTextColor(platform::ui::Color::white());
  title->setFont(platform::ui::Font::boldSystemFontOfSize(17));
  title->setTextAlignment(platform::ui::TextAlignment::center);
  auto detail = KVUSAttributedLabel::create();
  detail->setAccessibilityIdentifier(kDetailId);
  detail->setNumberOfLines(2);
  detail->setTextAlignment(platform::ui::TextAlignment::center);
  detail->setFont(platform::ui::Font::systemFontOfSize(14));
  detail->setTextColor(platform::ui::Color::white().withAlpha(0.54));
  auto confirm = platform::ui::Button::create();
  confirm->setAccessibilityIdentifier(kConfirmId);
  confirm->setTitle(usText("Confirm"), platform::ui::ControlState::normal);
  confirm->setTitleColor(platform::ui::Color::white(), platform::ui::ControlState::normal);
  confirm->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
  screens::profile::detail::styleActionButton(*confirm);
  // The panel owns the button through its content view and the button keeps this action; a strong
  // pointer here would close a cycle and the panel would never be freed.
  std::weak_ptr<KVUSAgreementView> weak = panel;
  confirm->addAction([weak] {
    if (auto self = weak.lock()) self->confirmButtonAction();
  });
  for (const std::shared_ptr<platform::ui::View>& part :
       {std::static_pointer_cast<platform::ui::View>(title), std::static_pointer_cast<platform::ui::View>(detail),
        std::static_pointer_cast<platform::ui::View>(confirm)}) {
    panel->contentView->addSubview(part);
  }
  // These members are weak: the content view holds the parts, and whoever uses a member must lock
  // it first.
  panel->titleLabel = title;
  panel->detailLabel = detail;
  panel->confirmButton = confirm;
  // Must follow the assignments above, since awakeFromNib returns without writing any text when
  // either label is missing. It also calls shared_from_this, which needs a shared_ptr to own the
  // panel already, so the constructor could not make this call.
  panel->awakeFromNib();
  return panel;
}

void KVUSAgreementView::awakeFromNib() {
  auto title = titleLabel.lock();
  auto detail = detailLabel.lock();
  if (!title || !detail) return;
  const std::string linked = usText("Privacy & Agreenment");
  const std::string lead = usText("Before login, please agree with our");
  title->setText(linked);
  const std::string whole = lead + "\n" + linked;
  // The whole text starts with the label's own font and colour, so it stays readable even if one
  // of the searches below finds nothing.
  platform::graphics::AttributedString text(whole, {.font = detail->font(), .foregroundColor = detail->textColor()});
  if (auto first = screens::profile::detail::findIgnoringCase(whole, lead)) {
    (void)text.setAttributes(
        {.font = detail->font(),
         .foregroundColor = detail->textColor(),
         .paragraphStyle = platform::graphics::ParagraphStyle{.lineSpacing = 4,
                                                              .alignment = platform::graphics::TextAlignment::center}},
        *first);
  }
  // Searching with the newline in front ties the match to the second line, even if the lead held
  // the same words. With the English texts the lead is 35 characters long, so the match is at 35
  // with length 21; dropping the newline leaves the link at 36 with length 20.
  const auto second = screens::profile::detail::findIgnoringCase(whole, "\n" + linked);
  std::optional<platform::graphics::TextRange> link;
  if (second) link = platform::graphics::TextRange{second->location + 1, second->length - 1};
  if (link) {
    (void)text.setAttributes(
        {.font = detail->font(),
         .foregroundColor = platform::ui::Color::white(),
         .underlineStyle = platform::graphics::UnderlineStyle::none,
         .paragraphStyle = platform::graphics::ParagraphStyle{.lineSpacing = 4,
                                                              .alignment = platform::graphics::TextAlignment::center}},
        *link);
  }
  detail->setAttributedText(text);
  // The range counts characters of the text just set, so the link is added after it.
  if (link) detail->addLinkToURLWithRange(screens::profile::detail::agreementAddress(), *link);
  detail->delegate = std::static_pointer_cast<KVUSAgreementView>(shared_from_this());
}

void KVUSAgreementView::layoutSubviews() {
  View::layoutSubviews();
  contentView->setFrame(bounds());
  // A panel 320 wide gives parts 272 wide. The title starts at 0, the text at 46 and the button at
  // 122, ending at 166. The panel's height is not consulted, so a frame lower than 166 does not
  // hold the whole column.
  const double width = bounds().size.width - 2 * kMargin;
  double y = 0;
  if (auto title = titleLabel.lock()) title->setFrame(Rect::make(kMargin, y, width, kTitleHeight));
  // y moves on even when a part is gone, so the others keep their places.
  y += kTitleHeight + kGap;
  if (auto detail = detailLabel.lock()) detail->setFrame(Rect::make(kMargin, y, width, kDetailHeight));
  y += kDetailHeight + kGap;
  if (auto confirm = confirmButton.lock()) confirm->setFrame(Rect::make(kMargin, y, width, kButtonHeight));
}

void KVUSAgreementView::confirmButtonAction() {
  if (auto listener = delegate.lock()) listener->kvusAgreementViewDidConfirm(*this);
}

void KVUSAgreementView::attributedLabelDidSelectLinkWithURL(platform::ui::LinkLabel&, const std::string& url) {
  // The title handed over is the same wording as the link, ready for the page that opens.
  if (auto listener = delegate.lock())
    listener->kvusAgreementViewDidLinkToURLTitle(*this, url, usText("Privacy & Agreenment"));
}
