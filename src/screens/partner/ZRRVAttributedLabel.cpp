/*
 * Clears both link styles, so links get no look of their own.
 */
#include "screens/partner/ZRRVAttributedLabel.h"

ZRRVAttributedLabel::ZRRVAttributedLabel(const platform::ui::Rect& frame) : LinkLabel(frame) {
  setLinkAttributes({});
  setActiveLinkAttributes({});
}
