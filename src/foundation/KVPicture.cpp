#include "foundation/KVPicture.h"

#include "foundation/ModelColumns.h"
#include "platform/web/WebImageDownloader.h"

std::string KVPicture::getTableName() { return "KVPicture"; }

const std::vector<platform::ModelColumn>& KVPicture::columns() {
  static const std::vector<platform::ModelColumn> kColumns = {
      platform::column("w", &KVPicture::w_),
      platform::column("h", &KVPicture::h_),
      platform::column("url", &KVPicture::url_),
  };
  return kColumns;
}

const std::vector<platform::ModelColumn>& KVPicture::modelColumns() const { return columns(); }

void KVPicture::setUrl(const std::string& url) {
  url_ = url;
  platform::web::WebImageDownloader::shared().downloadImage(url);
}
