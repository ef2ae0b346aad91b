/*
 * Empties both link attribute sets at construction, leaving links no styling of their own.
 */
#include "screens/profile/KVUSAttributedLabel.h"

KVUSAttributedLabel::KVUSAttributedLabel(const platform::ui::Rect& frame) : LinkLabel(frame) { initSettings(); }

void KVUSAttributedLabel::initSettings() {
  setLinkAttributes({});
  setActiveLinkAttributes({});
}
