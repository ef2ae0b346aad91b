#pragma once

#include <memory>
#include <optional>

#include "base/Bytes.h"
#include "platform/graphics/AttributedString.h"
#include "screens/dayweek/ShareCardScheme.h"
#include "ui/navigation/KVBaseViewController.h"

namespace platform::ui {
class Button;
}

namespace screens::dayweek {

// What the day and week share cards do alike over the frame of
// buildCardLayout: its interface file, the outlets of that frame, the
// platform bar hidden while the card shows, scrolling on small phones, the
// close button at the top right and the card's picture with its QR strip.
// Loading the view connects the frame's outlets and the card's own; when one
// is missing it logs "<class>: the interface file lacks an outlet" and stops
// there, else the close button closes the card, the card connects its actions
// and fills itself. Main thread.
class ShareCardController : public KVBaseViewController {
 public:
  using Text = platform::graphics::AttributedString;
  void scrollEnable();
  void closeButtonTouch();
  static Text spaceAttributedString();

  // Outlets of the frame.
  std::shared_ptr<platform::ui::ScrollView> scrollView;
  std::shared_ptr<platform::ui::View> contentView, histogramView, QRView;
  std::shared_ptr<platform::ui::ImageView> userImageView;
  std::shared_ptr<platform::ui::Label> userNameAndTimeLabel, firstTitleLabel, secondTitleLabel;
  std::shared_ptr<platform::ui::Button> closeButton;
  std::shared_ptr<platform::ui::LayoutConstraint> contentViewHeightConstraint, HeadImageViewConstraint,
      userNameLabelConstraint, firstLabelConstraint, seperateViewConstraint, cellViewConstraint,
      histogramVIewConstraint, scrollViewBottomConstraint;

 protected:
  explicit ShareCardController(const char* nibName) : nibName_(nibName) {}

  void loadView() override;
  void viewDidLoad() override;
  // The close button placed; the scroll view's content sized to the card.
  void viewDidLayoutSubviews() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  // The card's own outlets, whether they all came, its actions and its contents.
  virtual void connectOutlets() = 0;
  virtual bool outletsConnected() const = 0;
  virtual void connectActions() {}
  virtual void fillCard() = 0;

  // The status bar, scrolling and the avatar, before the card fills in.
  void prepareCard();
  // The code of the download page in `image`; the strip hidden until the picture.
  void showQRCode(platform::ui::ImageView& image);
  std::optional<base::Bytes> cardPicture();

 private:
  void connectFrameOutlets();
  bool frameOutletsConnected() const;

  const char* nibName_;
};

}  // namespace screens::dayweek
