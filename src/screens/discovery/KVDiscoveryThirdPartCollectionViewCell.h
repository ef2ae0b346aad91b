#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/CollectionViewCell.h"
#include "training/KVTrainingStatisticsModel.h"

namespace platform::ui {
class ImageView;
class Label;
class LayoutConstraint;
class NavigationController;
}  // namespace platform::ui
class KVDiscoveryAuthorizationViewController;
class KVDiscoveryServiceItem;
class KVDiscoveryServiceWebViewController;

// The training-centre card of the discovery screen's strip, from the
// interface file "KVDiscoveryThirdPartCollectionViewCell": the user's cached
// training statistics (the placeholder figures when none are cached) over
// a picture of the user's sex; a new user sees the participants and the
// consumption of everybody, a returning user their own consumption and the
// last training. Corner radius 4, clipped. Lengths are design lengths. Main
// thread only.
class KVDiscoveryThirdPartCollectionViewCell : public platform::ui::CollectionViewCell {
 public:
  UI_VIEW_CLASS(KVDiscoveryThirdPartCollectionViewCell, platform::ui::CollectionViewCell)
  static constexpr const char* kNibName = "KVDiscoveryThirdPartCollectionViewCell";
  static constexpr const char* kReuseIdentifier = "KVDiscoveryThirdPartCollectionViewCell";
  static constexpr const char* kManPicture = "man_photo_traincenter";
  static constexpr const char* kWomanPicture = "photo_traincenter";
  static constexpr const char* kIcon = "discovery_training_icon";
  static constexpr double kCornerRadius = 4;
  // Design lengths.
  static constexpr double kIconWidth = 40;
  static constexpr double kTitleCenterY = 10;
  static constexpr double kSubtitleCenterY = 10;
  static constexpr double kRedDotTrailing = 1;
  static constexpr double kRedDotTop = 1;
  static constexpr double kRedDotWidth = 10;
  static constexpr double kLabelLeading = 11;
  static constexpr double kIconLeading = 16;
  // Accessibility identifiers of the interface file's parts.
  static constexpr const char* kBackgroundId = "discovery.card.picture";
  static constexpr const char* kTitleId = "discovery.card.title";
  static constexpr const char* kSubtitleId = "discovery.card.subtitle";
  static constexpr const char* kTraineeId = "discovery.card.trainee";
  static constexpr const char* kTraineeTitleId = "discovery.card.trainee.title";
  static constexpr const char* kTraineeSubtitleId = "discovery.card.trainee.subtitle";
  static constexpr const char* kAlphaId = "discovery.card.alpha";

  explicit KVDiscoveryThirdPartCollectionViewCell(std::string reuseIdentifier = kReuseIdentifier);
  static std::shared_ptr<platform::ui::View> buildLayout();
  static std::shared_ptr<KVDiscoveryThirdPartCollectionViewCell> fromNib();
  // What the card shows without cached statistics.
  static KVTrainingStatisticsModel placeholderStatistics();

  bool backImageLoaded = false;
  bool iconImageLoaded = false;
  bool showAlphaView() const { return showAlphaView_; }
  void setShowAlphaView(bool show);
  bool newTrainee() const { return newTrainee_; }
  // Which layout the text setters write into: YES hides the title label,
  // NO the new user's block.
  void setNewTrainee(bool newTrainee);
  // Never kept.
  void setServiceItem(const KVDiscoveryServiceItem&) {}
  int64_t index() const { return index_; }
  void setIndex(int64_t index) { index_ = index; }
  std::shared_ptr<platform::ui::NavigationController> navViewController;
  const std::optional<KVTrainingStatisticsModel>& statisticsModel() const { return statisticsModel_; }
  // Fills the card; none shows the placeholder statistics.
  void setStatisticsModel(const std::optional<KVTrainingStatisticsModel>& model);
  // The text setters write their labels and keep nothing.
  void setJoinNumberString(const std::string& number);
  void setConsumeString(const std::string& consumption);
  void setNextTrainTitle(const std::string& title);

  // The outside-service mark at `position`; NO without one there.
  static bool showRedDotView(size_t position);
  static bool shouldLoadImageWithUrl(const std::optional<std::string>& url);
  // Made from their interface files on first request.
  std::shared_ptr<KVDiscoveryAuthorizationViewController> discoveryAuthorizationViewController();
  std::shared_ptr<KVDiscoveryServiceWebViewController> discoveryServiceViewController();

  std::weak_ptr<platform::ui::View> alphaView;
  std::weak_ptr<platform::ui::View> viewContainer;
  std::weak_ptr<platform::ui::Label> titleLabel;
  std::weak_ptr<platform::ui::Label> subTitleLabel;
  std::weak_ptr<platform::ui::View> traineeView;
  std::weak_ptr<platform::ui::Label> traineeTitleLabel;
  std::weak_ptr<platform::ui::Label> traineeSubTitleLabel;
  std::weak_ptr<platform::ui::LayoutConstraint> iconImageViewWidthConstraint;
  std::weak_ptr<platform::ui::LayoutConstraint> titleLabelCenterYconstraint;
  std::weak_ptr<platform::ui::LayoutConstraint> subtitleLabelCenterYConstraint;
  std::weak_ptr<platform::ui::LayoutConstraint> redDotTrailingConstraint;
  std::weak_ptr<platform::ui::LayoutConstraint> redDotTopConstraint;
  std::weak_ptr<platform::ui::LayoutConstraint> redDotWidthConstraint;
  std::weak_ptr<platform::ui::LayoutConstraint> labelLeadingConstraint;
  std::weak_ptr<platform::ui::LayoutConstraint> iconImageLeadingConstraint;
  std::weak_ptr<platform::ui::ImageView> backgroundImageView;

 protected:
  void build() override;
  void layoutSubviews() override;

 private:
  bool showAlphaView_ = false;
  bool newTrainee_ = false;
  int64_t index_ = 0;
  std::optional<KVTrainingStatisticsModel> statisticsModel_;
  std::shared_ptr<platform::ui::ImageView> icon_;
  std::shared_ptr<platform::ui::View> redDot_;
  std::shared_ptr<KVDiscoveryAuthorizationViewController> authorizationPage_;
  std::shared_ptr<KVDiscoveryServiceWebViewController> servicePage_;
  // The interface file's constraints, which layoutSubviews reads.
  std::vector<std::shared_ptr<platform::ui::LayoutConstraint>> layoutConstants_;
};
