/*
 * Ties each download to a numbered ticket attached to its image view. Starting or cancelling a
 * load raises the number, and a finished download sets its picture only if the number it captured
 * is still the current one. The download itself is not stopped, and its completion runs either
 * way.
 */
#include "platform/web/ImageViewLoader.h"

#include <utility>

#include "platform/ui/ImageView.h"
#include "platform/web/WebImageDownloader.h"

namespace platform::web {

namespace {

// The view's latest request: a load that ends after a newer one started
// must not put an old picture over the new one.
struct LoadTicket {
  std::string url;
  unsigned long serial = 0;
};

}  // namespace

void setImageWithURL(const std::shared_ptr<ui::ImageView>& view, const std::string& url,
                     std::shared_ptr<const graphics::Image> placeholder, ImageViewCompletion completion,
                     WebImageDownloader* downloader) {
  if (!view) return;
  LoadTicket& ticket = view->attached<LoadTicket>();
  ticket.url = url;
  // A number rather than the address tells loads apart: after A, B, A the view stands at 3, and
  // the first A, holding 1, is ignored even though its address matches.
  const unsigned long serial = ++ticket.serial;
  view->setImage(std::move(placeholder));
  std::weak_ptr<ui::ImageView> weakView = view;
  WebImageDownloader& loader = downloader ? *downloader : WebImageDownloader::shared();
  loader.downloadImage(url, [weakView, serial, completion = std::move(completion)](
                                std::shared_ptr<const graphics::Image> image, const std::optional<base::Error>& error) {
    if (std::shared_ptr<ui::ImageView> alive = weakView.lock()) {
      if (image && !error && alive->attached<LoadTicket>().serial == serial) alive->setImage(image);
    }
    if (completion) completion(image, error);
  });
}

void cancelImageLoad(ui::ImageView& view) {
  LoadTicket& ticket = view.attached<LoadTicket>();
  ticket.url.clear();
  ++ticket.serial;
}

std::string imageURLOfView(const ui::ImageView& view) {
  const LoadTicket* ticket = view.attachedIfAny<LoadTicket>();
  return ticket ? ticket->url : "";
}

}  // namespace platform::web
