/*
 * Serves a fixed catalogue of workout trainings, topics and media on a DevCloud, and keeps users'
 * histories, reports and totals in memory. install creates the audio and movie files, then
 * registers per-user routes through UsersRouter and catalogue routes behind an app token check;
 * both end in TrainingRoutes, where a canned reply from setReply comes first. Reported or
 * simulated trainings go through record into accounts_, which histories and statistics read back.
 * The service's methods that touch shared state lock mutex_ themselves, so route code calls them
 * with the lock released.
 */
#include "devcloud/TrainingService.h"

#include <algorithm>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "base/Calendar.h"
#include "base/JsonParse.h"
#include "devcloud/DevCloud.h"
#include "devcloud/DiscoveryService.h"
#include "devcloud/UsersRouter.h"
#include "mediaclips/MediaClips.h"

namespace devcloud {

namespace {

// The pause between two actions of a training; durations and detailOf leave it out after the last
// action.
constexpr int64_t kRestMilliseconds = 15000;
// Fixed figures sent with the statistics of new and old users alike, not counted from accounts_.
constexpr int64_t kTotalUsers = 86420;
constexpr int64_t kTotalConsumption = 5230180;
constexpr int kPictureWidth = 375, kPictureHeight = 200;
constexpr int kThumbnailSide = 96;
constexpr int kMovieWidth = 640, kMovieHeight = 360;

struct Action {
  int64_t id;
  const char* name;
  const char* part;
  const char* type;    // "COUNT" or "TIME"
  int64_t repetition;  // milliseconds of one repetition in count mode
  // The length of the whole action in milliseconds, by gender. In count mode it is a multiple of
  // repetition: action 2 lasts 24000 / 2000 = 12 repetitions for men and 16000 / 2000 = 8 for
  // women.
  int64_t male;
  int64_t female;
  int64_t difficulty;
  const char* explanation;
};

// The ids also name the media files, such as a1.mp3 and v1m.mp4. durations and detailOf use
// actionOf's result without a test, so an id in a training's rounds must have its row here.
const Action kActions[] = {
    {1, "开合跳", "全身", "TIME", 0, 30000, 30000, 1, "双脚并拢站立，跳起时双脚分开、双手在头顶击掌，落地后还原。"},
    {2, "俯卧撑", "胸部", "COUNT", 2000, 24000, 16000, 2,
     "双手略宽于肩撑地，身体保持一条直线，屈肘下放至胸部接近地面后推起。"},
    {3, "深蹲", "腿部", "COUNT", 2500, 30000, 25000, 1,
     "双脚与肩同宽，臀部向后坐，膝盖与脚尖方向一致，大腿接近水平后站起。"},
    {4, "平板支撑", "腰腹", "TIME", 0, 40000, 30000, 2, "前臂撑地，肘部位于肩膀正下方，收紧腹部，保持身体平直。"},
    {5, "卷腹", "腰腹", "COUNT", 2000, 30000, 24000, 1, "仰卧屈膝，双手置于耳侧，用腹部力量卷起上背部，缓慢还原。"},
    {6, "箭步蹲", "腿部", "COUNT", 3000, 36000, 30000, 2, "向前迈出一大步，下蹲至前后膝盖约成直角，蹬地还原后换腿。"},
    {7, "臀桥", "臀部", "COUNT", 2000, 30000, 30000, 1, "仰卧屈膝，脚跟发力将臀部抬起至身体成一直线，顶峰收紧臀部。"},
    {8, "猫式伸展", "背部", "TIME", 0, 30000, 30000, 1, "四点跪姿，呼气时拱背低头，吸气时塌腰抬头，缓慢交替。"},
    {9, "登山跑", "全身", "TIME", 0, 30000, 20000, 3, "俯撑姿势，双腿交替快速向胸前提膝，保持核心稳定。"},
    {10, "肩部绕环", "肩部", "TIME", 0, 20000, 20000, 1, "双臂自然下垂，肩膀向前、向上、向后、向下缓慢绕环。"},
};

struct Training {
  int64_t id;
  const char* name;
  const char* introduction;
  const char* function;
  const char* instrument;
  std::vector<const char*> parts;
  int64_t difficulty;
  const char* suitable;
  // Nonzero selects the male durations and movies in record and mediaFilesOf, 0 the female ones.
  int64_t coachGender;
  // Added once per finished run, whatever the gender or duration.
  int64_t consumption;
  int64_t participants;
  // Repeated rounds are written out in full: three rounds of {5, 4, 9} make nine actions, and the
  // rests are counted over all nine.
  std::vector<std::vector<int64_t>> rounds;  // action ids
};

// The list is built on the first call and lives until the program ends, so pointers from
// trainingOf stay valid. It does not change afterwards, which is why it is read without the mutex.
const std::vector<Training>& trainings() {
  static const std::vector<Training> list = {
      {1, "晨间唤醒", "五分钟唤醒全身，开启活力一天", "拉伸", "徒手", {"全身"}, 1, "0,1", 0, 45, 12876, {{1, 8, 10}}},
      {2,
       "腹肌撕裂者",
       "针对腹部的高强度组合",
       "塑形",
       "瑜伽垫",
       {"腰腹"},
       3,
       "1",
       1,
       120,
       8654,
       {{5, 4, 9}, {5, 4, 9}, {5, 4, 9}}},
      {3,
       "全身燃脂",
       "跳跃与力量交替，高效燃脂",
       "燃脂",
       "徒手",
       {"全身", "腿部"},
       2,
       "0,1",
       1,
       160,
       15432,
       {{1, 3, 2}, {9, 6, 7}}},
      {4, "臀腿塑形", "雕刻臀腿线条", "塑形", "瑜伽垫", {"臀部", "腿部"}, 2, "0", 0, 98, 10234, {{3, 6, 7}, {3, 6, 7}}},
      {5, "肩背舒展", "缓解久坐带来的肩背僵硬", "拉伸", "徒手", {"肩部", "背部"}, 1, "0,1", 0, 35, 6543, {{10, 8}}},
      {6,
       "核心稳定",
       "强化核心，提升身体稳定性",
       "增肌",
       "瑜伽垫",
       {"腰腹", "背部", "臀部"},
       2,
       "0,1",
       1,
       88,
       7321,
       {{4, 7, 5}}},
      {7,
       "胸肌训练",
       "徒手打造胸部力量",
       "增肌",
       "徒手",
       {"胸部", "手臂"},
       3,
       "1",
       1,
       110,
       5432,
       {{2, 2, 4}, {2, 2, 4}}},
      {8, "睡前拉伸", "放松肌肉，帮助入睡", "拉伸", "瑜伽垫", {"全身"}, 1, "0", 0, 30, 9876, {{8, 10, 4}}},
      {9,
       "七轮挑战",
       "七组开合跳与登山跑，挑战心肺极限",
       "燃脂",
       "徒手",
       {"全身"},
       3,
       "0,1",
       1,
       210,
       4321,
       {{1, 9}, {1, 9}, {1, 9}, {1, 9}, {1, 9}, {1, 9}, {1, 9}}},
  };
  return list;
}

struct Topic {
  int64_t id;
  const char* name;
  const char* introduction;
  // Training ids in the order they are shown. topicTrainings looks them up without a test, so they
  // must exist in trainings().
  std::vector<int64_t> trainings;
};

const std::vector<Topic>& topics() {
  static const std::vector<Topic> list = {
      {101, "七天瘦身计划", "一周科学燃脂，轻松甩掉赘肉", {3, 2, 9}},
      {102, "办公室肩颈放松", "久坐族的肩颈救星", {5, 1, 8}},
      {103, "新手入门", "零基础也能轻松开始", {1, 5, 8}},
  };
  return list;
}

const Action* actionOf(int64_t id) {
  for (const Action& action : kActions) {
    if (action.id == id) return &action;
  }
  return nullptr;
}

const Training* trainingOf(int64_t id) {
  for (const Training& training : trainings()) {
    if (training.id == id) return &training;
  }
  return nullptr;
}

const Topic* topicOf(int64_t id) {
  for (const Topic& topic : topics()) {
    if (topic.id == id) return &topic;
  }
  return nullptr;
}

// These names are the keys of media_ and the last part of the media addresses. detailOf cuts four
// characters to get an id, so the extension must stay a dot and three letters.
std::string audioFile(int64_t action) { return "a" + std::to_string(action) + ".mp3"; }
std::string videoFile(int64_t action, bool male) { return "v" + std::to_string(action) + (male ? "m" : "f") + ".mp4"; }

// Turns a value into JSON text, so that it travels as a string inside the reply and the client has
// to parse it a second time.
std::string text(const base::json& value) { return value.dump(); }

// {"male": ms, "female": ms} of a training: its actions and rests.
std::pair<int64_t, int64_t> durations(const Training& training) {
  int64_t male = 0, female = 0;
  size_t left = 0;
  // Counts the actions of all rounds first, so that the loop below can recognise the very last
  // one.
  for (const auto& round : training.rounds) left += round.size();
  for (const auto& round : training.rounds) {
    for (int64_t id : round) {
      const Action* action = actionOf(id);
      // left falls once per action and across rounds, so there is a rest between rounds too.
      // Training 5 has the actions 10 and 8: 20000 + 15000 + 30000 + 0 = 65000 milliseconds for
      // men.
      const int64_t rest = --left > 0 ? kRestMilliseconds : 0;
      male += action->male + rest;
      female += action->female + rest;
    }
  }
  return {male, female};
}

std::optional<int64_t> wholeNumber(const std::string& text) {
  // Eighteen digits fit in an int64_t, so the conversion cannot overflow.
  if (text.empty() || text.size() > 18) return std::nullopt;
  for (char c : text) {
    // Refuses the signs and leading spaces that strtoll would accept.
    if (c < '0' || c > '9') return std::nullopt;
  }
  return std::strtoll(text.c_str(), nullptr, 10);
}

Reply failure(int status, const std::string& message) { return UsersRouter::failure(status, message); }

std::string originOf(const DevCloud& cloud, const Request& request) {
  std::optional<std::string> host = request.header("Host");
  // Using the client's own Host makes the media addresses lead back by the name it reached the
  // server with; baseUrl serves requests without that header.
  return host ? "http://" + *host : cloud.baseUrl();
}

std::string mediaAddress(const std::string& origin, const std::string& file) {
  return origin + TrainingService::kMediaPrefix + file;
}

// Durations, pictures, instrument, function and body parts go out as JSON text, while ids and
// counts stay numbers. This is the common form for the catalogue, topics, recommendations and
// histories, so a change here shows in all four.
base::json trainingItem(const Training& training, const std::string& origin) {
  const auto [male, female] = durations(training);
  const std::string id = std::to_string(training.id);
  base::json parts = base::json::array();
  for (const char* part : training.parts) parts.push_back({{"name", part}});
  return {{"id", training.id},
          {"name", training.name},
          {"introduction", training.introduction},
          {"listPageIllustrated", text({{"male", mediaAddress(origin, "list" + id + "m.png")},
                                        {"female", mediaAddress(origin, "list" + id + "f.png")}})},
          {"detailsPageIllustrated", text({{"male", mediaAddress(origin, "detail" + id + "m.png")},
                                           {"female", mediaAddress(origin, "detail" + id + "f.png")}})},
          {"time", text({{"male", male}, {"female", female}})},
          {"coachGender", training.coachGender},
          {"instrument", text({{"name", training.instrument}})},
          {"function", text({{"name", training.function}})},
          {"location", text(parts)},
          {"consumption", training.consumption},
          {"participantNumber", training.participants},
          {"difficultyDegree", training.difficulty},
          {"suitableGender", training.suitable},
          {"status", 1},
          {"updateTime", 1767225600000}};
}

// Gives the size of the stored file, or 0 if there is none. truncateMedia does not alter it, so a
// cut download is shorter than the size announced in the detail.
size_t sizeOf(const std::map<std::string, std::string>& media, const std::string& file) {
  auto it = media.find(file);
  return it == media.end() ? 0 : it->second.size();
}

// media is the service's own map, so the caller must hold the mutex, as detail does.
base::json detailOf(const Training& training, const std::string& origin,
                    const std::map<std::string, std::string>& media) {
  base::json item = trainingItem(training, origin);
  base::json content = base::json::array();
  // The same countdown as in durations, so the actions' lengths plus their rests add up to the
  // training's time.
  size_t left = 0;
  for (const auto& round : training.rounds) left += round.size();
  int64_t roundNumber = 0;
  for (const auto& round : training.rounds) {
    // Rounds are numbered from 1.
    ++roundNumber;
    for (int64_t id : round) {
      const Action* action = actionOf(id);
      base::json videos = base::json::array();
      // Both genders' movies are listed, male first, and gender (1 or 0) tells them apart.
      for (bool male : {true, false}) {
        const std::string file = videoFile(id, male);
        videos.push_back({{"gender", male ? 1 : 0},
                          {"id", file.substr(0, file.size() - 4)},
                          {"url", mediaAddress(origin, file)},
                          {"size", sizeOf(media, file)},
                          {"thumbnail", mediaAddress(origin, "thumb" + std::to_string(id) + ".png")},
                          {"difficultyDegree", action->difficulty},
                          {"interpretationDocument", action->explanation},
                          {"location", text(base::json::array({{{"name", action->part}}}))},
                          {"type", action->type},
                          {"time", action->repetition}});
      }
      const std::string audio = audioFile(id);
      // --left must run exactly once per action. For training 1, with three actions in one round,
      // nextRestTime comes out as 15000, 15000 and 0.
      content.push_back({{"round", roundNumber},
                         {"nextRestTime", --left > 0 ? kRestMilliseconds : 0},
                         {"duration", text({{"male", action->male}, {"female", action->female}})},
                         {"audio",
                          {{"name", action->name},
                           {"id", audio.substr(0, audio.size() - 4)},
                           {"url", mediaAddress(origin, audio)},
                           {"size", sizeOf(media, audio)}}},
                         {"videos", videos}});
    }
  }
  // Time and pictures are taken from the catalogue item, so the detail and the list agree.
  return {{"id", training.id},
          {"name", training.name},
          {"consumption", training.consumption},
          {"introduction", training.introduction},
          {"difficultyDegree", training.difficulty},
          {"time", item["time"]},
          {"coachGender", training.coachGender},
          {"detailsPageIllustrated", item["detailsPageIllustrated"]},
          {"content", content}};
}

}  // namespace

// Holds the cloud by reference, so the cloud must outlive the routes; the service is kept alive by
// the shared pointer.
struct TrainingRoutes {
  DevCloud& cloud;
  std::shared_ptr<TrainingService> service;

