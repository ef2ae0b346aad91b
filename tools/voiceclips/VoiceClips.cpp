#include "voiceclips/VoiceClips.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "mediaclips/MediaClips.h"

extern char** environ;

namespace voiceclips {

namespace {

constexpr const char* kMandarin = "cmn";
constexpr const char* kEnglish = "en";
constexpr const char* kErrorDomain = "voiceclips";

// 0 to 10 in Chinese numerals; the tens and hundreds are built from them.
const char* const kDigits[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九", "十"};

std::string chineseNumber(int n) {
  if (n <= 10) return kDigits[n];
  if (n < 20) return std::string("十") + kDigits[n % 10];
  if (n < 100) return std::string(kDigits[n / 10]) + "十" + (n % 10 != 0 ? kDigits[n % 10] : "");
  if (n < 1000) return std::string(kDigits[n / 100]) + "百";
  return "一千";
}

// The run's voice bundle: the clip names KVSportVoiceFilePathTool joins.
void addRunPrompts(std::vector<Prompt>& out) {
  const std::pair<const char*, const char*> phrases[] = {{"run_start", "开始跑步"},
                                                         {"run_pause", "跑步已暂停"},
                                                         {"run_resume", "跑步已继续"},
                                                         {"run_stop", "跑步结束"},
                                                         {"remember_stretch_to_relax_muscles", "记得拉伸，放松肌肉"},
                                                         {"you_have_completed", "你已完成"},
                                                         {"time_spent", "用时"},
                                                         {"last_km_spent", "最近一公里用时"},
                                                         {"great", "太棒了"},
                                                         {"km", "公里"},
                                                         {"hour", "小时"},
                                                         {"minute", "分"},
                                                         {"second", "秒"}};
  for (const auto& [name, words] : phrases)
    out.push_back({std::string("voiceResources.bundle/") + name + ".wav", words, kMandarin});
  for (int n = 1; n <= 10; ++n) {
    out.push_back({"voiceResources.bundle/" + std::to_string(n) + "_km.wav", chineseNumber(n) + "公里", kMandarin});
  }
  std::vector<int> numbers;
  for (int n = 0; n <= 20; ++n) numbers.push_back(n);
  for (int n = 30; n <= 100; n += 10) numbers.push_back(n);
  for (int n = 200; n <= 1000; n += 100) numbers.push_back(n);
  for (int n : numbers) {
    out.push_back({"voiceResources.bundle/" + std::to_string(n) + ".wav", chineseNumber(n), kMandarin});
  }
}

// Guided training's clips by the names its rules use; a name is its words
// but for the numbers ("10-1" is the tens said before units) and "go".
void addTrainingPrompts(std::vector<Prompt>& out) {
  const std::set<std::string> sounds = {"背景音乐", "秒表", "哨子"};
  for (const std::string& name : mediaclips::trainingClipNames()) {
    if (sounds.count(name) != 0) continue;
    std::string words = name, voice = kMandarin;
    if (name == "go") {
      words = "Go!";
      voice = kEnglish;
    } else if (name == "再坚持5秒") {
      words = "再坚持五秒";
    } else if (!name.empty() && std::isdigit(static_cast<unsigned char>(name[0]))) {
      words = chineseNumber(std::stoi(name));  // "20-1" reads as its tens
    }
    out.push_back({"media/" + name + ".mp3", words, voice});
  }
}

// espeak-ng leaves about a third of a second of silence after the words: a
// prompt that comes right after another would seem late. Cut both ends to a
// few hundredths of a second around the first and last audible sample.
base::Status trimSilence(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  constexpr size_t kHeader = 44;
  if (bytes.size() < kHeader || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(36, 4, "data") != 0) {
    return base::Error{kErrorDomain, 3, path + " is not the WAVE espeak-ng writes"};
  }
  const auto sample = [&bytes](size_t i) {
    return static_cast<int16_t>(uint8_t(bytes[kHeader + 2 * i]) | uint8_t(bytes[kHeader + 2 * i + 1]) << 8);
  };
  const size_t count = (bytes.size() - kHeader) / 2;
  constexpr int kAudible = 300;
  constexpr size_t kLead = 22050 / 100, kTail = 22050 / 20;  // 10 ms before, 50 ms after
  size_t first = 0, last = count;
  while (first < count && std::abs(sample(first)) < kAudible) ++first;
  while (last > first && std::abs(sample(last - 1)) < kAudible) --last;
  if (first >= last) return base::Error{kErrorDomain, 4, path + " holds no sound"};
  const size_t from = first > kLead ? first - kLead : 0, to = std::min(count, last + kTail);
  std::string trimmed = bytes.substr(0, kHeader) + bytes.substr(kHeader + 2 * from, 2 * (to - from));
  const auto put32 = [&trimmed](size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) trimmed[at + i] = static_cast<char>(value >> (8 * i));
  };
  put32(4, static_cast<uint32_t>(trimmed.size() - 8));
  put32(40, static_cast<uint32_t>(2 * (to - from)));
  std::ofstream(path, std::ios::binary | std::ios::trunc) << trimmed;
  return {};
}

}  // namespace

const std::vector<Prompt>& prompts() {
  static const std::vector<Prompt>* all = [] {
    auto* made = new std::vector<Prompt>;
    addRunPrompts(*made);
    addTrainingPrompts(*made);
    return made;
  }();
  return *all;
}

base::Status speak(const Prompt& prompt, const std::string& path) {
  const std::string speed = std::to_string(kWordsPerMinute);
  std::vector<std::string> args = {"espeak-ng", "-v", prompt.voice, "-s", speed, "-w", path, "--", prompt.words};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  pid_t child = 0;
  // The program the build configured (it refuses to configure without one).
  const int spawned = ::posix_spawn(&child, TARLIN_ESPEAK_NG, nullptr, nullptr, argv.data(), environ);
  if (spawned != 0) {
    return base::Error{kErrorDomain, 1, "espeak-ng did not start for " + prompt.file + ": " + std::strerror(spawned)};
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // espeak-ng answers 0 whatever it made: a clip is a header and at least a tenth of a second.
  constexpr uintmax_t kShortestClip = 44 + 22050 * 2 / 10;
  const uintmax_t size = std::filesystem::file_size(path, ignored);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || ignored || size < kShortestClip) {
    return base::Error{kErrorDomain, 2, "espeak-ng made no clip for " + prompt.file + " (\"" + prompt.words + "\")"};
  }
  return trimSilence(path);
}

namespace {

// The record of what a build tree spoke: one line per clip, its words,
// voice, speed and size. A clip whose line matches and whose file is there
// with that size is not spoken again, so a build that changes nothing spends
// no time here and a clip deleted or reworded is made again.
std::string recordLine(const Prompt& prompt, uintmax_t size) {
  return prompt.file + '\t' + prompt.voice + '\t' + std::to_string(kWordsPerMinute) + '\t' + prompt.words + '\t' +
         std::to_string(size);
}

}  // namespace

base::Status speakAll(const std::string& resources, const std::string& record) {
  std::set<std::string> known;
  if (!record.empty()) {
    std::ifstream in(record);
    for (std::string line; std::getline(in, line);) known.insert(line);
  }
  std::string written;
  for (const Prompt& prompt : prompts()) {
    const std::filesystem::path path = std::filesystem::path(resources) / prompt.file;
    std::error_code missing;
    const uintmax_t size = std::filesystem::file_size(path, missing);
    if (!missing && known.count(recordLine(prompt, size)) != 0) {
      written += recordLine(prompt, size) + '\n';
      continue;
    }
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    // Spoken beside the file and moved over it: another build tree reading
    // or writing the same resources never sees half a clip.
    const std::string spoken = path.string() + ".speaking." + std::to_string(::getpid());
    if (base::Status status = speak(prompt, spoken); !status.ok()) {
      std::filesystem::remove(spoken, ignored);
      return status;
    }
    std::filesystem::rename(spoken, path, ignored);
    if (ignored) return base::Error{kErrorDomain, 5, "cannot write " + path.string() + ": " + ignored.message()};
    written += recordLine(prompt, std::filesystem::file_size(path, ignored)) + '\n';
  }
  if (!record.empty()) std::ofstream(record, std::ios::trunc) << written;
  return {};
}

}  // namespace voiceclips
