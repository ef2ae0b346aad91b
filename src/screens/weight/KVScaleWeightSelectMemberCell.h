#pragma once

#include <memory>
#include <optional>

#include "platform/ui/CollectionViewCell.h"
#include "scalecontrol/KVFamilyMember.h"

namespace platform::ui {
class ImageView;
class Label;
}  // namespace platform::ui

// An entry of the member picker's grid: a member's round photo (the man's
// placeholder until it loads) and nickname, or the add entry: its picture in
// a 64-point ring centred in the cell, whose border shows the highlight
// colour while a finger is on it. From the interface file
// "KVScaleWeightSelectMemberCell" (reuse identifier
// "KVScaleWeightSelectMemberCell"). Main thread.
class KVScaleWeightSelectMemberCell : public platform::ui::CollectionViewCell {
 public:
  UI_VIEW_CLASS(KVScaleWeightSelectMemberCell, CollectionViewCell)
  static constexpr const char* kNibName = "KVScaleWeightSelectMemberCell";
  static constexpr const char* kIdentifier = "KVScaleWeightSelectMemberCell";
  static constexpr const char* kAddImage = "weight_icon_addfamily_n";
  static constexpr double kRingSide = 64;

  KVScaleWeightSelectMemberCell() : CollectionViewCell(kIdentifier) {}
  static std::shared_ptr<platform::ui::View> buildLayout();
  static std::shared_ptr<KVScaleWeightSelectMemberCell> fromNib();

  // A member, or none for the add entry.
  void setMember(const std::optional<KVFamilyMember>& member);
  // The add entry's ring in the highlight colour (true) or the plain one.
  void setNewMemberSelect(bool selected);
  bool isAddEntry() const { return addEntry_; }

  std::shared_ptr<platform::ui::ImageView> imageView;
  std::shared_ptr<platform::ui::Label> nameLabel;
  std::shared_ptr<platform::ui::ImageView> emptyView;
  std::shared_ptr<platform::ui::View> addRoundView;

  // The add entry takes the touches of its parts, to show the press.
  std::shared_ptr<platform::ui::View> hitTest(const platform::ui::Point& point) override;
  void touchesBegan(const std::vector<platform::ui::Touch>& touches) override;
  void touchesEnded(const std::vector<platform::ui::Touch>& touches) override;
  void touchesCancelled(const std::vector<platform::ui::Touch>& touches) override;

 protected:
  void build() override;
  void layoutSubviews() override;

 private:
  bool addEntry_ = false;
};
