#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// Small views that draw themselves, shared by screens of several areas.
// Main thread only.

// A label whose text is drawn from resultAttributedString, with chosen
// keywords in another font and colour.
class KVDetailTextView : public platform::ui::Label {
 public:
  UI_VIEW_CLASS(KVDetailTextView, Label)
  using Label::Label;
  static std::shared_ptr<KVDetailTextView> create(const platform::ui::Rect& frame = {}) {
    return std::make_shared<KVDetailTextView>(frame);
  }

  const platform::graphics::AttributedString& resultAttributedString() const { return result_; }
  // The text in `color` and `font` over its whole length.
  void setTextWithFontAndColor(const std::string& text, const platform::graphics::Font& font,
                               const platform::ui::Color& color);
  // For each keyword, its first occurrence and then the first of it written
  // twice and three times in a row get the font and colour. A keyword that
  // does not occur marks nothing. Call after setTextWithFontAndColor.
  void setKeyWordTextArrayWithFontAndColor(const std::vector<std::string>& keywords,
                                           const platform::graphics::Font& font, const platform::ui::Color& color);

 protected:
  void drawRect(platform::graphics::GraphicsContext& context, const platform::ui::Rect& rect) override;

 private:
  platform::graphics::AttributedString result_;
};

// An image view that darkens while selected: selectedView, black at alpha
// 0.2, covers it exactly and shows only when selected.
class KVImageView : public platform::ui::ImageView {
 public:
  UI_VIEW_CLASS(KVImageView, ImageView)
  using ImageView::ImageView;
  // Made as its interface file makes it (the overlay added).
  static std::shared_ptr<KVImageView> create(const platform::ui::Rect& frame = {});

  bool selected() const { return selected_; }
  void setSelected(bool selected);
  const std::shared_ptr<platform::ui::View>& selectedView() const { return selectedView_; }

 private:
  void awakeFromNib();

  bool selected_ = false;
  std::shared_ptr<platform::ui::View> selectedView_;
};

// A dashed hairline (2 on, 2 off) from startPoint to endPoint.
class KVDashLineView : public platform::ui::View {
 public:
  UI_VIEW_CLASS(KVDashLineView, View)
  using View::View;
  static std::shared_ptr<KVDashLineView> create(const platform::ui::Rect& frame = {}) {
    return std::make_shared<KVDashLineView>(frame);
  }

  platform::ui::Point startPoint;
  platform::ui::Point endPoint;
  platform::ui::Color lineColor = platform::ui::Color::black();

 protected:
  void drawRect(platform::graphics::GraphicsContext& context, const platform::ui::Rect& rect) override;
};

// A bottom bar background: a soft shadow image 4 points high lying over the
// content above the bar, and, when shouldShowGradient, the tab bar's
// gradient top to bottom over a clear background.
class KVBottomGradientView : public platform::ui::View {
 public:
  UI_VIEW_CLASS(KVBottomGradientView, View)
  using View::View;
  static std::shared_ptr<KVBottomGradientView> create(const platform::ui::Rect& frame = {});

  const std::shared_ptr<platform::ui::ImageView>& customShadowImageView() const { return shadow_; }
  bool shouldShowGradient() const { return showGradient_; }
  void setShouldShowGradient(bool show);

 protected:
  void drawRect(platform::graphics::GraphicsContext& context, const platform::ui::Rect& rect) override;

 private:
  void setUp();

  bool showGradient_ = false;
  std::shared_ptr<platform::ui::ImageView> shadow_;
};

// An orange top-to-bottom gradient background.
class KVGradientBackgroundView : public platform::ui::View {
 public:
  UI_VIEW_CLASS(KVGradientBackgroundView, View)
  explicit KVGradientBackgroundView(const platform::ui::Rect& frame = {});
  static std::shared_ptr<KVGradientBackgroundView> create(const platform::ui::Rect& frame = {}) {
    return std::make_shared<KVGradientBackgroundView>(frame);
  }

  platform::ui::Color gradientStartColor;
  platform::ui::Color gradientStopColor;

 protected:
  void drawRect(platform::graphics::GraphicsContext& context, const platform::ui::Rect& rect) override;
};
