#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"

namespace platform::graphics {
class Image;
}
namespace platform::ui {
class Label;
class LayoutConstraint;
class View;
}  // namespace platform::ui

// What the discovery screens share: design lengths of the 375-point-wide
// design, their colours, hairlines, named pictures and the rule for asking
// for a downloaded picture. Main thread.
namespace screens::discovery::detail {

// The screen, the tables and the separators behind the cards.
inline constexpr platform::graphics::Color kBackground{242.0 / 255, 242.0 / 255, 242.0 / 255, 1};
// Hairlines: "6D7C8A" at 0.24, half a point high.
inline constexpr platform::graphics::Color kHairline{0x6D / 255.0, 0x7C / 255.0, 0x8A / 255.0, 0.24};
inline constexpr double kHairlineHeight = 0.5;
// Texts in black at 0.87.
inline constexpr platform::graphics::Color kText{0, 0, 0, 0.87};

// A design length L on this phone: KVDeviceHelper::deviceFloatWithFloat of
// L x 320/375, the product taken in single precision as the design does.
double designLength(double length);

// Whether a picture may be asked for: never without an address (nor for an
// empty one); else when
// the web image cache holds it (memory or disk) or the network monitor says
// the network is reachable now.
bool shouldLoadImageWithUrl(const std::optional<std::string>& url);

// A hairline label: the colour above, no text.
std::shared_ptr<platform::ui::Label> hairline(const std::string& id);

// The cells' pressed shade: black at 0.2 over the content, hidden until a
// touch, never taking one itself.
std::shared_ptr<platform::ui::View> pressedShade(const std::string& id);

std::shared_ptr<const platform::graphics::Image> image(const std::string& name);

// The content of the interface file `nibName` (from `fallback` when none is
// registered) added to `owner` and kept at its size and centre; the content.
std::shared_ptr<platform::ui::View> loadContentView(const std::shared_ptr<platform::ui::View>& owner,
                                                    const char* nibName,
                                                    std::shared_ptr<platform::ui::View> (*fallback)());

// An interface file's constraint that a view's layoutSubviews reads: named
// `identifier`, held in `kept`, reached through `outlet`.
void keepConstraint(std::vector<std::shared_ptr<platform::ui::LayoutConstraint>>& kept,
                    std::shared_ptr<platform::ui::LayoutConstraint> made,
                    std::weak_ptr<platform::ui::LayoutConstraint>& outlet, const char* identifier);

// The constant of an interface file's constraint; 0 once it is gone.
double constantOf(const std::weak_ptr<platform::ui::LayoutConstraint>& constraint);

}  // namespace screens::discovery::detail
