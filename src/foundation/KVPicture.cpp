/*
 * Maps a picture's size and address to table columns, and requests a download on each setUrl call,
 * even for an unchanged address.
 */
#include "foundation/KVPicture.h"

#include "foundation/ModelColumns.h"
#include "platform/web/WebImageDownloader.h"

std::string KVPicture::getTableName() { return "KVPicture"; }

const std::vector<foundation::ModelColumn>& KVPicture::columns() {
  // Built once and shared; the member pointers need no object.
  static const std::vector<foundation::ModelColumn> kColumns = {
      foundation::column("w", &KVPicture::w_),
      foundation::column("h", &KVPicture::h_),
      foundation::column("url", &KVPicture::url_),
  };
  return kColumns;
}

const std::vector<foundation::ModelColumn>& KVPicture::modelColumns() const { return columns(); }

void KVPicture::setUrl(const std::string& url) {
  url_ = url;
  platform::web::WebImageDownloader::shared().downloadImage(url);
}