  // The key is method and route together, so a reply set for GET trainingHistories leaves PATCH
  // alone. The reply is copied while the lock is held.
  std::optional<Reply> canned(const std::string& method, const std::string& route) const {
    std::lock_guard lock(service->mutex_);
    auto it = service->replies_.find({method, route});
    if (it == service->replies_.end()) return std::nullopt;
    return it->second;
  }

  // --- per-user routes

  Reply users(const std::string& route, const Request& request, const std::string& uid,
              const std::vector<std::string>& rest) {
    // Comes before the routing, so a canned reply also covers path shapes that would end in 404. A
    // report answered this way is neither stored nor counted.
    if (std::optional<Reply> reply = canned(request.method, route)) return *reply;
    const std::string origin = originOf(cloud, request);
    // A size of 1 means nothing follows the route's name; for trainings, rest[1] is the id
    // segment.
    if (route == "trainingStatistics" && request.method == "GET" && rest.size() == 1) {
      return Reply::json(200, service->statistics(uid));
    }
    if (route == "recommendedTrainings" && request.method == "GET" && rest.size() == 1) {
      return recommended(request, origin);
    }
    // Methods other than GET and PATCH fall through to the 404 at the end.
    if (route == "trainingHistories" && rest.size() == 1) {
      if (request.method == "GET") return historyList(uid, origin);
      if (request.method == "PATCH") return hide(request, uid);
    }
    if (route == "trainings" && rest.size() == 2 && request.method == "PATCH") return report(request, uid, rest[1]);
    return failure(404, "no such route");
  }

