#pragma once

#include <memory>
#include <string>

#include "platform/ui/LinkLabel.h"
#include "platform/ui/View.h"

class KVUSAgreementView;
class KVUSAttributedLabel;
namespace platform::ui {
class Button;
class Label;
}  // namespace platform::ui

// Hears the agreement panel: a tap on its link, and the confirm button.
class KVUSAgreementViewDelegate {
 public:
  virtual ~KVUSAgreementViewDelegate() = default;
  virtual void kvusAgreementViewDidLinkToURLTitle(KVUSAgreementView& view, const std::string& url,
                                                  const std::string& title) = 0;
  virtual void kvusAgreementViewDidConfirm(KVUSAgreementView& view) = 0;
};

// The panel "Before login, please agree with our" over two lines, the second
// ("Privacy & Agreenment", opaque white, not underlined) linked to the
// agreement page, and a confirm button. Without a delegate a tap does
// nothing. Main thread.
class KVUSAgreementView : public platform::ui::View, public platform::ui::LinkLabelDelegate {
 public:
  UI_VIEW_CLASS(KVUSAgreementView, platform::ui::View)
  static constexpr const char* kConfirmId = "kvus.agreement.confirm";
  static constexpr const char* kDetailId = "kvus.agreement.detail";

  explicit KVUSAgreementView(const platform::ui::Rect& frame = {});
  // Builds the content and fills the texts and the link.
  static std::shared_ptr<KVUSAgreementView> create(const platform::ui::Rect& frame = {});

  std::weak_ptr<KVUSAgreementViewDelegate> delegate;
  std::shared_ptr<platform::ui::View> contentView;
  std::weak_ptr<platform::ui::Label> titleLabel;
  std::weak_ptr<KVUSAttributedLabel> detailLabel;
  std::weak_ptr<platform::ui::Button> confirmButton;

  void confirmButtonAction();
  void attributedLabelDidSelectLinkWithURL(platform::ui::LinkLabel& label, const std::string& url) override;
  void layoutSubviews() override;

 private:
  void awakeFromNib();
};
