/*
 * Builds three captioned columns, fills their values from ready-made texts and inverts them all
 * together. The captions are set once in build(), while the values arrive through the update call.
 * The distance value's colour stands for the whole style, so all the parts must keep the same
 * colour.
 */
#include "screens/run/KVLocalStyleOneView.h"

#include "screens/run/detail/RunLook.h"

using platform::ui::Font;
using platform::ui::Rect;
using screens::run::detail::runText;

namespace {

constexpr const char* kValueFont = "HelveticaNeue-Light";

}  // namespace

std::shared_ptr<KVLocalStyleOneView> KVLocalStyleOneView::create() {
  auto made = std::make_shared<KVLocalStyleOneView>();
  made->build();
  return made;
}

KVLocalStyleOneView::KVLocalStyleOneView() : WatermarkStyle(Rect{{0, 0}, kSize}) {}

void KVLocalStyleOneView::build() {
  const Font caption = Font::systemFontOfSize(12);
  const Font value = Font::fontWithNameSize(kValueFont, 19);
  paceTitleLbl = addLabel(Rect::make(23, 15, 47, 20), caption, runText("run_watermark_lbl_pace"));
  timeTitleLbl = addLabel(Rect::make(137, 15, 47, 20), caption, runText("run_watermark_lbl_time"));
  distanceTitleLbl = addLabel(Rect::make(243, 15, 61, 20), caption, runText("run_watermark_lbl_distance"));
  paceLbl = addLabel(Rect::make(8, 40, 83, 24.5), value);
  timeLbl = addLabel(Rect::make(122, 40, 77, 24.5), value);
  distanceLbl = addLabel(Rect::make(232, 40, 77, 24.5), value);
  // The lines stand in the gaps between the value boxes: 96 lies between 8 + 83 = 91 and 122, and
  // 223 between 122 + 77 = 199 and 232.
  leftLine = addLine(Rect::make(96, 21, 0.5, 39));
  rightLine = addLine(Rect::make(223, 21, 0.5, 39));
}

void KVLocalStyleOneView::updateInfoWithPaceSpentTimeDistance(const std::string& pace, const std::string& spentTime,
                                                              const std::string& distance) {
  paceLbl->setText(pace);
  timeLbl->setText(spentTime);
  distanceLbl->setText(distance);
}

void KVLocalStyleOneView::reverseColor() {
  // Worked out once before the loop, which recolours distanceLbl too; asking again inside it could
  // start from the changed colour.
  const platform::ui::Color color = invertedFrom(distanceLbl->textColor());
  for (const auto& label : {paceTitleLbl, timeTitleLbl, distanceTitleLbl, paceLbl, timeLbl, distanceLbl}) {
    label->setTextColor(color);
  }
  leftLine->setBackgroundColor(color);
  rightLine->setBackgroundColor(color);
}
