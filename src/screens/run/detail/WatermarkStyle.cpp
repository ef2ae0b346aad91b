/*
 * Gives the watermark styles their common parts: labels, lines and pictures are made at the frames
 * passed in, added to the view and returned for the style to keep. They start white, and the
 * colour flips according to the present colour of one test part.
 */
#include "screens/run/detail/WatermarkStyle.h"

#include "screens/run/detail/RunLook.h"

namespace screens::run::detail {

using platform::ui::Color;

WatermarkStyle::WatermarkStyle(const platform::ui::Rect& frame) : View(frame) {
  setBackgroundColor(Color::clear());
  // It only shows: a finger on it belongs to the frame that drags it.
  setUserInteractionEnabled(false);
}

Color WatermarkStyle::invertedFrom(const Color& test) {
  // Only an exact match with white turns to black: a white test part gives false and black, and
  // the next call, given black, gives true and white.
  isWhiteStyle_ = !(test == Color::white());
  return isWhiteStyle_ ? Color::white() : Color::black();
}

std::shared_ptr<platform::ui::Label> WatermarkStyle::addLabel(const platform::ui::Rect& frame,
                                                              const platform::ui::Font& font, std::string text) {
  auto label = platform::ui::Label::create(frame);
  label->setFont(font);
  label->setTextColor(Color::white());
  label->setTextAlignment(platform::ui::TextAlignment::center);
  label->setText(std::move(text));
  addSubview(label);
  return label;
}

std::shared_ptr<platform::ui::View> WatermarkStyle::addLine(const platform::ui::Rect& frame) {
  auto line = platform::ui::View::create(frame);
  line->setBackgroundColor(Color::white());
  addSubview(line);
  return line;
}

std::shared_ptr<platform::ui::ImageView> WatermarkStyle::addImage(const platform::ui::Rect& frame,
                                                                  const std::string& name) {
  auto view = platform::ui::ImageView::create(frame);
  view->setContentMode(platform::ui::ContentsGravity::resizeAspect);
  // With an empty name the view is still added and returned, but no picture is set on it here.
  if (!name.empty()) view->setImage(image(name));
  addSubview(view);
  return view;
}

}  // namespace screens::run::detail
