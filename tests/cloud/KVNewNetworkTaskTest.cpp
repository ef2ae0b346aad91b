/*
 * Runs the network tasks against a local cloud whose handlers echo, fail, stall or send too much,
 * then compares what the cloud received with what the callbacks got. A typical test signs in,
 * installs a handler, starts a request with a recording callback, and drains the platform's queue
 * before it looks at the result. Uploads, downloads and web page requests differ from the ordinary
 * calls in what they add, and the tests fix those differences. Requests that cannot get a token
 * must still answer their callback.
 */
#include "cloud/network/KVNewNetworkTask.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "support/Gzip.h"
#include "support/MakersCloudFixture.h"
#include "cloud/account/KVIDKeyChainStore.h"
#include "cloud/network/KVBaseNetworkTask.h"
#include "cloud/network/KVWebViewRequestWithHeaders.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"

namespace {

using tarlin::test::MakersCloudTest;

// What one completion received. The call count tells a callback that never ran from one that ran
// twice.
struct Outcome {
  int calls = 0;
  base::json reply;
  std::optional<base::Error> error;
  bool onMainThread = false;
};

class KVNewNetworkTaskTest : public MakersCloudTest {
 protected:
  // The lambda shares ownership of the outcome, so it stays valid however late the completion
  // runs. A second call would overwrite the values but still show in the count.
  static KVNewNetworkTask::Completion record(std::shared_ptr<Outcome> outcome) {
    return [outcome](const base::json& reply, const std::optional<base::Error>& error) {
      ++outcome->calls;
      outcome->reply = reply;
      outcome->error = error;
      outcome->onMainThread = platform::isMainThread();
    };
  }

  // "/v1/members" answers {"echo": the body it got} to every method.
  void echo() {
    for (const char* method : {"GET", "DELETE", "POST", "PUT", "PATCH"}) {
      cloud.setHandler(method, "/v1/members", [](const devcloud::Request& request) {
        return devcloud::Reply::json(200, base::json{{"echo", request.body}});
      });
    }
  }

  std::string url() const { return appHost() + "v1/members"; }

  // A file that cannot be opened reads as an empty string, so a test that cares whether the file
  // exists has to check that separately.
  static std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
};

TEST_F(KVNewNetworkTaskTest, AGetSendsTheParametersInTheQueryWithSecondsForT) {
  ASSERT_TRUE(handler()->keyChainStore().setStringForKey("abc", KVIDKeyChainStore::kDeviceIdentifierKey).ok());
  devcloud::IdLogin login = signIn();
  echo();
  auto outcome = std::make_shared<Outcome>();
  EXPECT_TRUE(KVNewNetworkTask().GETParametersNeedAppTokenCompeletion(url(), base::json{{"memberId", "5"}}, true,
                                                                      record(outcome)));
  platform::runUntilIdle();
  ASSERT_EQ(outcome->calls, 1);
  EXPECT_FALSE(outcome->error);
  // The empty echo shows that the GET had no body and its parameters went into the query alone.
  EXPECT_EQ(outcome->reply, (base::json{{"echo", ""}}));
  EXPECT_TRUE(outcome->onMainThread);
  auto request = cloud.lastRequest("/v1/members");
  ASSERT_TRUE(request);
  // Only memberId comes from the caller; the other three are added. Here t counts seconds, while
  // the callid header below gives the same instant in milliseconds.
  EXPECT_EQ(request->query, (devcloud::Fields{{"memberId", "5"},
                                              {"r", "900150983cd24fb0d6963f7d28e17f72"},
                                              {"t", "1772409600"},
                                              {"userid", login.appToken.userId}}));
  // The language is "en_US" for these calls, whereas the web page request at the end of the file
  // sends "en".
  EXPECT_EQ(headersNamed(*request, tarlin::test::kLayerHeaderNames),
            (devcloud::Fields{{"appname", "com.korva.borvale"},
                              {"callid", "1772409600000"},
                              {"country", "US"},
                              {"timezone", "Asia/Shanghai"},
                              {"lang", "en_US"},
                              {"channel", "appstore"},
                              {"appplatform", "ios_phone"},
                              {"cv", "1_1.4.1"},
                              {"v", "1.0"},
                              {"Content-Type", "application/json"},
                              {"apptoken", login.appToken.token}}));
}

TEST_F(KVNewNetworkTaskTest, RawBodiesGoExactlyAsGivenWithTheirParametersInTheQuery) {
  signIn();
  echo();
  // The keys are not in alphabetical order, so a body that was parsed and written again with
  // sorted keys would fail the comparison.
  const std::string raw = R"({"weight":61.5,"unit":"kg"})";
  KVNewNetworkTask task;
  // The three methods take their parameters differently, so each is wrapped in a function that
  // needs only the completion, and all share the checks below.
  struct Case {
    const char* method;
    std::function<KVNewNetworkTask::TaskPtr(KVNewNetworkTask::Completion)> send;
  };
  for (const Case& c : std::vector<Case>{
           {"PATCH",
            [&](auto done) {
              return task.patchParametersRawCompeletion(url(), base::json{{"deviceid", "9"}}, raw, done);
            }},
           {"PUT",
            [&](auto done) {
              return task.putParametersRawCompeletion(url(), base::json{{"deviceid", "9"}}, raw, done);
            }},
           {"POST", [&](auto done) { return task.postParametersRawCompeletion(url(), std::nullopt, raw, done); }}}) {
    SCOPED_TRACE(c.method);
    // Emptying the log makes sure that lastRequest cannot return the request of the round before.
    cloud.clearRequests();
    auto outcome = std::make_shared<Outcome>();
    EXPECT_TRUE(c.send(record(outcome)));
    platform::runUntilIdle();
    ASSERT_EQ(outcome->calls, 1);
    EXPECT_EQ(outcome->reply, (base::json{{"echo", raw}}));
    auto request = cloud.lastRequest("/v1/members");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, c.method);
    EXPECT_EQ(request->body, raw);
    EXPECT_EQ(request->header("Content-Type"), "application/json");
    EXPECT_EQ(request->param("t"), "1772409600");
    EXPECT_TRUE(request->param("r"));
    // The POST was given no parameters of its own, yet it still carries t and r, as checked above.
    if (std::string(c.method) != "POST") {
      EXPECT_EQ(request->param("deviceid"), "9");
    }
  }
}

