/*
 * Holds the marked index paths and applies each tap to a copy, which then replaces the list.
 */
#include "ui/lists/KVCellMarkSource.h"

#include <algorithm>

KVCellMarkSource KVCellMarkSource::initWithDefaultMarkedAry(std::optional<std::vector<IndexPath>> marked) {
  KVCellMarkSource source;
  source.markedAry_ = marked.value_or(std::vector<IndexPath>{});
  return source;
}

std::vector<KVCellMarkSource::IndexPath> KVCellMarkSource::updateCellMarkWithIndexPath(const IndexPath& indexPath) {
  std::vector<IndexPath> marks = markedAry_;
  auto it = std::find(marks.begin(), marks.end(), indexPath);
  if (it == marks.end()) {
    if (!needMultipleSelected_) {
      // Other sections keep their marks: with section-row 0-1 and 1-0 marked, a tap on 0-2 leaves
      // 1-0 and 0-2.
      std::erase_if(marks, [&](const IndexPath& p) { return p.section == indexPath.section; });
    }
    marks.push_back(indexPath);
  } else if (isEmptyAble_) {
    marks.erase(it);
  }
  markedAry_ = marks;
  return markedAry_;
}
