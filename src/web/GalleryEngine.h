#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/Gallery.h"

namespace platform::net {
class HttpTransport;
}
namespace platform::ui {
class Window;
}

namespace web {

// A gallery entry whose web views run scripted: the gallery's world runs the
// application's engine, which fetches, so the entry takes the engine over in
// its build and gives it back in its tear-down.
ui::GalleryEntry scriptedEntry(
    std::string name, std::string screen, std::string state,
    std::function<std::shared_ptr<void>(const std::shared_ptr<platform::ui::Window>&)> build);

}  // namespace web