TEST_F(KVNewNetworkTaskTest, AnImageUploadPutsTheFileUnchangedWithAnEmptyContentType) {
  devcloud::IdLogin login = signIn();
  // Answers with the size only: the image starts with a byte that is not valid UTF-8, which the
  // JSON library refuses to write out as a string.
  cloud.setHandler("PUT", "/v1/members", [](const devcloud::Request& request) {
    return devcloud::Reply::json(200, base::json{{"bytes", request.body.size()}});
  });
  std::string path = home() + "/avatar.png";
  // Sixteen bytes, counted explicitly because the NULs in the middle would otherwise end the
  // string. The handler's reply is compared with the same number.
  std::string bytes("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);
  // The temporary stream closes at the end of this statement, so the bytes are on disk before the
  // upload reads them.
  std::ofstream(path, std::ios::binary) << bytes;
  auto outcome = std::make_shared<Outcome>();
  KVNewNetworkTask().UploadImageWithPathPostUrlCompeletion(path, url() + "?signature=abc", record(outcome));
  platform::runUntilIdle();
  ASSERT_EQ(outcome->calls, 1);
  EXPECT_FALSE(outcome->error);
  EXPECT_EQ(outcome->reply, (base::json{{"bytes", 16}}));
  auto request = cloud.lastRequest("/v1/members");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->method, "PUT");
  EXPECT_EQ(request->body, bytes);
  EXPECT_EQ(request->query, (devcloud::Fields{{"signature", "abc"}})) << "no parameters of ours";
  EXPECT_EQ(request->header("Content-Type"), "");
  // The URL is left alone, but the token and the common headers are still sent.
  EXPECT_EQ(request->header("apptoken"), login.appToken.token);
  EXPECT_EQ(request->header("appname"), "com.korva.borvale");

  // A file that cannot be read is not uploaded as an empty image.
  auto missing = std::make_shared<Outcome>();
  // The sign-in and the first upload are in the log; without clearing it, the check for no
  // requests at the end would fail.
  cloud.clearRequests();
  // No task is returned, yet the completion still runs once, with an error that names the file.
  // Callers can therefore rely on the completion alone.
  EXPECT_FALSE(KVNewNetworkTask().UploadImageWithPathPostUrlCompeletion(home() + "/gone.png", url(), record(missing)));
  platform::runUntilIdle();
  ASSERT_EQ(missing->calls, 1);
  ASSERT_TRUE(missing->error);
  EXPECT_NE(missing->error->message.find("gone.png"), std::string::npos);
  EXPECT_TRUE(cloud.requests().empty());
}

