#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/graphics/Font.h"
#include "platform/ui/Color.h"
#include "platform/ui/Label.h"

namespace platform::ui {
class View;
}

// Small pieces the day and week pages' interface files and cards share.
namespace screens::dayweek {

double screenWidth();

// A label with an identifier (its outlet name), font, colour and alignment.
std::shared_ptr<platform::ui::Label> makeLabel(
    const std::string& identifier, const platform::graphics::Font& font, const platform::ui::Color& color,
    platform::ui::TextAlignment alignment = platform::ui::TextAlignment::left);
// A plain view with an identifier.
std::shared_ptr<platform::ui::View> makeView(const std::string& identifier);

// An interface file with several top-level views is built as a holder whose
// subviews they are: the one at `index`, taken out of the holder; null (with
// a log line) when the file is not registered or has no such view.
std::shared_ptr<platform::ui::View> topLevelView(const std::string& nibName, size_t index);

}  // namespace screens::dayweek
