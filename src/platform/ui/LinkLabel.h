#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/AttributedString.h"
#include "platform/ui/Label.h"

namespace platform::ui {

class LinkLabel;

// Hears the taps on a LinkLabel's links.
class LinkLabelDelegate {
 public:
  virtual ~LinkLabelDelegate() = default;
  virtual void attributedLabelDidSelectLinkWithURL(LinkLabel& label, const std::string& url) = 0;
};

// A label whose text holds links: ranges of it (UTF-16 units, as the text
// counts) with an address each. Links are drawn with linkAttributes laid over
// the text's own, and the link under a finger with activeLinkAttributes while
// the finger is down. A finger lifted on the same link it went down on tells
// the delegate that link's address; a touch elsewhere does nothing (the label
// takes touches, so it does not fall through either).
//
// Which character is under a point comes from the installed text measurer's
// lines, placed as the label draws them: centred vertically, each line
// aligned as its paragraph (or, for plain text, the label) says.
// setText and setAttributedText remove every link. Main thread only.
class LinkLabel : public Label {
 public:
  UI_VIEW_CLASS(LinkLabel, Label)

  struct Link {
    graphics::TextRange range;
    std::string url;
    bool operator==(const Link&) const = default;
  };

  explicit LinkLabel(const Rect& frame = {});
  static std::shared_ptr<LinkLabel> create(const Rect& frame = {}) { return std::make_shared<LinkLabel>(frame); }

  std::weak_ptr<LinkLabelDelegate> delegate;

  // Defaults: blue text, underlined. Empty attributes leave links looking
  // like the text around them.
  const graphics::TextAttributes& linkAttributes() const { return linkAttributes_; }
  void setLinkAttributes(graphics::TextAttributes attributes);
  // Defaults: red text, underlined.
  const graphics::TextAttributes& activeLinkAttributes() const { return activeLinkAttributes_; }
  void setActiveLinkAttributes(graphics::TextAttributes attributes);

  void setText(std::string text) override;
  void setAttributedText(graphics::AttributedString text) override;

  // Adds a link over `range` of the text; a range past its end or splitting
  // a character is refused with a console line.
  void addLinkToURLWithRange(std::string url, graphics::TextRange range);
  const std::vector<Link>& links() const { return links_; }
  // The link whose range holds the character under `point` (label points);
  // the last added wins where links overlap.
  std::optional<Link> linkAtPoint(const Point& point) const;
  // The UTF-16 index of the character drawn under `point`; none between
  // lines' ends, above, below or beside the text.
  std::optional<size_t> characterIndexAtPoint(const Point& point) const;
  // The link under the finger now down, if any.
  const std::optional<Link>& activeLink() const { return activeLink_; }

  void touchesBegan(const std::vector<Touch>& touches) override;
  void touchesEnded(const std::vector<Touch>& touches) override;
  void touchesCancelled(const std::vector<Touch>& touches) override;

 protected:
  graphics::AttributedString laidText() const override;

 private:
  void setActiveLink(std::optional<Link> link);

  graphics::TextAttributes linkAttributes_;
  graphics::TextAttributes activeLinkAttributes_;
  std::vector<Link> links_;
  std::optional<Link> activeLink_;
};

}  // namespace platform::ui