  static Reply recommended(const Request& request, const std::string& origin) {
    const std::string type = request.paramOr("BMIType");
    // A missing or unknown BMIType takes the last choice, 塑形.
    const std::string favoured = type == "FAT" ? "燃脂" : type == "THIN" ? "增肌" : "塑形";
    std::vector<const Training*> order;
    // Two passes put the trainings with the favoured function first and the others after them,
    // both in catalogue order. FAT gives 3 and 9, then 1, 2, 4, 5, 6 and 7; the limit of eight
    // below leaves out 8.
    for (bool first : {true, false}) {
      for (const Training& training : trainings()) {
        // favoured is a std::string, so this compares the text and not the pointers.
        if ((training.function == favoured) == first) order.push_back(&training);
      }
    }
    base::json items = base::json::array();
    for (size_t i = 0; i < order.size() && i < 8; ++i) items.push_back(trainingItem(*order[i], origin));
    return Reply::json(200, {{"items", items}});
  }

  Reply historyList(const std::string& uid, const std::string& origin) const {
    base::json items = base::json::array();
    // histories locks the mutex itself and returns copies, newest first, so no lock is taken here.
    for (const base::json& history : service->histories(uid)) {
      if (!history.value("isShow", false)) continue;
      // record creates histories just for trainings in the catalogue, so the lookup finds one.
      const Training* training = trainingOf(history["trainingId"].get<int64_t>());
      base::json item = trainingItem(*training, origin);
      // The item begins as a catalogue entry. Its id becomes the history's, the training's id
      // moves to trainingId, and the totals and update time come from the history.
      item["id"] = history["id"];
      item["trainingId"] = training->id;
      for (const char* key : {"accumulationNumber", "accumulationTime", "accumulationConsumption", "updateTime"}) {
        item[key] = history[key];
      }
      items.push_back(item);
    }
    return Reply::json(200, {{"items", items}});
  }

