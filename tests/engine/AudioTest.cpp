// The sound-effect player: what reaches the mix (recorded by OpenAL Soft's wave back end in a child
// process, since OpenAL reads its driver settings once per process), the silent mode without a device,
// bad files, the per-path cache and the source pool.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/Log.h"
#include "engine/audio/SoundPlayer.h"

// Checks SoundPlayer mostly from the outside: an Audio test starts this same binary again through
// RunChild, with a filter naming one DISABLED_ AudioChild test and an environment that picks the
// OpenAL driver. The child plays sounds and reports through its exit code, where 0 means its
// checks held. The pan test also reads back the WAV the child recorded and compares the two
// channels. Parent and child share one folder through GLYPH_TEST_AUDIO_DIR, so the tone is
// synthesised once and the recording is found again. The bad-file test runs in the parent process
// and watches the log.
extern char** environ;

namespace eng {
namespace {

// The first call fixes the folder for the whole process. A child finds GLYPH_TEST_AUDIO_DIR set by
// RunChild and uses its parent's folder instead of making one.
std::string TempDir() {
  static std::string dir = [] {
    if (const char* inherited = std::getenv("GLYPH_TEST_AUDIO_DIR")) return std::string(inherited);
    char pattern[] = "/tmp/glyph-audio-XXXXXX";
    const char* made = mkdtemp(pattern);
    return std::string(made ? made : "/tmp");
  }();
  // The process that made the folder removes it when it ends.
  static struct Cleanup {
    // `dir` is constructed before `cleanup` and so destroyed after it, which lets this destructor
    // still read it. The prefix check keeps the plain "/tmp" fallback from ever being deleted, and
    // the variable check keeps a child from deleting the folder its parent still needs.
    ~Cleanup() {
      if (!std::getenv("GLYPH_TEST_AUDIO_DIR") && dir.rfind("/tmp/glyph-audio-", 0) == 0) {
        std::string cmd = "rm -rf " + dir;
        if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", dir.c_str());
      }
    }
  } cleanup;
  return dir;
}

// A short 440 Hz tone as Ogg Vorbis, made with sox (a listed package).
std::string Tone() {
  std::string path = TempDir() + "/tone.ogg";
  // An existing file is reused, so a child does not need to run sox again. An empty result means
  // that sox failed, and callers skip on it.
  if (access(path.c_str(), R_OK) != 0) {
    std::string cmd = "sox -n -r 22050 -c 1 " + path + " synth 0.4 sine 440 vol 0.8 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) return "";
  }
  return path;
}

std::string WriteFile(const std::string& name, const std::string& bytes) {
  std::string path = TempDir() + "/" + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// Runs one disabled helper test of this program in a child process with extra environment.
int RunChild(const std::string& test, const std::vector<std::string>& extraEnv) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    // Inherited OpenAL Soft settings are dropped so that only those in extraEnv decide the child's
    // driver and configuration.
    if (v.rfind("ALSOFT_", 0) == 0) continue;
    env.push_back(v);
  }
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  env.push_back("GLYPH_TEST_AUDIO_DIR=" + TempDir());
  // envp holds pointers into the strings of env, so env must be complete before this loop and stay
  // unchanged until the spawn.
  std::vector<char*> envp;
  for (std::string& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string filter = "--gtest_filter=" + test;
  std::string disabled = "--gtest_also_run_disabled_tests";
  char self[] = "/proc/self/exe";
  char* argv[] = {self, filter.data(), disabled.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, self, nullptr, nullptr, argv, envp.data()) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal gives -1, as does a failed spawn, so a crash cannot pass for the 0
  // that callers expect.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Sum of absolute sample values per channel of a stereo PCM WAV (16- or 32-bit integer samples).
bool ChannelEnergy(const std::string& path, double* left, double* right) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t fmt = bytes.find("fmt ");
  size_t data = bytes.find("data");
  if (fmt == std::string::npos || data == std::string::npos || data < fmt) return false;
  uint16_t channels = 0, bits = 0;
  // Offsets count from the "fmt " tag: 4 bytes of tag, 4 of size and 2 of format code put the
  // channel count at 10. The sample rate, byte rate and block size then put the bit depth at 22.
  std::memcpy(&channels, bytes.data() + fmt + 10, 2);
  std::memcpy(&bits, bytes.data() + fmt + 22, 2);
  if (channels != 2 || (bits != 16 && bits != 32)) return false;
  size_t step = bits / 8;
  *left = *right = 0;
  // Samples start 8 bytes after the "data" tag, past the tag and its size. One step covers a left
  // and right pair, 4 bytes at 16 bits or 8 at 32, and an incomplete last pair is ignored.
  for (size_t i = data + 8; i + 2 * step <= bytes.size(); i += 2 * step) {
    double l, r;
    if (bits == 16) {
      int16_t a, b;
      std::memcpy(&a, bytes.data() + i, 2);
      std::memcpy(&b, bytes.data() + i + 2, 2);
      l = a, r = b;
    } else {
      int32_t a, b;
      std::memcpy(&a, bytes.data() + i, 4);
      std::memcpy(&b, bytes.data() + i + 4, 4);
      // Dividing by 65536 brings 32-bit samples to the 16-bit scale, so one energy threshold fits
      // both formats.
      l = a / 65536.0, r = b / 65536.0;
    }
    *left += std::fabs(l);
    *right += std::fabs(r);
  }
  return true;
}

// --- helpers run in child processes

TEST(AudioChild, DISABLED_PlayToneWithPanFromEnvironment) {
  const char* pan = std::getenv("GLYPH_TEST_PAN");
  ASSERT_NE(pan, nullptr);
  ASSERT_TRUE(SoundPlayer::HasDevice());
  ASSERT_TRUE(SoundPlayer::Play(Tone(), 1.0f, std::strtof(pan, nullptr), 1.0f));
  std::this_thread::sleep_for(std::chrono::milliseconds(600));  // the wave back end mixes in real time
  SoundPlayer::Shutdown();
}

// With no device, the result of Play and Preload still depends on the file: true for the tone,
// false for an absent path, while nothing counts as sounding.
TEST(AudioChild, DISABLED_NoDeviceIsSilentButStillJudgesFiles) {
  EXPECT_FALSE(SoundPlayer::HasDevice());
  EXPECT_TRUE(SoundPlayer::Play(Tone()));
  EXPECT_TRUE(SoundPlayer::Preload(Tone()));
  EXPECT_FALSE(SoundPlayer::Play(TempDir() + "/absent.ogg"));
  EXPECT_EQ(SoundPlayer::SoundingCount(), 0);
  SoundPlayer::StopAll();
  SoundPlayer::Shutdown();
}

TEST(AudioChild, DISABLED_CacheAndPoolOnTheNullDevice) {
  std::string tone = Tone();
  ASSERT_FALSE(tone.empty());
  ASSERT_TRUE(SoundPlayer::HasDevice());
  ASSERT_TRUE(SoundPlayer::Preload(tone));
  EXPECT_EQ(SoundPlayer::CachedCount(), 1u);
  // Four more plays than MaxSources, in quick succession, must all return true, so a full pool may
  // not refuse a sound. Even rounds pass 100 and odd ones NaN for all three parameters.
  for (int i = 0; i < SoundPlayer::MaxSources + 4; ++i) {
    // Out-of-range and non-finite values are clamped, not passed on.
    float odd = i % 2 ? NAN : 100.0f;
    EXPECT_TRUE(SoundPlayer::Play(tone, odd, odd, odd)) << i;
  }
  EXPECT_EQ(SoundPlayer::CachedCount(), 1u);
  EXPECT_GE(SoundPlayer::SoundingCount(), 1);
  EXPECT_LE(SoundPlayer::SoundingCount(), SoundPlayer::MaxSources);
  SoundPlayer::StopAll();
  EXPECT_EQ(SoundPlayer::SoundingCount(), 0);
  SoundPlayer::Shutdown();
  EXPECT_EQ(SoundPlayer::CachedCount(), 0u);
}

// --- tests

TEST(Audio, PanReachesTheMixOnTheNamedSide) {
  if (Tone().empty()) GTEST_SKIP() << "sox cannot write Ogg Vorbis here";
  struct Case {
    const char* pan;
    bool leftLouder;
  };
  for (Case c : {Case{"-1", true}, Case{"1", false}}) {
    std::string wav = TempDir() + "/mix" + c.pan + ".wav";
    std::string conf = WriteFile(std::string("alsoft") + c.pan + ".conf",
                                 "[general]\nchannels=stereo\nsample-type=int16\n[wave]\nfile=" + wav + "\n");
    // Without this, a recording left by an earlier run in the same folder could be measured in
    // place of the new one.
    std::remove(wav.c_str());
    ASSERT_EQ(RunChild("AudioChild.DISABLED_PlayToneWithPanFromEnvironment",
                       {"ALSOFT_DRIVERS=wave", "ALSOFT_CONF=" + conf, std::string("GLYPH_TEST_PAN=") + c.pan}),
              0)
        << "pan " << c.pan;
    double left = 0, right = 0;
    ASSERT_TRUE(ChannelEnergy(wav, &left, &right)) << "no recording for pan " << c.pan;
    // Checked before the ratio, so a silent recording is reported as a missing tone.
    EXPECT_GT(left + right, 1e5) << "the tone is not in the mix, pan " << c.pan;
    // The named side needs more than four times the energy of the other: with 400000 on the left,
    // the right must stay below 100000.
    if (c.leftLouder) {
      EXPECT_GT(left, 4 * right) << "pan " << c.pan;
    } else {
      EXPECT_GT(right, 4 * left) << "pan " << c.pan;
    }
  }
}

TEST(Audio, WithoutADeviceEffectsPlaySilently) {
  if (Tone().empty()) GTEST_SKIP() << "sox cannot write Ogg Vorbis here";
  // A driver name that OpenAL Soft does not know leaves it no back end to open, which gives the
  // child its missing device.
  EXPECT_EQ(RunChild("AudioChild.DISABLED_NoDeviceIsSilentButStillJudgesFiles", {"ALSOFT_DRIVERS=no-such-driver"}), 0);
}

TEST(Audio, BadFilesAreRefusedWithOneLineEach) {
  std::string tone = Tone();
  std::string truncated;
  if (!tone.empty()) {
    std::ifstream in(tone, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The first 120 bytes keep the start of a real Ogg file but cut off the rest. Without sox the
    // string stays empty and this case repeats the empty one.
    truncated = all.substr(0, 120);
  }
  struct Case {
    const char* name;
    std::string path;
  };
  const Case cases[] = {
      {"missing", TempDir() + "/missing.ogg"},
      {"empty", WriteFile("empty.ogg", "")},
      {"garbage", WriteFile("garbage.ogg", std::string(3000, '\x5a'))},
      {"png", WriteFile("picture.ogg", "\x89PNG\r\n\x1a\n0000")},
      {"truncated", WriteFile("truncated.ogg", truncated)},
  };
  std::vector<std::string> log;
  setLogHook([&](const std::string& line) { log.push_back(line); });
  for (const Case& c : cases) {
    // Cleared per case and not per call: the three calls below may add only one line between them,
    // so the refusals after the first must be silent.
    log.clear();
    EXPECT_FALSE(SoundPlayer::Preload(c.path)) << c.name;
    EXPECT_FALSE(SoundPlayer::Play(c.path)) << c.name;
    EXPECT_FALSE(SoundPlayer::Play(c.path, 2.0f, 1.0f, 0.5f)) << c.name;
    size_t lines = 0, named = 0;
    for (const std::string& line : log) {
      // The device line (a machine without sound) is not about the file.
      if (line.find("sound:") == std::string::npos || line.find("device") != std::string::npos) continue;
      ++lines;
      if (line.find(c.path) != std::string::npos) ++named;
    }
    EXPECT_EQ(lines, 1u) << c.name << ": " << (log.empty() ? "" : log[0]);
    EXPECT_EQ(named, 1u) << c.name;
  }
  // The hook captures the local `log` by reference and must be removed before the test returns.
  setLogHook(nullptr);
  SoundPlayer::Shutdown();
}

TEST(Audio, EffectsAreDecodedOncePerPathAndThePoolNeverRefuses) {
  if (Tone().empty()) GTEST_SKIP() << "sox cannot write Ogg Vorbis here";
  // The null driver gives the child a working device with no audible output, so sources can be
  // counted on a machine without sound hardware.
  EXPECT_EQ(RunChild("AudioChild.DISABLED_CacheAndPoolOnTheNullDevice", {"ALSOFT_DRIVERS=null"}), 0);
}

}  // namespace
}  // namespace eng
