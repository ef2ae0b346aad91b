#pragma once

#include <memory>
#include <optional>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "training/KVMyTrainingModel.h"
#include "screens/training/detail/NibCell.h"
#include "screens/training/detail/PictureCard.h"

// One of the user's trainings over its list picture: name, minutes,
// calories and how often it was finished, the texts as they are (the units
// are the cell's own captions). From the interface file "KVMyTrainingCell"
// (its reuse identifier too). Main thread.
class KVMyTrainingCell : public screens::training::detail::NibCell<KVMyTrainingCell> {
 public:
  UI_VIEW_CLASS(KVMyTrainingCell, TableViewCell)
  static constexpr const char* kNibName = "KVMyTrainingCell";
  static constexpr const char* kIdentifier = "KVMyTrainingCell";

  const std::optional<KVMyTrainingModel>& model() const { return model_; }
  void setModel(const KVMyTrainingModel& model);

  std::weak_ptr<platform::ui::Label> nameLabel, timeLabel, consumeLabel, numberLabel;
  std::weak_ptr<platform::ui::ImageView> backgroundImageview;

 protected:
  void build() override;
  void layoutSubviews() override;

 private:
  std::optional<KVMyTrainingModel> model_;
  screens::training::detail::PictureCard card_;
  std::shared_ptr<platform::ui::Label> captions_[3];
};