  Reply hide(const Request& request, const std::string& uid) {
    base::json body = base::parseJson(request.body);
    // is_object has to be tested first, because value throws on other JSON types. An absent member
    // yields null and so fails its type test.
    if (!body.is_object() || !body.value("trainingId", base::json()).is_string() ||
        !body.value("isShow", base::json()).is_boolean()) {
      return failure(400, "the body needs a text trainingId and a boolean isShow");
    }
    // Text that is not a whole number leaves id empty; the search below then matches nothing and
    // the answer is 404, not 400.
    std::optional<int64_t> id = wholeNumber(body["trainingId"].get<std::string>());
    std::lock_guard lock(service->mutex_);
    // Creates an empty account for an unknown user, which histories and statistics treat the same
    // as having none.
    TrainingService::Account& account = service->accounts_[uid];
    auto it = std::find_if(account.histories.begin(), account.histories.end(),
                           [&id](const TrainingService::History& h) { return id && h.trainingId == *id; });
    if (it == account.histories.end()) return failure(404, "no history of training " + body["trainingId"].dump());
    // Works both ways: true brings a hidden history back, and so does the next record of the same
    // training.
    it->shown = body["isShow"].get<bool>();
    return Reply::json(200, base::json::object());
  }

  Reply report(const Request& request, const std::string& uid, const std::string& segment) {
    base::json body = base::parseJson(request.body);
    std::optional<int64_t> id = wholeNumber(segment);
    {
      // This block ends before record is called, because record locks the same mutex.
      std::lock_guard lock(service->mutex_);
      // Stored before the checks, so reports also returns bodies that were answered with 400, 404
      // or 500. Bodies that do not parse are left out.
      if (!body.is_discarded()) service->accounts_[uid].reports.push_back(body);
      if (id && service->failingReports_.count(*id) != 0) return failure(500, "reports of this training fail");
    }
    // The order of tests decides the answer: a training marked by failReportsOf gives 500 first,
    // then an unknown id 404, then a bad body 400.
    if (!id || !trainingOf(*id)) return failure(404, "no training " + segment);
    if (!body.is_object() || !body.value("isFinished", base::json()).is_boolean()) {
      return failure(400, "the body needs a boolean isFinished");
    }
    // An unfinished report is recorded too; record then updates the history without adding to its
    // totals.
    service->record(uid, *id, body["isFinished"].get<bool>(), service->now_());
    return Reply::json(200, base::json::object());
  }

