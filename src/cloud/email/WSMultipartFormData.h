#pragma once

#include <string>
#include <vector>

#include "base/Bytes.h"
#include "platform/net/HttpTypes.h"

// The parts of a multipart form body ("multipart/form-data"), as a request's
// body block appends them. Names and file names are written quoted, with
// quotation marks and line breaks escaped so a part cannot forge another.
class WSMultipartFormData {
 public:
  // A new random boundary.
  WSMultipartFormData();
  explicit WSMultipartFormData(std::string boundary);

  void appendPartWithFormDataName(const base::Bytes& data, const std::string& name);
  void appendPartWithFileDataNameFileNameMimeType(const base::Bytes& data, const std::string& name,
                                                  const std::string& fileName, const std::string& mimeType);
  // A part with header fields of its own (line breaks in them are dropped).
  void appendPartWithHeadersBody(const platform::net::HttpHeaders& headers, const base::Bytes& body);

  const std::string& boundary() const { return boundary_; }
  // "multipart/form-data; boundary=<boundary>".
  std::string contentType() const;
  // Every part, then the closing boundary.
  std::string body() const;

 private:
  struct Part {
    platform::net::HttpHeaders headers;
    std::string body;
  };
  std::string boundary_;
  std::vector<Part> parts_;
};
