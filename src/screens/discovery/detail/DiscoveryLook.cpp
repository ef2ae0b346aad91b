/*
 * Gives the discovery views their shared building steps and lookups. The functions hold no state
 * of their own: pictures, network status and interface files come from the platform's shared
 * objects, and new views go back to the caller. For constraints, keepConstraint leaves the strong
 * reference in the caller's vector and a weak one in the outlet, which constantOf reads later.
 */
#include "screens/discovery/detail/DiscoveryLook.h"

#include "platform/Reachability.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/Constraints.h"
#include "platform/ui/Label.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Screen.h"
#include "platform/web/WebImageCache.h"
#include "ui/style/KVDeviceHelper.h"

namespace screens::discovery::detail {

double designLength(double length) {
  constexpr float kDesignFactor = 0.85333335f;  // 320 / 375
  // A length of 160 becomes about 136.53 here, and 375 about 320, before deviceFloatWithFloat
  // adapts it to the phone.
  return KVDeviceHelper::deviceFloatWithFloat(static_cast<double>(static_cast<float>(length) * kDesignFactor));
}

bool shouldLoadImageWithUrl(const std::optional<std::string>& url) {
  // An empty address names no picture either: nothing to ask for.
  if (!url || url->empty()) return false;
  auto& cache = platform::web::WebImageCache::shared();
  const std::string key = platform::web::WebImageCache::cacheKeyForURL(*url);
  // Memory is asked first and the disk only on a miss; a hit in either returns true without
  // consulting the network, so cached pictures still show offline.
  if (cache.imageForKey(key) || cache.diskImageExistsWithKey(key)) return true;
  return platform::Reachability::sharedManager().isReachable();
}

std::shared_ptr<platform::ui::Label> hairline(const std::string& id) {
  auto line = platform::ui::Label::create();
  line->setBackgroundColor(kHairline);
  line->setAccessibilityIdentifier(id);
  return line;
}

std::shared_ptr<platform::ui::View> pressedShade(const std::string& id) {
  auto shade = platform::ui::View::create();
  shade->setBackgroundColor(platform::graphics::Color{0, 0, 0, 0.2});
  shade->setUserInteractionEnabled(false);
  shade->setHidden(true);
  shade->setAccessibilityIdentifier(id);
  return shade;
}

std::shared_ptr<const platform::graphics::Image> image(const std::string& name) {
  return platform::graphics::ImageCatalog::shared().named(name, platform::ui::Screen::main().scale());
}

std::shared_ptr<platform::ui::View> loadContentView(const std::shared_ptr<platform::ui::View>& owner,
                                                    const char* nibName,
                                                    std::shared_ptr<platform::ui::View> (*fallback)()) {
  auto loaded = platform::ui::NibRegistry::shared().loadNibNamed(nibName);
  // The fallback builder runs only when the registry could not load the file.
  std::shared_ptr<platform::ui::View> content = loaded.ok() ? loaded.value() : fallback();
  owner->addSubview(content);
  namespace c = platform::ui::constraints;
  using Attribute = platform::ui::LayoutConstraint::Attribute;
  // Equal width and height plus a shared centre fix all four edges, so the content follows the
  // owner through every resize.
  c::relate(*owner, content, Attribute::width, owner, Attribute::width);
  c::relate(*owner, content, Attribute::height, owner, Attribute::height);
  c::pin(owner, content, Attribute::centerX);
  c::pin(owner, content, Attribute::centerY);
  return content;
}

void keepConstraint(std::vector<std::shared_ptr<platform::ui::LayoutConstraint>>& kept,
                    std::shared_ptr<platform::ui::LayoutConstraint> made,
                    std::weak_ptr<platform::ui::LayoutConstraint>& outlet, const char* identifier) {
  made->identifier = identifier;
  // The outlet is set before the move, which leaves `made` empty. It stays valid only while `kept`
  // or another owner holds the constraint.
  outlet = made;
  kept.push_back(std::move(made));
}

double constantOf(const std::weak_ptr<platform::ui::LayoutConstraint>& constraint) {
  auto held = constraint.lock();
  return held ? held->constant() : 0;
}

}  // namespace screens::discovery::detail