  // --- the other routes

  Reply catalogue(const Request& request) const {
    base::json items = base::json::array();
    for (const Training& training : trainings()) items.push_back(trainingItem(training, originOf(cloud, request)));
    return Reply::json(200, {{"items", items}});
  }

  Reply popular(const Request& request) const {
    const std::string origin = originOf(cloud, request);
    base::json items = base::json::array();
    for (const Topic& topic : topics()) {
      std::string ids;
      // Joins the ids with commas, so topic 101 gives "3,2,9".
      for (int64_t id : topic.trainings) ids += (ids.empty() ? "" : ",") + std::to_string(id);
      items.push_back({{"id", topic.id},
                       {"name", topic.name},
                       {"introduction", topic.introduction},
                       {"listPageIllustrated", mediaAddress(origin, "topic" + std::to_string(topic.id) + ".png")},
                       {"trainingIds", ids},
                       {"status", 1}});
    }
    return Reply::json(200, {{"items", items}});
  }

  Reply topicTrainings(const Request& request) const {
    const std::vector<std::string> parts = UsersRouter::segments(request);
    // The prefix route matches whatever follows /popularTopics/, so the shape is checked here:
    // exactly three segments, ending in trainings.
    std::optional<int64_t> id = parts.size() == 3 && parts[2] == "trainings" ? wholeNumber(parts[1]) : std::nullopt;
    const Topic* topic = id ? topicOf(*id) : nullptr;
    if (!topic) return failure(404, "no such topic");
    base::json items = base::json::array();
    for (int64_t training : topic->trainings) {
      items.push_back(trainingItem(*trainingOf(training), originOf(cloud, request)));
    }
    return Reply::json(200, {{"items", items}});
  }

