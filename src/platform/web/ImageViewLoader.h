#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/Error.h"
#include "platform/graphics/Image.h"

namespace platform::ui {
class ImageView;
}

namespace platform::web {

class WebImageDownloader;

// Loads an address into an image view through a web image downloader (and so
// through its cache): the placeholder is shown at once; when the load ends,
// on the main queue, the image is set only if the view still exists and this
// is still the last address asked for it. The completion, if any, then runs
// with the image or the error whether or not the view was still there; a
// failure leaves the placeholder. Main thread only. The view is held weakly.
using ImageViewCompletion =
    std::function<void(std::shared_ptr<const graphics::Image> image, const std::optional<base::Error>& error)>;

void setImageWithURL(const std::shared_ptr<ui::ImageView>& view, const std::string& url,
                     std::shared_ptr<const graphics::Image> placeholder, ImageViewCompletion completion = {},
                     WebImageDownloader* downloader = nullptr);

// Forgets the view's pending load, so that a picture set afterwards by
// other means stays: the load's image no longer reaches the view (its
// completion still runs). The view's address becomes "".
void cancelImageLoad(ui::ImageView& view);

// The address last asked for the view, "" when none.
std::string imageURLOfView(const ui::ImageView& view);

}  // namespace platform::web
