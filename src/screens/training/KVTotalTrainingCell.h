#pragma once

#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "training/KVTrainingModel.h"
#include "screens/training/detail/NibCell.h"
#include "screens/training/detail/PictureCard.h"

// One training of the all-trainings list over its list picture: name,
// difficulty stars, body parts with purpose and equipment, minutes,
// calories and participants. From the interface file "KVTotalTrainingCell"
// (its reuse identifier too). Main thread.
class KVTotalTrainingCell : public screens::training::detail::NibCell<KVTotalTrainingCell> {
 public:
  UI_VIEW_CLASS(KVTotalTrainingCell, TableViewCell)
  static constexpr const char* kNibName = "KVTotalTrainingCell";
  static constexpr const char* kIdentifier = "KVTotalTrainingCell";

  // "star_grade1" for difficulty 1, "star_grade2" for 2, "star_grade3" for
  // anything else.
  static const char* starImageName(const base::json& difficulty);
  // The body parts, purpose and equipment: the first part alone when there
  // are fewer than two, else the first two.
  static std::string typeText(const KVTrainingModel& model);

  void refreshWithModelWithIndexPath(const KVTrainingModel& model, const platform::ui::IndexPath& indexPath);

  std::weak_ptr<platform::ui::Label> trainingTitle;
  std::weak_ptr<platform::ui::ImageView> diffcultStar;
  std::weak_ptr<platform::ui::ImageView> trainingImage;
  std::weak_ptr<platform::ui::Label> trainingType;
  std::weak_ptr<platform::ui::Label> trainingTime;
  std::weak_ptr<platform::ui::Label> calorie;
  std::weak_ptr<platform::ui::Label> peopleNum;

 protected:
  void build() override;
  void layoutSubviews() override;

 private:
  screens::training::detail::PictureCard card_;
};