  Reply detailRoute(const Request& request) const {
    const std::vector<std::string> parts = UsersRouter::segments(request);
    std::optional<int64_t> id = parts.size() == 2 ? wholeNumber(parts[1]) : std::nullopt;
    const Training* training = id ? trainingOf(*id) : nullptr;
    if (!training) return failure(404, "no such training");
    return Reply::json(200, service->detail(*id, originOf(cloud, request)));
  }

  Reply mediaRoute(const Request& request) const {
    const std::vector<std::string> parts = UsersRouter::segments(request);
    if (parts.size() != 2) return failure(404, "no such file");
    const std::string& file = parts[1];
    Reply reply;
    // Pictures are drawn on request from their name and not kept in media_, so a .png name of this
    // shape gets a picture instead of a 404. The length test also keeps the compare position
    // within the name.
    if (file.size() > 4 && file.compare(file.size() - 4, 4, ".png") == 0) {
      const bool thumbnail = file.rfind("thumb", 0) == 0;
      reply.contentType = "image/png";
      reply.body = DiscoveryService::picture(file, thumbnail ? kThumbnailSide : kPictureWidth,
                                             thumbnail ? kThumbnailSide : kPictureHeight);
      return reply;
    }
    std::lock_guard lock(service->mutex_);
    auto it = service->media_.find(file);
    if (it == service->media_.end()) return failure(404, "no such file " + file);
    // The keys of media_ end in .mp3 or .mp4, so whatever is not audio is a movie.
    reply.contentType = file.compare(file.size() - 4, 4, ".mp3") == 0 ? "audio/mpeg" : "video/mp4";
    reply.body = it->second;
    if (auto cut = service->truncated_.find(file); cut != service->truncated_.end()) {
      // resize would pad the body with zero bytes if the limit exceeded the file's size, hence the
      // min.
      reply.body.resize(std::min(cut->second, reply.body.size()));
    }
    return reply;
  }
};

std::shared_ptr<TrainingService> TrainingService::install(DevCloud& cloud, UsersRouter& users) {
  auto service = std::make_shared<TrainingService>();
  // Milliseconds on the cloud's account clock, so histories follow that clock. The lambda refers
  // to the cloud, which must outlive the service's use of now_.
  service->now_ = [&cloud] { return static_cast<int64_t>(cloud.accounts().now().timeIntervalSince1970() * 1000); };
  // The files are made once, before a route is registered, so media_ is filled without the lock.
  for (const Action& action : kActions) {
    service->media_[audioFile(action.id)] = mediaclips::silentMpegAudio(1.5, action.name);
    // The movies carry no frames; each carries the movement's picture, its
    // row's thumbnail drawn at the movie's size, as its cover.
    const std::string cover =
        DiscoveryService::picture("thumb" + std::to_string(action.id) + ".png", kMovieWidth, kMovieHeight);
    for (bool male : {true, false}) {
      // The two movies of an action share a cover and differ in length, 4 seconds for the male one
      // and 3 for the female.
      mediaclips::MovieShape shape;
      shape.seconds = male ? 4 : 3;
      shape.width = kMovieWidth;
      shape.height = kMovieHeight;
      shape.cover = cover;
      service->media_[videoFile(action.id, male)] = mediaclips::movie(shape);
    }
  }
  // One object shared by the handlers below, which keep it alive after install returns.
  auto routes = std::make_shared<TrainingRoutes>(TrainingRoutes{cloud, service});
  for (const char* route : {"trainingStatistics", "recommendedTrainings", "trainingHistories", "trainings"}) {
    users.add(route, [routes, route = std::string(route)](const Request& request, const std::string& uid,
                                                          const std::vector<std::string>& rest) {
      return routes->users(route, request, uid, rest);
    });
  }
  // The catalogue's routes: the app token, then a canned answer if one is set.
  auto add = [&cloud, routes](const char* route, bool prefix, const char* path,
                              std::function<Reply(const Request&)> handler) {
    Handler checked = [&cloud, routes, route = std::string(route), handler](const Request& request) {
      AppTokenCheck check = cloud.checkAppToken(request);
      if (!check.ok()) {
        base::json refusal = base::parseJson(check.refusal.body);
        // The refusal goes out as 401 with the content of its data member, or with the whole
        // parsed body if there is no such member.
        return Reply::json(401, refusal.is_object() && refusal.contains("data") ? refusal["data"] : refusal);
      }
      if (std::optional<Reply> reply = routes->canned(request.method, route)) return *reply;
      return handler(request);
    };
    if (prefix) {
      cloud.addPrefixRoute("GET", path, std::move(checked));
    } else {
      cloud.addRoute("GET", path, std::move(checked));
    }
  };
  add("popularTopics", false, "/popularTopics", [routes](const Request& request) { return routes->popular(request); });
  // Registered under the same name as the topic list, so one canned reply for popularTopics
  // answers both paths.
  add("popularTopics", true, "/popularTopics/",
      [routes](const Request& request) { return routes->topicTrainings(request); });
  // setReply needs the names catalogue and detail for these two; trainings is the name of the
  // per-user report route.
  add("catalogue", false, "/trainings", [routes](const Request& request) { return routes->catalogue(request); });
  add("detail", true, "/trainings/", [routes](const Request& request) { return routes->detailRoute(request); });
  // Registered without add, so media is served with no app token. A canned reply for media stands
  // in for pictures as well as files.
  cloud.addPrefixRoute("GET", kMediaPrefix, [routes](const Request& request) {
    if (std::optional<Reply> reply = routes->canned(request.method, "media")) return *reply;
    return routes->mediaRoute(request);
  });
  return service;
}

// Keeps one history per user and training, creating it on first use. An unknown training changes
// nothing. The totals grow just for finished runs, while an unfinished one still makes the history
// visible and moves it to the given time.
void TrainingService::record(const std::string& userId, int64_t trainingId, bool finished, int64_t now) {
  const Training* training = trainingOf(trainingId);
  if (!training) return;
  std::lock_guard lock(mutex_);
  Account& account = accounts_[userId];
  auto it = std::find_if(account.histories.begin(), account.histories.end(),
                         [trainingId](const History& h) { return h.trainingId == trainingId; });
  if (it == account.histories.end()) {
    // The counter is shared by the users, so a history id is unique across the service.
    account.histories.push_back({nextHistory_++, trainingId});
    // push_back may move the vector's contents, so the iterator is taken afresh.
    it = account.histories.end() - 1;
  }
  it->shown = true;
  it->updateTime = now;
  if (!finished) return;
  const auto [male, female] = durations(*training);
  ++it->count;
  // The coach's gender decides which duration counts, not the user's.
  it->time += training->coachGender != 0 ? male : female;
  it->consumption += training->consumption;
  // now is in milliseconds and Date takes seconds. days holds distinct dates, so two runs on one
  // day count as a single training day.
  account.days.insert(base::Calendar::format(base::Date{static_cast<double>(now / 1000)}, "yyyy-MM-dd"));
  account.lastTrainingId = trainingId;
}

std::vector<int64_t> TrainingService::trainingIds() const {
  std::vector<int64_t> ids;
  for (const Training& training : trainings()) ids.push_back(training.id);
  return ids;
}

std::vector<int64_t> TrainingService::topicIds() const {
  std::vector<int64_t> ids;
  for (const Topic& topic : topics()) ids.push_back(topic.id);
  return ids;
}

// Gives a null value for an unknown id. The lock is needed because the file sizes are read from
// media_.
base::json TrainingService::detail(int64_t trainingId, const std::string& origin) const {
  const Training* training = trainingOf(trainingId);
  if (!training) return base::json();
  std::lock_guard lock(mutex_);
  return detailOf(*training, origin, media_);
}

base::json TrainingService::catalogueItem(int64_t trainingId, const std::string& origin) const {
  const Training* training = trainingOf(trainingId);
  return training ? trainingItem(*training, origin) : base::json();
}

// Lists audio and movie in playing order, without repeats and for the coach's gender alone.
// Training 7 gives a2.mp3, v2m.mp4, a4.mp3 and v4m.mp4, although action 2 appears four times.
std::vector<std::string> TrainingService::mediaFilesOf(int64_t trainingId) const {
  std::vector<std::string> files;
  const Training* training = trainingOf(trainingId);
  if (!training) return files;
  auto add = [&files](const std::string& file) {
    if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
  };
  for (const auto& round : training->rounds) {
    for (int64_t id : round) {
      add(audioFile(id));
      add(videoFile(id, training->coachGender != 0));
    }
  }
  return files;
}

// Returns a copy of the whole file, even while truncateMedia shortens what the route sends.
std::optional<std::string> TrainingService::media(const std::string& file) const {
  std::lock_guard lock(mutex_);
  auto it = media_.find(file);
  if (it == media_.end()) return std::nullopt;
  return it->second;
}

void TrainingService::finishTraining(const std::string& userId, int64_t trainingId, int times) {
  // The clock is read anew for each run, and a count of 0 or less records nothing.
  for (int i = 0; i < times; ++i) record(userId, trainingId, true, now_());
}

std::vector<base::json> TrainingService::histories(const std::string& userId) const {
  std::lock_guard lock(mutex_);
  std::vector<base::json> out;
  auto it = accounts_.find(userId);
  if (it == accounts_.end()) return out;
  // Sorts a copy, so the stored order stays the order of creation; the stable sort keeps that
  // order for histories with equal times.
  std::vector<History> ordered = it->second.histories;
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const History& a, const History& b) { return a.updateTime > b.updateTime; });
  for (const History& h : ordered) {
    out.push_back({{"id", h.id},
                   {"trainingId", h.trainingId},
                   {"accumulationNumber", h.count},
                   {"accumulationTime", h.time},
                   {"accumulationConsumption", h.consumption},
                   {"updateTime", h.updateTime},
                   {"isShow", h.shown}});
  }
  return out;
}

