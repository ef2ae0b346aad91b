/*
 * Keeps a size and a bold flag attached to a view and turns them into a system font on a label.
 * Each setter updates the record, and the font is built from the whole record, so size and flag
 * can be set in either order. A label is its own owner; for a button the record sits on the button
 * while the font goes to its title label.
 */
#include "ui/style/UIKVAppFont.h"

#include "ui/style/KVAppFonts.h"

namespace {

struct AppFont {
  unsigned size = 0;
  bool bold = false;
};

void applyFont(platform::ui::Label& label, const AppFont& font) {
  label.setFont(font.bold ? KVAppFonts::boldSystemFontOfSize(font.size) : KVAppFonts::systemFontOfSize(font.size));
}

void setSize(platform::ui::View& owner, platform::ui::Label& label, unsigned size) {
  AppFont& font = owner.attached<AppFont>();
  font.size = size;
  applyFont(label, font);
}

void setBold(platform::ui::View& owner, platform::ui::Label& label, bool bold) {
  AppFont& font = owner.attached<AppFont>();
  font.bold = bold;
  // Size 0 means no size yet, so the flag is only stored and a later setSize picks it up: bold,
  // then 14, gives the bold font of 14.
  if (font.size != 0) applyFont(label, font);
}

// Looks without attaching, so a view that has no record reads as size 0 and not bold.
AppFont read(const platform::ui::View& owner) {
  const AppFont* font = owner.attachedIfAny<AppFont>();
  return font ? *font : AppFont{};
}

}  // namespace

void UILabelKVAppFont::setKvAppFont(Label& label, unsigned size) { setSize(label, label, size); }
void UILabelKVAppFont::setIsBold(Label& label, bool bold) { setBold(label, label, bold); }
unsigned UILabelKVAppFont::kvAppFont(const Label& label) { return read(label).size; }
bool UILabelKVAppFont::isBold(const Label& label) { return read(label).bold; }

void UIButtonKVAppFont::setKvAppFont(Button& button, unsigned size) { setSize(button, *button.titleLabel(), size); }
void UIButtonKVAppFont::setIsBold(Button& button, bool bold) { setBold(button, *button.titleLabel(), bold); }
unsigned UIButtonKVAppFont::kvAppFont(const Button& button) { return read(button).size; }
bool UIButtonKVAppFont::isBold(const Button& button) { return read(button).bold; }
