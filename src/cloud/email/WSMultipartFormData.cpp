/*
 * Collects form parts in memory and joins them into one multipart body. The append methods store
 * finished header fields with a copy of the data, and body() writes the parts in the order they
 * were added. contentType() and body() must come from the same object, since the receiver splits
 * the body at the boundary named in the header.
 */
#include "cloud/email/WSMultipartFormData.h"

#include <random>

#include "base/Format.h"

namespace {

std::string randomBoundary() {
  std::random_device device;
  // Each number is padded to eight hex digits, so the boundary has a fixed length of 26
  // characters, within the 70 that multipart allows.
  return base::stringWithFormat("WSBoundary%08x%08x", device(), device());
}

// A quoted header parameter: the escapes form submissions use for the
// characters that would end the quotation or the line.
std::string quoted(const std::string& text) {
  // The text a"b becomes "a%22b" with its outer quotes. All other characters, percent signs and
  // backslashes included, pass unchanged.
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') {
      out += "%22";
    } else if (c == '\r') {
      out += "%0D";
    } else if (c == '\n') {
      out += "%0A";
    } else {
      out.push_back(c);
    }
  }
  return out + "\"";
}

// For values written without quotes: a line break there would end the header line and start
// another, so CR and LF are removed.
std::string withoutLineBreaks(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c != '\r' && c != '\n') out.push_back(c);
  }
  return out;
}

}  // namespace

WSMultipartFormData::WSMultipartFormData() : boundary_(randomBoundary()) {}

WSMultipartFormData::WSMultipartFormData(std::string boundary) : boundary_(std::move(boundary)) {}

void WSMultipartFormData::appendPartWithFormDataName(const base::Bytes& data, const std::string& name) {
  parts_.push_back({{{"Content-Disposition", "form-data; name=" + quoted(name)}}, base::stringFromBytes(data)});
}

void WSMultipartFormData::appendPartWithFileDataNameFileNameMimeType(const base::Bytes& data, const std::string& name,
                                                                     const std::string& fileName,
                                                                     const std::string& mimeType) {
  parts_.push_back({{{"Content-Disposition", "form-data; name=" + quoted(name) + "; filename=" + quoted(fileName)},
                     {"Content-Type", withoutLineBreaks(mimeType)}},
                    base::stringFromBytes(data)});
}

void WSMultipartFormData::appendPartWithHeadersBody(const platform::net::HttpHeaders& headers,
                                                    const base::Bytes& body) {
  Part part;
  for (const auto& [name, value] : headers)
    part.headers.emplace_back(withoutLineBreaks(name), withoutLineBreaks(value));
  part.body = base::stringFromBytes(body);
  parts_.push_back(std::move(part));
}

std::string WSMultipartFormData::contentType() const { return "multipart/form-data; boundary=" + boundary_; }

// A blank line separates a part's headers from its data, and the line break after the data belongs
// to the next delimiter, not to the content. With boundary B, one part a holding 1 is written as
// the lines --B, Content-Disposition: form-data; name="a", an empty line, 1 and --B--. Without
// parts only the closing delimiter remains.
std::string WSMultipartFormData::body() const {
  std::string out;
  for (const Part& part : parts_) {
    out += "--" + boundary_ + "\r\n";
    for (const auto& [name, value] : part.headers) out += name + ": " + value + "\r\n";
    out += "\r\n" + part.body + "\r\n";
  }
  out += "--" + boundary_ + "--\r\n";
  return out;
}
