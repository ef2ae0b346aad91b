#pragma once

#include <optional>
#include <vector>

#include "platform/ui/IndexPath.h"

// Which rows of an option list are marked. A tap on a row toggles it: with
// single choice (the default) marking a row unmarks the others of its
// section; unmarking by a tap happens only while isEmptyAble. Main thread.
class KVCellMarkSource {
 public:
  using IndexPath = platform::ui::IndexPath;

  KVCellMarkSource() = default;
  // The given marks, or none.
  static KVCellMarkSource initWithDefaultMarkedAry(std::optional<std::vector<IndexPath>> marked);

  const std::vector<IndexPath>& markedAry() const { return markedAry_; }
  bool needMultipleSelected() const { return needMultipleSelected_; }
  void setNeedMultipleSelected(bool multiple) { needMultipleSelected_ = multiple; }
  bool isEmptyAble() const { return isEmptyAble_; }
  void setIsEmptyAble(bool emptyAble) { isEmptyAble_ = emptyAble; }

  // Toggles the row; the marks after it.
  std::vector<IndexPath> updateCellMarkWithIndexPath(const IndexPath& indexPath);

 private:
  std::vector<IndexPath> markedAry_;
  bool needMultipleSelected_ = false;
  bool isEmptyAble_ = true;
};
