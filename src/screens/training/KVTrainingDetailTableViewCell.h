#pragma once

#include <memory>
#include <optional>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "training/KVTrainingDetailModel.h"
#include "ui/lists/KVMDTableViewCell.h"
#include "screens/training/detail/NibCell.h"

// One action of a training's detail: the video's picture, the action's name,
// and its repetitions or seconds with their unit. From the interface file
// "KVTrainingDetailTableViewCell" (its reuse identifier too). Main thread.
class KVTrainingDetailTableViewCell
    : public screens::training::detail::NibCell<KVTrainingDetailTableViewCell, KVMDTableViewCell> {
 public:
  UI_VIEW_CLASS(KVTrainingDetailTableViewCell, KVMDTableViewCell)
  static constexpr const char* kNibName = "KVTrainingDetailTableViewCell";
  static constexpr const char* kIdentifier = "KVTrainingDetailTableViewCell";
  static constexpr double kHeight = 80;

  const std::optional<KVTrainingDetailModel>& model() const { return model_; }
  void setModel(const KVTrainingDetailModel& model);

  std::weak_ptr<platform::ui::ImageView> actionImageView;
  std::weak_ptr<platform::ui::Label> actionName;
  std::weak_ptr<platform::ui::Label> needRepeatCountLabel;
  std::weak_ptr<platform::ui::Label> unitLable;

 protected:
  void build() override;
  void layoutSubviews() override;

 private:
  std::optional<KVTrainingDetailModel> model_;
};