TEST_F(KVNewNetworkTaskTest, WithoutAnAppTokenNothingIsSentAndTheTokenErrorIsHandedOver) {
  devcloud::IdLogin login = signIn();
  echo();
  // The app token is stale and the login token refused: no token can be had.
  cloud.accounts().expireTokens(devcloud::TokenKind::Login);
  // Moving the clock has to come after the sign-in, since the token's age is counted from there.
  tarlin::test::virtualClock().setNow(base::Date{tarlin::test::kStartDate.secondsSince1970 + 7000});
  auto get = std::make_shared<Outcome>();
  auto patch = std::make_shared<Outcome>();
  KVNewNetworkTask task;
  // The flag is false here and the request is held back all the same: for a signed-in user, a
  // token that cannot be renewed stops even a call that does not insist on one.
  EXPECT_FALSE(task.GETParametersNeedAppTokenCompeletion(url(), std::nullopt, false, record(get)));
  EXPECT_FALSE(task.patchParametersRawCompeletion(url(), std::nullopt, "{}", record(patch)));
  platform::runUntilIdle();
  for (const auto& outcome : {get, patch}) {
    ASSERT_EQ(outcome->calls, 1);
    ASSERT_TRUE(outcome->error);
    EXPECT_TRUE(outcome->reply.is_null());
  }
  // Only this path is checked, because the attempt to renew the token may itself reach the cloud.
  EXPECT_TRUE(requestsTo("/v1/members").empty()) << "never sent with the stored, expired token";
}

TEST_F(KVNewNetworkTaskTest, SignedOutRequestsThatNeedATokenAreAnsweredWithAnError) {
  // Capturing starts before the call so that the line logged by the refusal is caught.
  auto console = platform::Console::capture();
  auto outcome = std::make_shared<Outcome>();
  EXPECT_FALSE(KVNewNetworkTask().DELETEParametersNeedAppTokenCompeletion(url(), std::nullopt, true, record(outcome)));
  platform::runUntilIdle();
  ASSERT_EQ(outcome->calls, 1);
  ASSERT_TRUE(outcome->error);
  EXPECT_EQ(outcome->error->message, "Not logged in");
  EXPECT_TRUE(outcome->onMainThread);
  // Unlike the stale token above, a missing login is settled locally and the cloud hears nothing.
  EXPECT_TRUE(cloud.requests().empty());
  EXPECT_NE(console.text().find("Not logged in"), std::string::npos);
  EXPECT_NE(console.text().find("ERROR: "), std::string::npos);
}

TEST_F(KVNewNetworkTaskTest, FailuresReachTheCompletionUnchanged) {
  signIn();
  cloud.setHandler("GET", "/v1/members", [](const devcloud::Request&) {
    return devcloud::Reply::json(404, base::json{{"code", 404}});
  });
  auto outcome = std::make_shared<Outcome>();
  KVNewNetworkTask().GETParametersNeedAppTokenCompeletion(url(), std::nullopt, true, record(outcome));
  platform::runUntilIdle();
  ASSERT_EQ(outcome->calls, 1);
  ASSERT_TRUE(outcome->error);
  EXPECT_EQ(outcome->error->code, platform::net::kURLErrorBadServerResponse);
  // The 404 came with a JSON body, but the completion gets a null reply and the error, never both.
  EXPECT_TRUE(outcome->reply.is_null());
}

// Collects what the download callbacks report. The tests' lambdas hold it by reference, so it must
// outlive the transfer; each test drains the queue before it goes out of scope.
struct Download {
  std::vector<float> progress;
  int successes = 0;
  std::vector<base::Error> failures;
  std::shared_ptr<platform::net::HttpTask> transfer;
};

