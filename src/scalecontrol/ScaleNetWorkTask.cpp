/*
 * Turns family-member, weight-record and member-photo operations into requests to the application
 * host. Most methods only compose an address and a body and hand them to an inherited GET, POST,
 * PUT or DELETE helper, returning its task. The photo upload is the exception: it first asks for
 * an address, then sends the file either through the inherited uploader or through
 * uploadWithoutToken, depending on where that address points. Nothing is kept between calls; the
 * user id is read anew for each address.
 */
#include "scalecontrol/ScaleNetWorkTask.h"

#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "base/SharedInstance.h"
#include "cloud/network/KVNetworkApiClient.h"
#include "cloud/network/KVNetworkCommon.h"
#include "foundation/KVLogger.h"
#include "foundation/KVUserInfo.h"
#include "foundation/NSStringURLCoder.h"
#include "platform/Dispatch.h"

namespace {

// Failures found on the phone itself, reported under kErrorDomain: an address reply that cannot be
// used, and an image file that cannot be read.
enum FamilyErrorCode : int64_t {
  kNoPhotoAddress = 1,
  kUnreadablePhoto = 2,
};

// Takes the raw member id, since the escaping happens here. The result has no final "/"; the POST
// of new records adds its own.
std::string weightRecordsPath(const std::string& memberId) {
  return "members/" + ScaleNetWorkTask::pathSegment(memberId) + "/weightRecords";
}

}  // namespace

// The slot is created once, on the first call, and is deliberately not deleted, so it stays usable
// while other static objects are being destroyed at exit.
std::shared_ptr<ScaleNetWorkTask> ScaleNetWorkTask::defaultNetWorkTask() {
  static auto* slot = new base::SharedInstance<ScaleNetWorkTask>();
  return slot->get();
}

std::string ScaleNetWorkTask::pathSegment(const std::string& text) {
  return NSStringURLCoder::encodeToPercentEscapeString(text);
}

// Joins the parts as plain text: the host must already end in "/", and `path` is appended
// unescaped, so a caller escapes variable parts with pathSegment first. For user 42, "members"
// gives the host followed by "users/42/members".
std::string ScaleNetWorkTask::userUrl(const std::string& path) {
  return KVNetworkCommon::appServerHost() + "users/" + pathSegment(KVUserInfo::defaultUserInfo()->getUserId()) + "/" +
         path;
}

ScaleNetWorkTask::TaskPtr ScaleNetWorkTask::getFamilyListCompeletion(Completion completion) {
  return GETParametersNeedAppTokenCompeletion(userUrl("members"), std::nullopt, true, std::move(completion));
}

ScaleNetWorkTask::TaskPtr ScaleNetWorkTask::addFamilyMemberWithMemberInfoDataCompeletion(const std::string& data,
                                                                                         Completion completion) {
  return postParametersRawCompeletion(userUrl("members"), std::nullopt, data, std::move(completion));
}

ScaleNetWorkTask::TaskPtr ScaleNetWorkTask::removeFamilyMemberWithMemberIDCompeletion(const std::string& memberId,
                                                                                      Completion completion) {
  // The id travels as a request parameter and not in the path, so it is passed without
  // pathSegment.
  return DELETEParametersNeedAppTokenCompeletion(userUrl("members"), base::json{{"memberId", memberId}}, true,
                                                 std::move(completion));
}

ScaleNetWorkTask::TaskPtr ScaleNetWorkTask::updateFamilyMemberWithMemberInfoDataCompeletion(const std::string& data,
                                                                                            Completion completion) {
  return putParametersRawCompeletion(userUrl("members"), std::nullopt, data, std::move(completion));
}

ScaleNetWorkTask::TaskPtr ScaleNetWorkTask::getPostFamilyMemberIconUrlCompeletion(Completion completion) {
  const base::json body = {{"fileName", "memberIcon"}, {"fileType", "PICTURE"}};
  return postParametersRawCompeletion(userUrl(std::string("apps/") + kAppSegment + "/fileAccessURIs"), std::nullopt,
                                      body.dump(2), std::move(completion));
}

ScaleNetWorkTask::TaskPtr ScaleNetWorkTask::getFamilyMemberWeightRecordsParametersMemberIdCompeletion(
    const base::json& parameters, const std::string& memberId, Completion completion) {
  return GETParametersNeedAppTokenCompeletion(userUrl(weightRecordsPath(memberId)), parameters, true,
                                              std::move(completion));
}

ScaleNetWorkTask::TaskPtr ScaleNetWorkTask::addFamilyMemberWeightRecordsParametersBodyParametersMemberIdCompeletion(
    const base::json& parameters, const base::json& bodyParameters, const std::string& memberId,
    Completion completion) {
  // `parameters` and `bodyParameters` stay apart: only the second becomes the body text. The final
  // "/" belongs to this POST; the GET and DELETE of the same records go without it.
  return postParametersRawCompeletion(userUrl(weightRecordsPath(memberId) + "/"), parameters, bodyParameters.dump(),
                                      std::move(completion));
}

