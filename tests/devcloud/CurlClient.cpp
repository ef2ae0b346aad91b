/*
 * Performs one HTTP request through libcurl and gathers status, headers and body into a value that
 * tests can inspect. Each send() uses its own easy handle, and libcurl calls the small callbacks
 * here, which reach the answer and the upload state through raw pointers; both must stay in place
 * until the transfer ends. A separate helper splits a URL's query without decoding it.
 */
#include "CurlClient.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include <curl/curl.h>
#include <nlohmann/json.hpp>

namespace tarlin::test {

using namespace devcloud;

namespace {

// Tests call send() from several threads; call_once lets one do the global set-up while the others
// wait for it.
void initOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// libcurl takes any return value other than the full byte count as a failed write and aborts the
// transfer.
size_t collectBody(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

size_t collectHeader(char* data, size_t size, size_t count, void* user) {
  std::string line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  size_t colon = line.find(':');
  // The status line and the blank line that ends the headers come through here too; having no
  // colon, they are skipped.
  if (colon != std::string::npos) {
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(' '));
    static_cast<Fields*>(user)->emplace_back(line.substr(0, colon), value);
  }
  return size * count;
}

struct Upload {
  const std::string* body;
  size_t offset = 0;
};

// Hands the body out a few bytes at a time so that chunked encoding sends several chunks.
size_t readBody(char* buffer, size_t size, size_t count, void* user) {
  auto* upload = static_cast<Upload*>(user);
  // A body of 16 bytes goes out as 5, 5, 5 and 1; the next call returns 0, which tells libcurl
  // that the body is complete.
  size_t n = std::min({size * count, upload->body->size() - upload->offset, size_t(5)});
  std::memcpy(buffer, upload->body->data() + upload->offset, n);
  upload->offset += n;
  return n;
}

}  // namespace

// Names match in any case, and the first of several equal headers wins.
std::optional<std::string> HttpAnswer::header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
  }
  return std::nullopt;
}

// With exceptions turned off, a body that is not JSON gives a discarded value instead of throwing.
base::json HttpAnswer::json() const { return base::json::parse(body, nullptr, false); }

HttpAnswer send(const HttpCall& call) {
  initOnce();
  HttpAnswer answer;
  CURL* curl = curl_easy_init();
  curl_slist* headers = nullptr;
  for (const auto& header : call.headers) headers = curl_slist_append(headers, header.c_str());
  Upload upload{call.body ? &*call.body : nullptr};
  if (call.chunked) headers = curl_slist_append(headers, "Transfer-Encoding: chunked");

  curl_easy_setopt(curl, CURLOPT_URL, call.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROXY, "");
  curl_blob trusted{const_cast<char*>(call.caPem.data()), call.caPem.size(), CURL_BLOB_COPY};
  if (!call.caPem.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &trusted);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, call.method.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collectHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &answer.headers);
  if (call.body && call.chunked) {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readBody);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
  } else if (call.body) {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, call.body->data());
    // The explicit size lets a body contain NUL bytes. libcurl does not copy POSTFIELDS data, so
    // call.body has to outlive the transfer.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(call.body->size()));
  } else if (call.method == "HEAD") {
    // CUSTOMREQUEST changes only the method's name; without NOBODY libcurl would wait for a body
    // that a HEAD reply never sends.
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  }

  CURLcode rc = curl_easy_perform(curl);
  if (rc == CURLE_OK) {
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
  } else {
    answer.error = curl_easy_strerror(rc);
  }
  // The handle refers to this list during the transfer, so it is freed only afterwards.
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return answer;
}

Fields rawQuery(const std::string& url) {
  Fields fields;
  size_t q = url.find('?');
  if (q == std::string::npos) return fields;
  std::string query = url.substr(q + 1);
  size_t start = 0;
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    std::string part = query.substr(start, end - start);
    size_t eq = part.find('=');
    // "?a=1&&b&c=2=3" gives a=1, b=b and c="2=3": empty parts are dropped, a part without "=" is
    // its own value, and only the first "=" splits.
    if (!part.empty()) fields.emplace_back(part.substr(0, eq), eq == std::string::npos ? part : part.substr(eq + 1));
    start = end + 1;
  }
  return fields;
}

}  // namespace tarlin::test