TEST_F(KVNewNetworkTaskTest, ADownloadStreamsIntoTheFileWithProgressEndingAtOne) {
  std::string content(200000, '\0');
  // Seven shares no factor with 256, so the pattern runs through all byte values, NULs and line
  // ends included, before it repeats.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  cloud.setHandler("GET", "/files/a.bin", [content](const devcloud::Request&) {
    return devcloud::Reply{200, {}, content, "application/octet-stream"};
  });
  std::string path = home() + "/a.bin";
  // The old file is 100000 bytes longer than the new content, so writing over it without
  // truncating would leave a tail of x and fail the comparison.
  std::ofstream(path) << std::string(300000, 'x');  // replaced from its start
  Download d;
  // The size passed here equals the content exactly, which is still within the limit and lets the
  // progress end at 1.
  KVNewNetworkTask().downloadFileURLSavePathSuccessFailureProgressCompeletion(
      cloud.baseUrl() + "/files/a.bin", path, content.size(), [&] { ++d.successes; },
      [&](const base::Error& e) { d.failures.push_back(e); }, [&](float f) { d.progress.push_back(f); },
      [&](const std::shared_ptr<platform::net::HttpTask>& task) { d.transfer = task; });
  EXPECT_TRUE(d.transfer) << "the transfer is handed over at once";
  platform::runUntilIdle();
  EXPECT_EQ(d.successes, 1);
  EXPECT_TRUE(d.failures.empty());
  ASSERT_GE(d.progress.size(), 2u);
  EXPECT_TRUE(std::is_sorted(d.progress.begin(), d.progress.end()));
  EXPECT_GT(d.progress.front(), 0.0f);
  EXPECT_FLOAT_EQ(d.progress.back(), 1.0f);
  EXPECT_EQ(readFile(path), content);
  // Nobody signed in during this test, and the download went through without a token.
  auto request = cloud.lastRequest("/files/a.bin");
  ASSERT_TRUE(request);
  EXPECT_TRUE(headersNamed(*request, tarlin::test::kLayerHeaderNames).empty()) << "a plain request";
  EXPECT_TRUE(request->query.empty());
}

TEST_F(KVNewNetworkTaskTest, DownloadFailuresReachTheFailureBlockAndLeaveTheFileAlone) {
  cloud.setHandler("GET", "/files/missing", [](const devcloud::Request&) {
    return devcloud::Reply{404, {}, "not here", "text/plain"};
  });
  std::string path = home() + "/kept.bin";
  std::ofstream(path) << "earlier";
  Download d;
  // The last callback may be null, and so may the progress callback, as the next transfer shows.
  KVNewNetworkTask().downloadFileURLSavePathSuccessFailureProgressCompeletion(
      cloud.baseUrl() + "/files/missing", path, 1024, [&] { ++d.successes; },
      [&](const base::Error& e) { d.failures.push_back(e); }, [&](float f) { d.progress.push_back(f); }, nullptr);
  platform::runUntilIdle();
  EXPECT_EQ(d.successes, 0);
  ASSERT_EQ(d.failures.size(), 1u);
  EXPECT_EQ(d.failures[0].code, platform::net::kURLErrorBadServerResponse);
  // The body of the error reply counts as no progress and does not reach the file.
  EXPECT_TRUE(d.progress.empty());
  EXPECT_EQ(readFile(path), "earlier");

  // A cancelled transfer fails with the cancellation.
  auto gate = cloud.makeGate();
  // The handler blocks on the gate, so the reply cannot arrive before the cancellation.
  cloud.setHandler("GET", "/files/slow", [gate](const devcloud::Request&) {
    gate->wait();
    return devcloud::Reply{200, {}, "late", "text/plain"};
  });
  Download slow;
  KVNewNetworkTask().downloadFileURLSavePathSuccessFailureProgressCompeletion(
      cloud.baseUrl() + "/files/slow", home() + "/slow.bin", 1024, [&] { ++slow.successes; },
      [&](const base::Error& e) { slow.failures.push_back(e); }, nullptr,
      [&](const std::shared_ptr<platform::net::HttpTask>& task) { slow.transfer = task; });
  // Waiting until the handler has been entered makes sure that a transfer in flight is cancelled,
  // not one that has yet to start.
  ASSERT_TRUE(gate->waitForArrivals(1));
  slow.transfer->cancel();
  platform::runUntilIdle();
  // Opened only after the queue has been drained: the failure was delivered while the server was
  // still holding its reply, so it stems from the cancellation. The handler can then finish.
  gate->open();
  ASSERT_EQ(slow.failures.size(), 1u);
  EXPECT_EQ(slow.failures[0].code, platform::net::kURLErrorCancelled);
  EXPECT_EQ(slow.successes, 0);
}