ScaleNetWorkTask::TaskPtr ScaleNetWorkTask::deleteFamilyMemberWeightRecordsParametersMemberIdCompeletion(
    const base::json& parameters, const std::string& memberId, Completion completion) {
  return DELETEParametersNeedAppTokenCompeletion(userUrl(weightRecordsPath(memberId)), parameters, true,
                                                 std::move(completion));
}

void ScaleNetWorkTask::uploadFamilyMemberIconWithPathCompeletion(const std::string& path, Completion completion) {
  // The second step outlives this call; the task has no state, so a copy of
  // its own sends it whatever becomes of this one.
  auto self = std::make_shared<ScaleNetWorkTask>(*this);
  getPostFamilyMemberIconUrlCompeletion([self, path, completion](const base::json& reply,
                                                                 const std::optional<base::Error>& error) {
    // The first step failed, so there is no address and the file is not touched; its error goes on
    // unchanged.
    if (error) {
      completion(base::json(), error);
      return;
    }
    // The order of the tests matters: the type checks come before get_ref, which throws on a value
    // that is not a string. An empty text counts as missing, so {"putURI": ""} is refused like a
    // reply without the key.
    auto address = [&reply](const char* key) {
      return reply.is_object() && reply.contains(key) && reply[key].is_string() &&
             !reply[key].get_ref<const std::string&>().empty();
    };
    if (!address("putURI") || !address("getURI")) {
      commonFailedHandleInTaskError(completion, nullptr,
                                    base::Error{kErrorDomain, kNoPhotoAddress,
                                                "the photo address reply names no putURI and getURI: " + reply.dump()});
      return;
    }
    const std::string putURI = reply["putURI"].get<std::string>();
    // The upload's own reply is dropped. The caller gets the captured copy of the address reply
    // instead, because that is where "getURI" stands.
    auto uploaded = [reply, completion](const base::json&, const std::optional<base::Error>& uploadError) {
      if (uploadError) {
        completion(base::json(), uploadError);
      } else {
        completion(reply, std::nullopt);
      }
    };
    // With start position 0, rfind matches only a prefix, so the host appearing later in the
    // address does not count. The comparison is exact: an address that differs even in letter case
    // takes the way without the token.
    if (putURI.rfind(KVNetworkCommon::appServerHost(), 0) == 0) {
      self->UploadImageWithPathPostUrlCompeletion(path, putURI, uploaded);
    } else {
      uploadWithoutToken(path, putURI, uploaded);
    }
  });
}

// Reads the whole file into memory and PUTs it with a request built by hand, because the inherited
// uploader is kept for addresses on the application host.
void ScaleNetWorkTask::uploadWithoutToken(const std::string& path, const std::string& url, Completion completion) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes;
  if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // A file that did not open leaves the stream failed and ends here. The buffer iterators do not
  // set the stream's end or fail flags, so a complete read passes, and an empty file goes up as an
  // empty body.
  if (!in || in.bad()) {
    base::Error error{kErrorDomain, kUnreadablePhoto, base::stringWithFormat("cannot read the image at %@", path)};
    // Queued rather than called directly, so the completion runs on the main queue and after this
    // function has returned. The captures are copies because the locals are gone by then.
    platform::mainQueue().async([completion, error] { commonFailedHandleInTaskError(completion, nullptr, error); });
    return;
  }
  platform::net::HttpRequest request;
  request.method = "PUT";
  request.url = url;
  // Passing no token is what keeps it out of a request that leaves the application host.
  request.headers = setClientHeaderWithApptoken(std::nullopt);
  // Has to follow the assignment above, which replaces all the headers.
  platform::net::setHeaderValue(request.headers, "Content-Type", "");
  request.body = std::move(bytes);
  KVNetworkApiClient::sharedClient()->dataTaskWithRequest(
      std::move(request), [completion](const base::json& reply, const std::optional<base::Error>& error) {
        if (error) {
          commonFailedHandleInTaskError(completion, nullptr, *error);
        } else {
          commonSuccessHandleInTaskResponse(completion, nullptr, reply);
        }
      });
}

// Stores the list as text inside `dict`, not as a nested array. The ids "7", "" and "9" give
// [{"fuid":"7"},{"fuid":"9"}]. Starting from an explicit array makes an empty list come out as
// "[]" and not "null". An earlier "jsondata" is replaced; other keys stay.
void ScaleNetWorkTask::addDeleteFamilyMemberToDictMemberIDs(base::json& dict,
                                                            const std::vector<std::string>& memberIds) {
  base::json list = base::json::array();
  for (const std::string& id : memberIds) {
    if (!id.empty()) list.push_back({{"fuid", id}});
  }
  const std::string text = list.dump();
  dict["jsondata"] = text;
  KVLogger::logWithFormat("%@", text);
}
