#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Json.h"
#include "cloud/network/KVNewNetworkTask.h"

// The family and weight-record requests of the application host, plain JSON.
// Paths hang off KVNetworkCommon::appServerHost() with the signed-in user's
// id and a member id as percent-escaped path segments. Every request carries
// the app token, the common headers and parameters; GET and DELETE are not
// sent while nobody is signed in (their completion gets the error). Weight
// records go with "deviceType" 1 and "deviceSource" 101 from the caller's
// parameters. Completions run on the main queue, once. No state.
class ScaleNetWorkTask : public KVNewNetworkTask {
 public:
  static constexpr const char* kErrorDomain = "scale.family";
  // The application's segment of the photo address request.
  static constexpr const char* kAppSegment = "Tarlin";

  static std::shared_ptr<ScaleNetWorkTask> defaultNetWorkTask();

  // GET users/{uid}/members
  TaskPtr getFamilyListCompeletion(Completion completion);
  // POST users/{uid}/members with `data` as the body.
  TaskPtr addFamilyMemberWithMemberInfoDataCompeletion(const std::string& data, Completion completion);
  // DELETE users/{uid}/members?memberId=...
  TaskPtr removeFamilyMemberWithMemberIDCompeletion(const std::string& memberId, Completion completion);
  // PUT users/{uid}/members with `data` as the body.
  TaskPtr updateFamilyMemberWithMemberInfoDataCompeletion(const std::string& data, Completion completion);
  // POST users/{uid}/apps/Tarlin/fileAccessURIs {"fileName": "memberIcon",
  // "fileType": "PICTURE"} (pretty-printed): the reply names "putURI" and "getURI".
  TaskPtr getPostFamilyMemberIconUrlCompeletion(Completion completion);
  // GET users/{uid}/members/{mid}/weightRecords
  TaskPtr getFamilyMemberWeightRecordsParametersMemberIdCompeletion(const base::json& parameters,
                                                                    const std::string& memberId, Completion completion);
  // POST users/{uid}/members/{mid}/weightRecords/ (final "/"), the body array as compact JSON.
  TaskPtr addFamilyMemberWeightRecordsParametersBodyParametersMemberIdCompeletion(const base::json& parameters,
                                                                                  const base::json& bodyParameters,
                                                                                  const std::string& memberId,
                                                                                  Completion completion);
  // DELETE users/{uid}/members/{mid}/weightRecords
  TaskPtr deleteFamilyMemberWeightRecordsParametersMemberIdCompeletion(const base::json& parameters,
                                                                       const std::string& memberId,
                                                                       Completion completion);

  // Asks for a photo address, then PUTs the file's bytes to its "putURI";
  // the completion gets the address reply once the bytes are up, or the
  // failing step's error (a reply without "putURI" and "getURI" texts is
  // one). The app token goes along only when "putURI" is on the application
  // host: any other address is the storage's, which must not see it.
  void uploadFamilyMemberIconWithPathCompeletion(const std::string& path, Completion completion);

  // Sets "jsondata" of `dict` to the compact JSON of [{"fuid": id}, ...] for
  // each non-empty id, in order, and logs that text.
  static void addDeleteFamilyMemberToDictMemberIDs(base::json& dict, const std::vector<std::string>& memberIds);

  // The address of `path` under users/{uid}/.
  static std::string userUrl(const std::string& path);
  // A member id as a path segment.
  static std::string pathSegment(const std::string& text);

 private:
  static void uploadWithoutToken(const std::string& path, const std::string& url, Completion completion);
};
