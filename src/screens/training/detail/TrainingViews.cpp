#include "screens/training/detail/TrainingViews.h"

#include "ui/navigation/KVNavigationBarView.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

namespace screens::training::detail {

using platform::ui::Color;
using platform::ui::Label;
using platform::ui::Rect;
using platform::ui::View;

void releaseTable(const std::weak_ptr<platform::ui::TableView>& table) {
  if (auto strong = table.lock()) {
    strong->dataSource.reset();
    strong->delegate.reset();
  }
}

std::shared_ptr<Label> addTopBar(View& parent, const char* backIdentifier, double titleInset) {
  return KVNavigationBarView::addBackAndTitle(parent, parent.bounds().size.width, {}, {.back = backIdentifier},
                                              {.back = {.image = "profile_back", .edge = 4}, .titleSide = titleInset})
      .title;
}

void addEmptyNotice(View& parent, const Rect& frame, const char* identifier, const std::string& text) {
  auto notice = View::create(frame);
  notice->setAccessibilityIdentifier(identifier);
  notice->setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());
  auto line = Label::create(Rect::make(16, 120, std::max(0.0, frame.size.width - 32), 24));
  line->setFont(KVAppFonts::systemFontOfSize(15));
  line->setTextColor(KVAppColor::kvLightGrayTextColor());
  line->setTextAlignment(platform::ui::TextAlignment::center);
  line->setText(text);
  notice->addSubview(line);
  parent.addSubview(notice);
}

std::shared_ptr<Label> addWhiteLabel(View& parent, const char* identifier, double size, double alpha) {
  auto made = Label::create();
  made->setAccessibilityIdentifier(identifier);
  made->setFont(KVAppFonts::systemFontOfSize(size));
  made->setTextColor(Color::fromWhite(1, alpha));
  parent.addSubview(made);
  return made;
}

std::shared_ptr<Label> addWhiteTitle(View& parent, const char* identifier) {
  auto made = addWhiteLabel(parent, identifier, 18);
  made->setFont(KVAppFonts::boldSystemFontOfSize(18));
  return made;
}

std::shared_ptr<platform::ui::TableView> addTable(View& parent, const Rect& frame, const char* identifier,
                                                  const Color& background) {
  auto table = platform::ui::TableView::create(frame);
  table->setAccessibilityIdentifier(identifier);
  table->setBackgroundColor(background);
  parent.addSubview(table);
  return table;
}

ShadedPicture addShadedPicture(View& parent, const char* identifier, double shadeAlpha) {
  ShadedPicture made;
  made.picture = platform::ui::ImageView::create();
  made.picture->setAccessibilityIdentifier(identifier);
  made.picture->setContentMode(platform::ui::ContentsGravity::resizeAspectFill);
  made.picture->setClipsToBounds(true);
  parent.addSubview(made.picture);
  made.shade = View::create();
  made.shade->setBackgroundColor(Color::fromWhite(0, shadeAlpha));
  made.shade->setUserInteractionEnabled(false);
  parent.addSubview(made.shade);
  return made;
}

}  // namespace screens::training::detail
