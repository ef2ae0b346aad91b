/*
 * Fetches captcha pictures as raw bytes from the partner account host. Both entry points only put
 * together an address and pass it to load, which sends the request and turns the transport's
 * answer into the two optionals of the completion. How a failed load is reported depends on which
 * kind of address was asked for. The completion travels inside the task's callback, so nothing is
 * held between calls.
 */
#include "screens/partner/ZRRVDownLoader.h"

#include "platform/net/HttpTransport.h"
#include "screens/partner/ZRRVRequestHandle.h"
#include "social/PartnerNetwork.h"

namespace {

// Pictures are a few kilobytes; nothing larger is kept.
constexpr size_t kMaxPictureBytes = size_t{1} << 20;

// A failure always leaves the data empty; withError only decides whether the error comes along or
// the completion gets two empty values.
void load(const std::string& url, bool withError, ZRRVDownLoader::Completion completion) {
  platform::net::HttpRequest request;
  request.url = url;
  request.maxBodyBytes = kMaxPictureBytes;
  social::PartnerNetwork::sessionTransport()
      ->dataTask(std::move(request),
                 [withError, completion = std::move(completion)](const platform::net::HttpResponse& response,
                                                                 const std::optional<base::Error>& failure) {
                   // Calling an empty std::function throws, so a caller without a completion
                   // simply has the result dropped.
                   if (!completion) return;
                   if (failure) {
                     completion(std::nullopt, withError ? std::optional<social::PartnerError>(
                                                              social::PartnerError::fromError(*failure))
                                                        : std::nullopt);
                     return;
                   }
                   completion(base::Bytes(response.body.begin(), response.body.end()), std::nullopt);
                 })
      ->resume();
}

// type goes into the query as it stands and must need no escaping; phone is escaped because a
// character such as "&" in it would start a new parameter.
std::string codeAddress(const char* type, const std::string& phone) {
  return social::PartnerNetwork::hosts().account + "/pass/getCode?icodeType=" + type +
         "&phone=" + ZRRVRequestHandle::percentEscapedStringFromString(phone);
}

}  // namespace

void ZRRVDownLoader::loadLoginCodeImageWithURLStringAccountCompleteHandle(const std::optional<std::string>& urlString,
                                                                          const std::string& account,
                                                                          Completion completion) {
  // An empty address counts as none, so both cases fall through to the login captcha.
  if (urlString && !urlString->empty()) {
    // Only a path: joined to the host, anything else would name another host.
    if (urlString->front() != '/' || urlString->rfind("//", 0) == 0) {
      // Reached by "a.png" and by "//other/a.png"; "/a.png" goes on to be loaded.
      if (completion) completion(std::nullopt, std::nullopt);
      return;
    }
    load(social::PartnerNetwork::hosts().account + *urlString, false, std::move(completion));
    return;
  }
  load(codeAddress("login", account), true, std::move(completion));
}

void ZRRVDownLoader::loadRegisterCodeImageWithAccountCompleteHandle(const std::string& phoneNumber,
                                                                    Completion completion) {
  load(codeAddress("register", phoneNumber), true, std::move(completion));
}