// Adds up the user's histories, hidden ones included, and chooses between newUser and oldUser.
base::json TrainingService::statistics(const std::string& userId) const {
  std::lock_guard lock(mutex_);
  base::json totals = {{"totalUserNumber", kTotalUsers}, {"totalConsumption", kTotalConsumption}};
  const std::string background = "https://media.tarlin.example/training/statistics.png";
  auto it = accounts_.find(userId);
  int64_t finished = 0, time = 0, consumption = 0;
  if (it != accounts_.end()) {
    for (const History& h : it->second.histories) {
      finished += h.count;
      time += h.time;
      consumption += h.consumption;
    }
  }
  // Someone with unfinished runs alone still counts as new. A finished count above 0 also proves
  // that the account exists, so it may be used below.
  if (finished == 0) return {{"backgroundImage", background}, {"newUser", totals}};
  // Set by finished runs alone, so a later unfinished training does not appear here.
  const Training* last = trainingOf(it->second.lastTrainingId);
  totals["lastTrainingName"] = last ? last->name : "";
  totals["lastTrainingId"] = it->second.lastTrainingId;
  totals["accumulationConsumption"] = consumption;
  totals["trainingDay"] = static_cast<int64_t>(it->second.days.size());
  totals["trainingTime"] = time;
  totals["finishNumber"] = finished;
  return {{"backgroundImage", background}, {"oldUser", totals}};
}

std::vector<base::json> TrainingService::reports(const std::string& userId) const {
  std::lock_guard lock(mutex_);
  auto it = accounts_.find(userId);
  return it == accounts_.end() ? std::vector<base::json>{} : it->second.reports;
}

// Without a reply, the entry is removed and the route answers normally again.
void TrainingService::setReply(const std::string& method, const std::string& route, std::optional<Reply> reply) {
  std::lock_guard lock(mutex_);
  if (reply) {
    replies_[{method, route}] = std::move(*reply);
  } else {
    replies_.erase({method, route});
  }
}

// The limit applies when the media route answers, and the stored file stays whole, so clearing it
// restores the full download.
void TrainingService::truncateMedia(const std::string& file, std::optional<size_t> bytes) {
  std::lock_guard lock(mutex_);
  if (bytes) {
    truncated_[file] = *bytes;
  } else {
    truncated_.erase(file);
  }
}

// A failing report is still stored in reports, but it does not reach the user's history.
void TrainingService::failReportsOf(int64_t trainingId, bool fail) {
  std::lock_guard lock(mutex_);
  if (fail) {
    failingReports_.insert(trainingId);
  } else {
    failingReports_.erase(trainingId);
  }
}

}  // namespace devcloud
