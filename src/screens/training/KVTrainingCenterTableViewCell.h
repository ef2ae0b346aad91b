#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "training/KVTrainingCenterModel.h"
#include "screens/training/detail/NibCell.h"
#include "screens/training/detail/PictureCard.h"

// One item of the training centre's lists (and of a hot topic's): a
// training the user did (type 1: how often finished, minutes, calories), a
// recommended training (type 2: stars with body parts, purpose and
// equipment, minutes, calories, participants) or a hot topic (type 3: its
// introduction) over the list picture, or the empty state ("没有任何训练"
// for type 1, "暂无推荐，去热门专题看看吧。" for type 2; type 3 keeps its
// text). The type takes effect with the next setEmpty or
// setTrainingCenterModel; any other type makes setTrainingCenterModel change
// nothing. From the interface file "KVTrainingCenterTableViewCell" (its
// reuse identifier too). Main thread.
class KVTrainingCenterTableViewCell : public screens::training::detail::NibCell<KVTrainingCenterTableViewCell> {
 public:
  UI_VIEW_CLASS(KVTrainingCenterTableViewCell, TableViewCell)
  static constexpr const char* kNibName = "KVTrainingCenterTableViewCell";
  static constexpr const char* kIdentifier = "KVTrainingCenterTableViewCell";
  static constexpr const char* kEmptyYourTrainingText = "没有任何训练";
  static constexpr const char* kEmptyRecommendText = "暂无推荐，去热门专题看看吧。";

  bool empty() const { return empty_; }
  void setEmpty(bool empty);
  int64_t cellType() const { return cellType_; }
  void setCellType(int64_t type) { cellType_ = type; }
  const std::optional<KVTrainingCenterModel>& trainingCenterModel() const { return model_; }
  // Fills the cell for its type; nothing for a type other than 1 to 3.
  void setTrainingCenterModel(const KVTrainingCenterModel& model);
  // "star_grade1" to "star_grade3"; none for another value.
  static std::shared_ptr<const platform::graphics::Image> getStarsImage(int64_t difficulty);

  std::weak_ptr<platform::ui::View> emptyView;
  std::weak_ptr<platform::ui::Label> emptyLabel;
  std::weak_ptr<platform::ui::View> trainingView;
  std::weak_ptr<platform::ui::ImageView> backgroundImageView;
  std::weak_ptr<platform::ui::Label> trainingTitleLabel;
  std::weak_ptr<platform::ui::View> centerView;
  std::weak_ptr<platform::ui::Label> trainingSubTitleLabel;
  std::weak_ptr<platform::ui::View> starsView;
  std::weak_ptr<platform::ui::ImageView> starsImageView;
  std::weak_ptr<platform::ui::Label> starsTitleLabel;
  std::weak_ptr<platform::ui::View> finishTimesView;
  std::weak_ptr<platform::ui::Label> finishTimesContentLabel;
  std::weak_ptr<platform::ui::View> bottomView;
  std::weak_ptr<platform::ui::Label> minutesLabel;
  std::weak_ptr<platform::ui::Label> consumeLabel;
  std::weak_ptr<platform::ui::Label> jionNumbersLabel;

 protected:
  void build() override;
  void layoutSubviews() override;

 private:
  void awakeFromNib();

  bool empty_ = false;
  int64_t cellType_ = 0;
  std::optional<KVTrainingCenterModel> model_;
  screens::training::detail::PictureCard card_;
  std::shared_ptr<platform::ui::Label> finishCaption_;
};