// Each download states what it expects: a reply that announces more writes
// nothing; one that turns out longer on the way (a small compressed reply
// inflating) is refused and what it wrote removed.
TEST_F(KVNewNetworkTaskTest, ADownloadLongerThanItsLimitIsRefusedAndLeavesNoFileOfIt) {
  constexpr size_t kLimit = 100000;
  // A mebibyte of one letter compresses to far less than the limit, so the announced length passes
  // and only the inflated bytes go over it.
  const std::string inflating = tarlin::test::gzip(std::string(1 << 20, 'z'));
  // One byte over the limit, known from the announced length, so the earlier file is never opened
  // for writing and keeps its content.
  cloud.setHandler("GET", "/files/long", [](const devcloud::Request&) {
    return devcloud::Reply{200, {}, std::string(kLimit + 1, 'x'), "application/octet-stream"};
  });
  cloud.setHandler("GET", "/files/inflating", [inflating](const devcloud::Request&) {
    return devcloud::Reply{200, {{"Content-Encoding", "gzip"}}, inflating, "application/octet-stream"};
  });
  // Exactly the limit is accepted; together with the reply one byte longer this fixes where the
  // line runs.
  cloud.setHandler("GET", "/files/exact", [](const devcloud::Request&) {
    return devcloud::Reply{200, {}, std::string(kLimit, 'x'), "application/octet-stream"};
  });
  struct Case {
    const char* path;
    std::optional<std::string> fileAfter;  // none: no file at the path
    bool refused;
  };
  for (const Case& c : {Case{"/files/long", "earlier", true}, Case{"/files/inflating", std::nullopt, true},
                        Case{"/files/exact", std::string(kLimit, 'x'), false}}) {
    SCOPED_TRACE(c.path);
    const std::string path = home() + "/download.bin";
    // Each round starts with an existing file. The inflating reply has already overwritten it when
    // the limit is hit, so afterwards there is no file at all rather than the earlier one.
    std::ofstream(path) << "earlier";
    Download d;
    KVNewNetworkTask().downloadFileURLSavePathSuccessFailureProgressCompeletion(
        cloud.baseUrl() + c.path, path, kLimit, [&] { ++d.successes; },
        [&](const base::Error& e) { d.failures.push_back(e); }, nullptr, nullptr);
    platform::runUntilIdle();
    EXPECT_EQ(d.successes, c.refused ? 0 : 1);
    if (c.refused) {
      ASSERT_EQ(d.failures.size(), 1u);
      EXPECT_EQ(d.failures[0].code, platform::net::kURLErrorDataLengthExceedsMaximum);
    }
    EXPECT_EQ(std::filesystem::exists(path), c.fileAfter.has_value());
    if (c.fileAfter) EXPECT_EQ(readFile(path), *c.fileAfter);
    std::filesystem::remove(path);
  }
}

TEST_F(KVNewNetworkTaskTest, AWebPageRequestCarriesTheTokenAndThePublicParametersAsHeaders) {
  devcloud::IdLogin login = signIn();
  KVWebViewRequestWithHeaders builder;
  std::optional<platform::net::HttpRequest> built;
  int errors = 0;
  // With a valid token the block has run by the time the call returns, which is why the result is
  // checked without draining the queue.
  builder.getRequestWithParametersWithURLStringSuccessError(
      "https://pages.korva.example/help", [&](const platform::net::HttpRequest& r) { built = r; }, [&] { ++errors; });
  EXPECT_EQ(builder.urlString(), "https://pages.korva.example/help");
  ASSERT_TRUE(built);
  EXPECT_EQ(errors, 0);
  EXPECT_EQ(built->url, "https://pages.korva.example/help");
  std::vector<std::string> names;
  for (const auto& [name, value] : built->headers) names.push_back(name);
  // Sorting makes the check independent of the order in which the headers were added, while an
  // extra or missing name still fails.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"appname", "apptoken", "callid", "channel", "country", "cv", "device",
                                             "device_type", "lang", "timezone", "userid", "v"}));
  EXPECT_EQ(platform::net::headerValue(built->headers, "apptoken"), login.appToken.token);
  EXPECT_EQ(platform::net::headerValue(built->headers, "userid"), login.appToken.userId);
  EXPECT_EQ(platform::net::headerValue(built->headers, "lang"), "en");

  // Signed out: only the error block runs.
  KVIDHandler::sharedInstance()->clear();
  // Without the reset, the request built by the first call would still be here and look like a
  // result of the second.
  built.reset();
  builder.getRequestWithParametersWithURLStringSuccessError(
      "https://pages.korva.example/other", [&](const platform::net::HttpRequest& r) { built = r; }, [&] { ++errors; });
  EXPECT_FALSE(built);
  EXPECT_EQ(errors, 1);
  // The builder takes over the new URL even when it could not build a request for it.
  EXPECT_EQ(builder.urlString(), "https://pages.korva.example/other");
}

}  // namespace
