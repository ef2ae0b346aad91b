/*
 * Checks how media bytes are measured and how items, players, layers and queues use the result.
 * The first tests build small MPEG, WAVE and movie files in memory, some of them damaged, and read
 * them with probeMedia or waveDuration. The PlaybackTest fixture writes such files to a temporary
 * home, plays them on a clock advanced by runFor, and records each end-of-play notification with
 * its item and time. Durations come from the bytes and end times from the clock, so expected
 * values can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/NotificationCenter.h"
#include "mediaclips/MediaClips.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/audio/SimulatedAudio.h"
#include "platform/media/AssetImageGenerator.h"
#include "platform/media/MediaFormats.h"
#include "platform/media/Player.h"
#include "platform/media/PlayerItem.h"
#include "support/TestSupport.h"

namespace {

using namespace platform::media;
using Orientation = platform::graphics::Image::Orientation;

// MPEG-1 layer III, 128 kbit/s at 44.1 kHz, no padding: 417 bytes, 1152 samples.
const std::string kMpeg1Header = {'\xFF', '\xFB', '\x90', '\x00'};
// 1152 samples at 44.1 kHz and 128 kbit/s take 1152 / 8 * 128000 / 44100 = 417.96 bytes, cut to
// 417 since the frame has no padding.
constexpr size_t kMpeg1Length = 417;
const double kMpeg1Seconds = 1152.0 / 44100;

// Repeats one frame, the header followed by zeros, count times. The length covers the header too
// and must not be less than it, or the subtraction wraps round.
std::string frames(const std::string& header, size_t length, int count) {
  std::string frame = header + std::string(length - header.size(), '\0');
  std::string out;
  for (int i = 0; i < count; ++i) out += frame;
  return out;
}

// The movie with its size field at `type` replaced.
std::string withBoxSize(std::string movie, const std::string& type, uint32_t size) {
  // A box starts with its size in 4 bytes, then its 4-letter type, so the size sits just before
  // the name. The first match is used, and the type must occur in the movie.
  const size_t at = movie.find(type) - 4;
  // The highest byte goes first: 100000 is 0x000186A0 and is written as 00 01 86 A0. The movie
  // keeps its length; only the claim changes.
  for (int i = 0; i < 4; ++i) movie[at + i] = static_cast<char>(size >> (24 - 8 * i));
  return movie;
}

TEST(MediaFormatsTest, MpegAudioLastsItsWholeFrames) {
  struct Case {
    const char* name;
    std::string bytes;
    double seconds;
  };
  const std::string tag = mediaclips::silentMpegAudio(0.036, "名").substr(0, 17);
  // The clip maker fills up to whole frames of 0.036 s: 1.0 / 0.036 = 27.8 becomes 28 frames,
  // 1.008 s. Tags before or after the frames add no time. A frame counts only when all its bytes
  // are there, so 3 * 417 + 100 bytes hold three frames.
  const Case cases[] = {
      {"silent MPEG-2 clip", mediaclips::silentMpegAudio(1.0), 28 * 0.036},
      {"with an ID3 tag", mediaclips::silentMpegAudio(1.0, "加油吧"), 28 * 0.036},
      {"MPEG-1 at 44.1 kHz", frames(kMpeg1Header, kMpeg1Length, 10), 10 * kMpeg1Seconds},
      {"a trailing ID3v1 tag", frames(kMpeg1Header, kMpeg1Length, 3) + "TAG" + std::string(125, 'x'),
       3 * kMpeg1Seconds},
      {"the last frame cut off", frames(kMpeg1Header, kMpeg1Length, 4).substr(0, 3 * kMpeg1Length + 100),
       3 * kMpeg1Seconds},
      {"a frame of another rate ends it", frames(kMpeg1Header, kMpeg1Length, 2) + mediaclips::silentMpegAudio(1.0),
       2 * kMpeg1Seconds},
  };
  for (const Case& c : cases) {
    const base::Result<MediaInfo> info = probeMedia(c.bytes);
    // The message is read only when the check fails, so asking a good result for its error does
    // not happen. The ASSERT also guards the reads through info below.
    ASSERT_TRUE(info.ok()) << c.name << ": " << info.error().message;
    EXPECT_EQ(info->kind, MediaKind::mpegAudio) << c.name;
    EXPECT_NEAR(info->duration, c.seconds, 1e-9) << c.name;
  }
}

// A RIFF WAVE file: a format chunk of `byteRate` bytes a second, then a data
// chunk that declares `declared` bytes and holds `held`.
std::string wave(uint32_t byteRate, uint32_t declared, size_t held) {
  // RIFF numbers are stored lowest byte first, the reverse of the order in movie boxes.
  auto le32 = [](uint32_t value) {
    std::string out;
    for (int i = 0; i < 4; ++i) out += static_cast<char>(value >> (8 * i));
    return out;
  };
  // The format chunk is 4 + 4 + 4 + 4 = 16 bytes: one channel of 16-bit samples, hence a sample
  // rate of half the byte rate. The strings contain zero bytes, so their length is passed; without
  // it they would end at the first zero.
  std::string format =
      std::string("\x01\x00\x01\x00", 4) + le32(byteRate / 2) + le32(byteRate) + std::string("\x02\x00\x10\x00", 4);
  // The outer RIFF size is left at 0, so a length can come only from the chunks inside.
  return "RIFF" + le32(0) + "WAVE" + "fmt " + le32(16) + format + "data" + le32(declared) + std::string(held, '\0');
}

TEST(MediaFormatsTest, AWaveLastsTheDataItHoldsNotWhatItDeclares) {
  struct Case {
    const char* name;
    std::string bytes;
    double seconds;
  };
  // The length is the bytes held over the byte rate: 16000 / 8000 = 2 s, 4000 / 8000 = 0.5 s, 800
  // / 8000 = 0.1 s. The largest 32-bit size must neither overflow nor be believed.
  const Case cases[] = {
      {"whole", wave(8000, 16000, 16000), 2.0},
      {"cut short: the data chunk declares more than the file holds", wave(8000, 16000, 4000), 0.5},
      {"declaring four gigabytes", wave(8000, 0xFFFFFFFFu, 800), 0.1},
      {"declaring nothing", wave(8000, 0, 0), 0.0},
  };
  for (const Case& c : cases) {
    const base::Result<double> seconds = waveDuration(c.bytes);
    ASSERT_TRUE(seconds.ok()) << c.name << ": " << seconds.error().message;
    EXPECT_DOUBLE_EQ(*seconds, c.seconds) << c.name;
  }
}

TEST(MediaFormatsTest, BrokenMpegAudioIsAnErrorNamingTheFault) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* says;
  };
  // Starts with an ID3 tag whose header is 10 bytes long, with the tag's size in bytes 6 to 9. The
  // damaged copies below change just one of those bytes.
  const std::string clip = mediaclips::silentMpegAudio(0.5, "go");
  std::string notSyncSafe = clip;
  // Each size byte carries 7 bits and must have its top bit clear. 0x80 sets it.
  notSyncSafe[7] = '\x80';
  std::string hugeTag = clip;
  // A valid byte, but in the highest place: 127 * 2^21 is about 266 million bytes, far more than
  // the clip holds.
  hugeTag[6] = '\x7F';
  // The two bad headers differ from the good MPEG-1 one in the third byte: 0x00 has a bit-rate
  // index of 0, and 0x9C sets both sample-rate bits. The last case keeps what comes before the
  // first 0xFF, the byte a frame starts with.
  const Case cases[] = {
      {"a tag header cut off", clip.substr(0, 8), "ID3 tag header cut off"},
      {"a tag size that is not sync-safe", notSyncSafe, "not sync-safe"},
      {"a tag past the end", hugeTag, "runs past the file"},
      {"the only frame cut off", mediaclips::silentMpegAudio(0.036).substr(0, 20), "cut off"},
      {"a free-format frame", frames({'\xFF', '\xFB', '\x00', '\x00'}, 400, 3), "no MPEG audio frame header"},
      {"a reserved sample rate", frames({'\xFF', '\xFB', '\x9C', '\x00'}, 400, 3), "no MPEG audio frame header"},
      {"a tag and nothing else", clip.substr(0, clip.find('\xFF')), "no MPEG audio frame header"},
  };
  for (const Case& c : cases) {
    const base::Result<MediaInfo> info = probeMedia(c.bytes);
    ASSERT_FALSE(info.ok()) << c.name;
    EXPECT_EQ(info.error().code, kMediaErrorMalformed) << c.name;
    EXPECT_NE(info.error().message.find(c.says), std::string::npos) << c.name << ": " << info.error().message;
  }
  // Bytes that look like no known format get a code of their own, apart from a known format that
  // is damaged. Empty input belongs to the first kind.
  EXPECT_EQ(probeMedia("plain text").error().code, kMediaErrorUnknownFormat);
  EXPECT_EQ(probeMedia("").error().code, kMediaErrorUnknownFormat);
}

TEST(MediaFormatsTest, MoviesTellTheirLengthAndTheirVideoTracksTransform) {
  struct Case {
    const char* name;
    mediaclips::MovieShape shape;
    platform::graphics::AffineTransform transform;
    bool video;
  };
  // The length is stored in units of the time scale: 12 s at 600 is 7200, 2.5 s at 90000 is
  // 225000. The turn to the right maps (x, y) to (180 - y, x); the 180 moves the turned picture
  // back to start at zero. Upside down maps to (320 - x, 180 - y).
  const Case cases[] = {
      {"plain, version 0", {12, 600, 0, {1, 0, 0, 1, 0, 0}, 320, 180, true}, {}, true},
      {"turned right, version 1", {2.5, 90000, 1, {0, 1, -1, 0, 180, 0}, 320, 180, true}, {0, 1, -1, 0, 180, 0}, true},
      {"upside down", {1, 1000, 0, {-1, 0, 0, -1, 320, 180}, 320, 180, true}, {-1, 0, 0, -1, 320, 180}, true},
      {"sound only", {7, 44100, 0, {1, 0, 0, 1, 0, 0}, 0, 0, false}, {}, false},
  };
  for (const Case& c : cases) {
    const base::Result<MediaInfo> info = probeMedia(mediaclips::movie(c.shape));
    ASSERT_TRUE(info.ok()) << c.name << ": " << info.error().message;
    EXPECT_EQ(info->kind, MediaKind::movie) << c.name;
    EXPECT_NEAR(info->duration, c.shape.seconds, 1e-9) << c.name;
    EXPECT_EQ(info->hasVideo, c.video) << c.name;
    EXPECT_EQ(info->preferredTransform, c.transform) << c.name;
    // The natural size is the one before the transform, so the turned movie still reports 320 by
    // 180. Sound alone has no size to compare.
    if (c.video) EXPECT_EQ(info->naturalSize, (platform::graphics::Size{c.shape.width, c.shape.height})) << c.name;
  }
}

TEST(MediaFormatsTest, BrokenMoviesAreErrorsNotLoops) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* says;
  };
  // The shape's default values make a whole movie. Each case below damages it in one place, and
  // the message must name that place.
  const std::string good = mediaclips::movie({});
  mediaclips::MovieShape noScale;
  noScale.timescale = 0;
  // Cuts just before the size field of the movie box, which leaves only the boxes in front of it.
  std::string largeCut = good.substr(0, good.find("moov") - 4);
  // A size of 1 means that the real size follows the type in 8 more bytes. Only 3 of them are
  // here.
  largeCut += std::string{0, 0, 0, 1} + "moov" + std::string{0, 0, 0};
  // A box cannot be smaller than its own header of 8 bytes. A reader that stepped on by a claimed
  // size like 4 could lose its place or read the same bytes over and over, so such a size must be
  // an error.
  const Case cases[] = {
      {"cut inside the movie box", good.substr(0, good.size() / 2), "runs past its container"},
      {"a box that claims 4 bytes", withBoxSize(good, "trak", 4), "\"trak\" box of 4 bytes"},
      {"a box larger than its parent", withBoxSize(good, "mvhd", 100000), "runs past its container"},
      {"a large-size header cut off", largeCut, "large box header cut off"},
      {"a time scale of zero", mediaclips::movie(noScale), "time scale of 0"},
      {"no movie box", good.substr(0, good.find("moov") - 4), "no movie header"},
      {"a header of 3 bytes", good.substr(0, good.find("moov") - 4) + std::string{0, 0, 0}, "header cut off"},
  };
  for (const Case& c : cases) {
    const base::Result<MediaInfo> info = probeMedia(c.bytes);
    ASSERT_FALSE(info.ok()) << c.name;
    EXPECT_NE(info.error().message.find(c.says), std::string::npos) << c.name << ": " << info.error().message;
  }
  // A box of size 0 reaches to the end of its container: still one pass.
  EXPECT_TRUE(probeMedia(withBoxSize(good, "mdat", 0)).ok());
}

// Gives each test a temporary home for its media files and a log of the items that played to their
// end. The observer is added after the home exists and removed before the home goes, and since it
// holds this fixture it must not outlive it.
class PlaybackTest : public tarlin::test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    token_ = base::NotificationCenter::defaultCenter().addObserver(
        this, kPlayerItemDidPlayToEndTimeNotification, [this](const base::Notification& n) {
          // Keeps the item named by the notification, the time on the virtual stopwatch and
          // whether the call came on the main thread, for the test to check once the clock has
          // run.
          ends_.push_back(
              {std::any_cast<std::shared_ptr<PlayerItem>>(n.object()), watch_.elapsed(), platform::isMainThread()});
        });
  }
  void TearDown() override {
    base::NotificationCenter::defaultCenter().removeObserver(token_);
    TempHome::TearDown();
  }
  std::string file(const std::string& name, const std::string& bytes) {
    const std::string path = home() + "/" + name;
    // EXPECT and not ASSERT, because a function that returns a value cannot use ASSERT. The path
    // is returned even when the write fails.
    EXPECT_TRUE(platform::Files::writeFileAtomically(path, bytes).ok());
    return path;
  }

  struct End {
    std::shared_ptr<PlayerItem> item;
    double at;
    bool onMain;
  };
  std::vector<End> ends_;
  tarlin::test::VirtualStopwatch watch_;
  base::ObserverToken token_;
};

TEST_F(PlaybackTest, APlayerPlaysItsItemForItsLengthAndNamesItAtTheEnd) {
  // 2.016 s is 56 whole frames of 0.036 s, so the clip lasts just what was asked. The item stays
  // at unknown until it is played.
  auto item = PlayerItem::itemWithPath(file("two.mp3", mediaclips::silentMpegAudio(2.016)));
  EXPECT_EQ(item->status(), PlayerItemStatus::unknown);
  auto player = Player::playerWithPlayerItem(item);
  player->play();
  EXPECT_EQ(item->status(), PlayerItemStatus::readyToPlay);
  platform::runFor(0.5);
  player->pause();
  EXPECT_NEAR(player->currentTime(), 0.5, 1e-9);
  // Three seconds would be enough to reach the end, so an empty log shows that the pause holds the
  // item still.
  platform::runFor(3);
  EXPECT_TRUE(ends_.empty()) << "paused";
  // A rate above zero starts the paused player again without a call to play.
  player->setRate(2);
  platform::runFor(5);
  ASSERT_EQ(ends_.size(), 1u);
  EXPECT_EQ(ends_[0].item, item);
  // 0.5 s played and 3 s paused make 3.5. The remaining 1.516 s at double rate take 0.758, so the
  // end comes at 4.258.
  EXPECT_NEAR(ends_[0].at, 3.5 + (2.016 - 0.5) / 2, 1e-6);
  EXPECT_TRUE(ends_[0].onMain);
  // At the end the player stops by itself and stays at the item's length; it does not go back to
  // the start.
  EXPECT_EQ(player->rate(), 0);
  EXPECT_NEAR(player->currentTime(), 2.016, 1e-9);

  // Back to the start, it plays again; a new item replaces it from its start.
  player->seekToTime(0);
  player->play();
  platform::runFor(1);
  // A WAVE written by hand: 0x2710 is 10000, both samples and bytes a second, with 8-bit samples
  // in one channel. The 10000 data bytes therefore last 1 s. 0x80 is silence for 8-bit sound.
  auto other = PlayerItem::itemWithPath(
      file("one.wav", std::string("RIFF") + std::string(4, '\0') + "WAVEfmt " + std::string{16, 0, 0, 0, 1, 0, 1, 0} +
                          std::string{'\x10', '\x27', 0, 0, '\x10', '\x27', 0, 0} + std::string{1, 0, 8, 0} + "data" +
                          std::string{'\x10', '\x27', 0, 0} + std::string(10000, '\x80')));
  // The player is running, so the new item starts at once from 0. The old one had about 1 s left
  // and would have ended within the next 5 s if it were still playing.
  player->replaceCurrentItemWithPlayerItem(other);
  EXPECT_EQ(player->currentTime(), 0);
  platform::runFor(5);
  ASSERT_EQ(ends_.size(), 2u);
  EXPECT_EQ(ends_[1].item, other) << "the replaced item never ends";
  // 3.5 + 5 brings the clock to the second play, 1 s of the old clip follows, and the new item
  // lasts 1 s: 10.5.
  EXPECT_NEAR(ends_[1].at, 3.5 + 5 + 1 + 1, 1e-6);
}

TEST_F(PlaybackTest, EveryStartFromTheBeginningIsRecordedWithItsInstantAndVolume) {
  const std::string clip = file("clip.mp3", mediaclips::silentMpegAudio(1.008));
  const std::string movie = file("movie.mp4", mediaclips::movie({}));
  // The record holds absolute clock times, so the start of the test is taken off before comparing.
  const double origin = platform::Clock::current().monotonicSeconds();
  auto player = Player::playerWithPlayerItem(PlayerItem::itemWithPath(clip));
  player->setVolume(0.5);
  player->play();  // recorded
  platform::runFor(0.25);
  player->pause();
  player->play();  // a resume mid-way: not a start
  // The clip lasts 1.008 s and ends within this wait, so the next start is a new one, at 0.25 + 2
  // = 2.25.
  platform::runFor(2);
  player->seekToTime(0);
  player->setVolume(2);
  player->play();  // played again from zero
  player->pause();
  player->play();  // paused at zero and resumed: the same start
  platform::runFor(0.5);
  // The player was running when this item failed and is still meant to play, so the movie put in
  // next starts without a call to play, at 2.75.
  player->replaceCurrentItemWithPlayerItem(PlayerItem::itemWithPath(home() + "/none.mp3"));  // fails: not heard
  player->replaceCurrentItemWithPlayerItem(PlayerItem::itemWithPath(movie));
  // playedItems belongs to no single player, so this second player would show up in the record if
  // making it were enough to be listed.
  auto paused = Player::playerWithPlayerItem(PlayerItem::itemWithPath(clip));  // never played
  (void)paused;

  const auto record = Player::playedItems();
  ASSERT_EQ(record.size(), 3u);
  const double at[] = {0, 2.25, 2.75};
  const char* sources[] = {"clip.mp3", "clip.mp3", "movie.mp4"};
  // The volume is the one set when the item started. 2 is kept as given and is not cut down to 1.
  const double volumes[] = {0.5, 2, 2};
  for (size_t i = 0; i < record.size(); ++i) {
    EXPECT_NEAR(record[i].at - origin, at[i], 1e-6) << i;
    EXPECT_EQ(record[i].source, home() + "/" + sources[i]) << i;
    EXPECT_EQ(record[i].volume, volumes[i]) << i;
    EXPECT_EQ(record[i].hasVideo, i == 2) << i;
  }
}

TEST_F(PlaybackTest, AnItemThatDoesNotLoadFailsWhenPlayedAndNeverEnds) {
  struct Case {
    const char* name;
    std::shared_ptr<PlayerItem> item;
    const char* says;
  };
  // Each item is made without complaint; its failure shows once it is played. The message must
  // name either the file or what is wrong with it.
  const Case cases[] = {
      {"a missing file", PlayerItem::itemWithPath(home() + "/none.mp3"), "none.mp3"},
      {"not media", PlayerItem::itemWithPath(file("text.mp3", "hello, world")), "neither WAVE"},
      {"a broken movie", PlayerItem::itemWithPath(file("cut.mp4", mediaclips::movie({}).substr(0, 60))), "cut.mp4"},
      {"a web address", PlayerItem::itemWithURL("https://example.invalid/a.mp3"), "no file to play"},
      {"a missing bundle clip", PlayerItem::itemWithBundleResource("no such clip", "mp3"), "no such clip.mp3"},
  };
  for (const Case& c : cases) {
    auto player = Player::playerWithPlayerItem(c.item);
    player->play();
    EXPECT_EQ(c.item->status(), PlayerItemStatus::failed) << c.name;
    // The lines after this read through the error, so the case must stop here when there is none.
    ASSERT_TRUE(c.item->error()) << c.name;
    EXPECT_NE(c.item->error()->message.find(c.says), std::string::npos) << c.name << ": " << c.item->error()->message;
    EXPECT_EQ(c.item->duration(), 0) << c.name;
    // A minute is far longer than these items could need, so an end notification that came late
    // would still be caught by the check after the loop.
    platform::runFor(60);
    EXPECT_EQ(player->currentTime(), 0) << c.name;
  }
  EXPECT_TRUE(ends_.empty());
  // File addresses name files.
  auto addressed = PlayerItem::itemWithURL("file://" + file("a.mp3", mediaclips::silentMpegAudio(0.36)));
  // Asking for the duration is enough to load the item; no player is needed. 0.36 s is ten frames
  // of 0.036 s.
  EXPECT_NEAR(addressed->duration(), 0.36, 1e-9);
}

TEST_F(PlaybackTest, BadRatesAndVolumesAreRefused) {
  auto player = Player::playerWithPlayerItem(PlayerItem::itemWithPath(file("a.mp3", mediaclips::silentMpegAudio(1))));
  player->setVolume(0.25);
  auto console = platform::Console::capture();
  for (double bad : {-1.0, double(NAN), double(INFINITY)}) {
    player->setRate(bad);
    player->setVolume(bad);
    // NaN takes the place of -1 for seeking, so that each of the nine calls, three methods with
    // three values, is a refused one and leaves one console line.
    player->seekToTime(bad == -1.0 ? NAN : bad);
  }
  EXPECT_EQ(console.lines().size(), 9u);
  // The player was never started, so its rate stays 0, and the volume stays at the last good
  // value.
  EXPECT_EQ(player->rate(), 0);
  EXPECT_EQ(player->volume(), 0.25);
}

TEST_F(PlaybackTest, TheBundlesClipsAndMovieLoad) {
  auto clip = PlayerItem::itemWithBundleResource("go", "mp3");
  EXPECT_EQ(clip->path(), platform::Files::bundleResourceDirectory() + "/media/go.mp3");
  EXPECT_FALSE(clip->loadError()) << clip->loadError()->message;
  // Only a lower bound, so the clip can be recorded again with another length without touching the
  // test.
  EXPECT_GT(clip->duration(), 0.15) << "a spoken word";
  auto movie = PlayerItem::itemWithBundleResource(mediaclips::kDemoMovieName, "mp4");
  EXPECT_TRUE(movie->hasVideo());
  // A quarter turn to the right. The shift of 136 equals the height of the unturned picture, which
  // keeps the turned one starting at zero.
  EXPECT_EQ(movie->preferredTransform(), (platform::graphics::AffineTransform{0, 1, -1, 0, 136, 0}));
}

TEST_F(PlaybackTest, TheFirstFrameIsThePictureBesideTheMovieTurnedAsItAsks) {
  mediaclips::MovieShape shape;
  shape.seconds = 4;
  // The shift of 2 is the height of the 4 by 2 picture written below, so the turned picture lies
  // at zero.
  shape.matrix = {0, 1, -1, 0, 2, 0};
  const std::string moviePath = file("turned.mp4", shape.seconds > 0 ? mediaclips::movie(shape) : "");
  // The picture is found by name: "turned.mp4" goes with "turned.frame.png". Red grows by 60 a
  // column, so column 3 holds 180 and a mirrored or turned copy would show another value there.
  file("turned.frame.png", mediaclips::png(4, 2, [](int x, int) { return mediaclips::Rgb{uint8_t(x * 60), 0, 0}; }));
  AssetImageGenerator generator(PlayerItem::itemWithPath(moviePath));
  base::Result<platform::graphics::Image> raw = generator.copyImageAtTime(0);
  ASSERT_TRUE(raw.ok()) << raw.error().message;
  EXPECT_EQ(raw->orientation(), Orientation::up);
  EXPECT_EQ(raw->pixel(3, 0).r, 180);
  // Off until set: the first picture came back as stored, upright, 4 by 2. With it on, the picture
  // is marked as turned right and measures 2 by 4.
  generator.appliesPreferredTrackTransform = true;
  // The movie is 4 s long and its very end still counts as inside. The first failing case below
  // asks for 4.5.
  base::Result<platform::graphics::Image> turned = generator.copyImageAtTime(4);
  ASSERT_TRUE(turned.ok());
  EXPECT_EQ(turned->orientation(), Orientation::right);
  EXPECT_EQ(turned->size(), (platform::graphics::Size{2, 4}));

  struct Case {
    const char* name;
    std::shared_ptr<PlayerItem> movie;
    double at;
  };
  mediaclips::MovieShape slanted = shape;
  // A turn of 45 degrees, as 0.7071 is its sine and cosine. An image orientation knows quarter
  // turns and mirrors only, so there is none to match it.
  slanted.matrix = {0.7071, 0.7071, -0.7071, 0.7071, 0, 0};
  file("slanted.frame.png", mediaclips::png(4, 2, [](int, int) { return mediaclips::Rgb{}; }));
  mediaclips::MovieShape sound = shape;
  sound.video = false;
  // The sound and the slanted movie each get a picture beside them, so their failure must come
  // from the missing video or the slant and not from a missing file.
  file("sound.frame.png", mediaclips::png(4, 2, [](int, int) { return mediaclips::Rgb{}; }));
  // The cases cover the time asked for, the picture, the transform and the file itself. All of
  // them must end in the same error code.
  const Case cases[] = {
      {"after the end", PlayerItem::itemWithPath(moviePath), 4.5},
      {"not a number", PlayerItem::itemWithPath(moviePath), NAN},
      {"no frame picture", PlayerItem::itemWithPath(file("bare.mp4", mediaclips::movie(shape))), 0},
      {"a slanted transform", PlayerItem::itemWithPath(file("slanted.mp4", mediaclips::movie(slanted))), 0},
      {"no video", PlayerItem::itemWithPath(file("sound.mp4", mediaclips::movie(sound))), 0},
      {"not a movie", PlayerItem::itemWithPath(file("junk.mp4", "junk")), 0},
  };
  for (const Case& c : cases) {
    AssetImageGenerator failing(c.movie);
    failing.appliesPreferredTrackTransform = true;
    const base::Result<platform::graphics::Image> frame = failing.copyImageAtTime(c.at);
    ASSERT_FALSE(frame.ok()) << c.name;
    EXPECT_EQ(frame.error().code, AssetImageGenerator::kErrorNoImage) << c.name;
  }
  // The extension is looked for in the last part of the path only, so the dot in "/a.b" is left
  // alone. A dot that starts a name does not begin an extension either.
  EXPECT_EQ(AssetImageGenerator::framePathForMovie("/a.b/c"), "/a.b/c.frame.png");
  EXPECT_EQ(AssetImageGenerator::framePathForMovie("/a/.hidden"), "/a/.hidden.frame.png");

  // A player's layer shows the frame of a movie and nothing for sound.
  auto player = Player::playerWithPlayerItem(PlayerItem::itemWithPath(moviePath));
  auto layer = PlayerLayer::playerLayerWithPlayer(player);
  ASSERT_TRUE(layer->isReadyForDisplay());
  // The layer turns the picture as the movie asks without being told to, unlike the generator.
  EXPECT_EQ(layer->contents()->orientation(), Orientation::right);
  // The layer was made for the player and not for the item, so it follows when the item changes.
  player->replaceCurrentItemWithPlayerItem(PlayerItem::itemWithPath(file("b.mp3", mediaclips::silentMpegAudio(1))));
  EXPECT_FALSE(layer->isReadyForDisplay());
}

// A downloaded movie comes without a picture beside it: its first frame is
// then the cover picture it carries, PNG or JPEG; the picture beside it
// still comes first. A cover that is not a picture, or metadata that does
// not hold together, gives no frame but leaves the movie playable.
TEST_F(PlaybackTest, WithoutAPictureBesideItAMovieShowsTheCoverItCarries) {
  const std::string red = mediaclips::png(4, 2, [](int, int) { return mediaclips::Rgb{200, 0, 0}; });
  base::Result<platform::graphics::Image> redImage = platform::graphics::Image::fromPngData(red);
  ASSERT_TRUE(redImage.ok());
  // JPEG loses a little colour, which is why the red value is compared below with a tolerance of
  // 8.
  base::Result<std::string> redJpeg = redImage->jpegData(0.9);
  ASSERT_TRUE(redJpeg.ok());
  mediaclips::MovieShape shape;
  shape.seconds = 3;
  // Turned as in the test before, so a cover must come out turned just like a picture from beside
  // the movie.
  shape.matrix = {0, 1, -1, 0, 2, 0};
  shape.cover = red;
  const std::string covered = mediaclips::movie(shape);
  mediaclips::MovieShape jpeg = shape;
  jpeg.cover = *redJpeg;
  jpeg.coverIsPng = false;
  mediaclips::MovieShape junk = shape;
  junk.cover = "not a picture";
  // The cover's data box cut to 4 bytes: it no longer holds its type and locale.
  const std::string cutCover = withBoxSize(covered, "data", 12);
  struct Case {
    const char* name;
    std::string movie;
    bool beside;
    std::optional<uint8_t> red;  // of the frame's first pixel; none: no frame
  };
  const Case cases[] = {
      {"a PNG cover", covered, false, 200},
      {"a JPEG cover", mediaclips::movie(jpeg), false, 200},
      {"the picture beside it first", covered, true, 20},
      {"a cover that is no picture", mediaclips::movie(junk), false, std::nullopt},
      {"a cover cut short", cutCover, false, std::nullopt},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new name for each case, so that the picture written beside one movie is not found for the
    // next.
    const std::string name = "download" + std::to_string(n++);
    auto movie = PlayerItem::itemWithPath(file(name + ".mp4", c.movie));
    // Red 20 here against 200 in the cover, so the pixel tells which of the two was used.
    if (c.beside) file(name + ".frame.png", mediaclips::png(4, 2, [](int, int) { return mediaclips::Rgb{20, 0, 0}; }));
    // Checked for the bad covers too: a cover that cannot be used must not keep the movie from
    // loading with its full 3 s.
    ASSERT_FALSE(movie->loadError()) << movie->loadError()->message;
    EXPECT_DOUBLE_EQ(movie->duration(), 3);
    AssetImageGenerator generator(movie);
    generator.appliesPreferredTrackTransform = true;
    base::Result<platform::graphics::Image> frame = generator.copyImageAtTime(1);
    // A frame must be there exactly when the case names a colour, so an unexpected picture fails
    // as well as a missing one.
    ASSERT_EQ(frame.ok(), c.red.has_value()) << (frame.ok() ? "a frame" : frame.error().message);
    if (!c.red) {
      EXPECT_EQ(frame.error().code, AssetImageGenerator::kErrorNoImage);
      continue;
    }
    EXPECT_NEAR(frame->pixel(0, 0).r, *c.red, 8);
    EXPECT_EQ(frame->orientation(), Orientation::right) << "turned as the movie asks";
  }
  // A player's layer shows it.
  auto layer = PlayerLayer::playerLayerWithPlayer(
      Player::playerWithPlayerItem(PlayerItem::itemWithPath(file("shown.mp4", covered))));
  EXPECT_TRUE(layer->isReadyForDisplay());
}

TEST_F(PlaybackTest, AQueuePlaysMpegItemsForTheirLength) {
  auto audio = platform::audio::SimulatedAudioSystem::create();
  // 0.72 s is 20 whole frames of 0.036 s, so the first clip ends exactly when the first wait does.
  const std::string clip = file("c.mp3", mediaclips::silentMpegAudio(0.72));
  auto queue =
      audio->makeQueuePlayerWithItems({PlayerItem::itemWithPath(clip), nullptr,
                                       PlayerItem::itemWithPath(home() + "/gone.mp3"), PlayerItem::itemWithPath(clip)});
  queue->play();
  // The null entry and the missing file have left the queue, and the two good clips remain in
  // their order. Only the missing file is listed as failed.
  EXPECT_EQ(queue->items(), (std::vector<std::string>{clip, clip}));
  platform::runFor(0.72);
  EXPECT_EQ(audio->finishedItems(), (std::vector<std::string>{clip}));
  // The second clip starts when the first ends and needs 0.72 s, so it finishes within this
  // second. The entries between them cost no time.
  platform::runFor(1);
  EXPECT_EQ(audio->finishedItems().size(), 2u);
  EXPECT_EQ(audio->failedItems(), (std::vector<std::string>{home() + "/gone.mp3"}));
}

}  // namespace
