#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/Font.h"
#include "platform/ui/IndexPath.h"

namespace platform::ui {
class Label;
}

// One major segment of a DYRulerView: the ruler copies its values in, then
// configureWithIndexPath builds the label and the marks anew (a reused cell
// drops what it held). Item 0 is the lead-in: a hidden label, no marks.
// Item 1 marks positions 1 to m, the last item (N) positions 0 and 1, the
// others 0 to m; position 1 is the major mark, the others minor marks,
// made only while minors are shown. Marks hang 1 point below the top; the
// label's centre sits s + minor width / 2 from the left and major height +
// 20 below the top. Main thread.
class DYRulerCollectionViewCell : public platform::ui::CollectionViewCell {
 public:
  UI_VIEW_CLASS(DYRulerCollectionViewCell, CollectionViewCell)
  using CollectionViewCell::CollectionViewCell;

  int64_t majorScaleCount = 0;
  int64_t minorScaleCount = 0;
  int64_t scaleSpacing = 0;
  platform::ui::Size minorScaleSize;
  platform::ui::Size majorScaleSize;
  bool isShowMinorScale = true;
  std::optional<platform::ui::Font> majorScaleFont;
  double pointerHeight = 0;
  std::string labelText;

  const std::shared_ptr<platform::ui::Label>& label() const { return label_; }
  // The marks made, left to right (an empty view stands for a hidden minor).
  const std::vector<std::shared_ptr<platform::ui::View>>& marks() const { return marks_; }

  void configureWithIndexPath(const platform::ui::IndexPath& path);

 protected:
  void layoutSubviews() override;

 private:
  struct Mark {
    std::shared_ptr<platform::ui::View> view;
    double left = 0;
    platform::ui::Size size;
    bool placed = false;
  };
  std::shared_ptr<platform::ui::Label> label_;
  std::vector<std::shared_ptr<platform::ui::View>> marks_;
  std::vector<Mark> placements_;
};
