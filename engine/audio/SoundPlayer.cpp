/*
 * Turns Ogg Vorbis files into mono OpenAL buffers and plays them through a fixed pool of sources.
 * Preload and Play first go through OpenDevice, which tries the device once and remembers the
 * outcome. With a device, EffectBuffer looks the path up and, on a miss, reads, decodes and
 * uploads the file; without one, SilentUsable decodes it just to learn whether it is usable. The
 * device, the pool and both caches live in the one State behind S(), which Shutdown resets so that
 * the next use starts over. Nothing here locks, so callers must stay on one thread.
 */
#include "engine/audio/SoundPlayer.h"

#include <AL/al.h>
#include <AL/alc.h>
#ifdef GLYPH_WEB
#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>
#include "engine/web/WebAssets.h"
#else
#include <vorbis/vorbisfile.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "engine/FileUtils.h"
#include "engine/Log.h"

namespace eng {
namespace {

struct Effect {
  ALuint buffer = 0;  // 0: the file is unusable (remembered so it is logged once)
};

// The default values mean that nothing has been opened yet. Shutdown relies on this: assigning a
// fresh State also clears tried, which lets OpenDevice make a new attempt.
struct State {
  bool tried = false;  // device opening attempted
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  std::vector<ALuint> sources;
  size_t nextSteal = 0;
  std::map<std::string, Effect> effects;
  std::map<std::string, bool> silentKnown;  // effects checked while playing silently
};

State& S() {
  static State state;
  return state;
}

// True when a context exists. A failed attempt is remembered through tried, so later calls return
// false at once and the log line is not repeated until Shutdown resets the state.
bool OpenDevice() {
  State& s = S();
  if (s.tried) return s.context != nullptr;
  s.tried = true;
  s.device = alcOpenDevice(nullptr);
  if (!s.device) {
    log("sound: no audio device, effects play silently");
    return false;
  }
  s.context = alcCreateContext(s.device, nullptr);
  if (!s.context || !alcMakeContextCurrent(s.context)) {
    log("sound: no audio context, effects play silently");
    // The context goes before the device, because OpenAL will not close a device that still has
    // one. Both pointers are then nulled so that Shutdown skips them.
    if (s.context) alcDestroyContext(s.context);
    alcCloseDevice(s.device);
    s.context = nullptr;
    s.device = nullptr;
    return false;
  }
  // Close the device at exit (before the state itself goes), so the library has nothing left open.
  static const bool closesAtExit = std::atexit([] { SoundPlayer::Shutdown(); }) == 0;
  (void)closesAtExit;
  s.sources.resize(SoundPlayer::MaxSources);
  alGenSources(SoundPlayer::MaxSources, s.sources.data());
  // Without sources the context is kept and the result is still true: effects are decoded and
  // cached as usual, and Play reports success without starting anything.
  if (alGetError() != AL_NO_ERROR) {
    log("sound: no sources, effects play silently");
    s.sources.clear();
  }
  return true;
}

#ifdef GLYPH_WEB
// The browser's decoder: stb_vorbis, all at once, then mixed down as the desktop's does.
bool Decode(const std::string& path, const std::string& bytes, std::vector<int16_t>* pcm, int* rate) {
  int error = 0;
  stb_vorbis* v =
      stb_vorbis_open_memory(reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()), &error, nullptr);
  if (!v) {
    log("sound: %s is not an Ogg Vorbis file", path.c_str());
    return false;
  }
  stb_vorbis_info info = stb_vorbis_get_info(v);
  if (info.channels < 1 || info.channels > 8 || info.sample_rate < 1000 || info.sample_rate > 192000) {
    log("sound: %s has an unusable format", path.c_str());
    stb_vorbis_close(v);
    return false;
  }
  const int channels = info.channels;
  *rate = int(info.sample_rate);
  std::vector<int16_t> frames;
  std::vector<short> chunk(size_t(4096) * channels);
  bool ok = true;
  for (;;) {
    // The result counts samples per channel, not single values, so frame i of a stereo file sits
    // at chunk[2 * i] and chunk[2 * i + 1].
    int got = stb_vorbis_get_frame_short_interleaved(v, channels, chunk.data(), int(chunk.size()));
    if (got <= 0) break;
    for (int i = 0; i < got; ++i) {
      int sum = 0;
      for (int c = 0; c < channels; ++c) sum += chunk[size_t(i) * channels + c];
      frames.push_back(int16_t(sum / channels));
    }
    if (frames.size() * sizeof(int16_t) > SoundPlayer::MaxDecodedBytes) {
      log("sound: %s decodes to more than %zu bytes", path.c_str(), SoundPlayer::MaxDecodedBytes);
      ok = false;
      break;
    }
  }
  stb_vorbis_close(v);
  if (ok && frames.empty()) {
    log("sound: %s holds no samples", path.c_str());
    ok = false;
  }
  // The caller's vector is replaced only on success; after a failure it is untouched, though rate
  // may already have been written.
  if (ok) pcm->swap(frames);
  return ok;
}

#else
// Memory reader for vorbisfile.
struct Memory {
  const std::string* bytes;
  size_t pos;
};
// Works like fread: it copies what is left at most and returns whole items, so 0 tells vorbisfile
// that the data has ended. The subtraction cannot wrap because MemSeek keeps pos within 0 and the
// size.
size_t MemRead(void* out, size_t size, size_t count, void* source) {
  Memory* m = static_cast<Memory*>(source);
  size_t want = size * count;
  size_t left = m->bytes->size() - m->pos;
  size_t n = std::min(want, left);
  std::memcpy(out, m->bytes->data() + m->pos, n);
  m->pos += n;
  return size ? n / size : 0;
}
// Positions run from 0 to the size inclusive; anything outside returns -1 and leaves pos alone.
// With 1000 bytes, an offset of -100 from the end lands on 900.
int MemSeek(void* source, ogg_int64_t offset, int whence) {
  Memory* m = static_cast<Memory*>(source);
  ogg_int64_t base = whence == SEEK_SET   ? 0
                     : whence == SEEK_CUR ? static_cast<ogg_int64_t>(m->pos)
                                          : static_cast<ogg_int64_t>(m->bytes->size());
  ogg_int64_t target = base + offset;
  if (target < 0 || target > static_cast<ogg_int64_t>(m->bytes->size())) return -1;
  m->pos = static_cast<size_t>(target);
  return 0;
}
long MemTell(void* source) { return static_cast<long>(static_cast<Memory*>(source)->pos); }

// Decodes a whole file to 16-bit mono: effects are panned, and OpenAL pans only mono buffers.
bool Decode(const std::string& path, const std::string& bytes, std::vector<int16_t>* pcm, int* rate) {
  // The reader only borrows bytes, which must outlive the decoding. There is no close callback, so
  // ov_clear frees the decoder's own state and leaves the string to its owner.
  Memory memory{&bytes, 0};
  ov_callbacks callbacks{MemRead, MemSeek, nullptr, MemTell};
  OggVorbis_File file;
  if (ov_open_callbacks(&memory, &file, nullptr, 0, callbacks) != 0) {
    log("sound: %s is not an Ogg Vorbis file", path.c_str());
    return false;
  }
  vorbis_info* info = ov_info(&file, -1);
  if (!info || info->channels < 1 || info->channels > 8 || info->rate < 1000 || info->rate > 192000) {
    log("sound: %s has an unusable format", path.c_str());
    ov_clear(&file);
    return false;
  }
  const int channels = info->channels;
  *rate = static_cast<int>(info->rate);
  std::vector<int16_t> frames;
  char chunk[16384];
  int section = 0;
  bool ok = true;
  for (;;) {
    // Asks for little-endian, 2-byte, signed samples. The result is in bytes across all channels:
    // 16384 bytes of stereo are 8192 samples, which become 4096 mono frames.
    long got = ov_read(&file, chunk, sizeof(chunk), 0, 2, 1, &section);
    if (got == 0) break;
    if (got < 0) {
      if (got == OV_HOLE) continue;  // a recoverable gap in the stream
      log("sound: %s is corrupt (decoder error %ld)", path.c_str(), got);
      ok = false;
      break;
    }
    size_t samples = static_cast<size_t>(got) / 2;
    const int16_t* in = reinterpret_cast<const int16_t*>(chunk);
    for (size_t i = 0; i + channels <= samples; i += channels) {
      int sum = 0;
      // Averaging rather than adding keeps the mix within 16 bits: 30000 and 20000 give 25000,
      // where the plain sum would overflow. The sum itself is an int, which has ample room for 8
      // channels.
      for (int c = 0; c < channels; ++c) sum += in[i + c];
      frames.push_back(static_cast<int16_t>(sum / channels));
    }
    // Checked after each chunk, so the vector overshoots the limit by one chunk at most. 16 MiB is
    // 8388608 mono samples, about 190 seconds at 44100 Hz.
    if (frames.size() * sizeof(int16_t) > SoundPlayer::MaxDecodedBytes) {
      log("sound: %s decodes to more than %zu bytes", path.c_str(), SoundPlayer::MaxDecodedBytes);
      ok = false;
      break;
    }
  }
  ov_clear(&file);
  if (ok && frames.empty()) {
    log("sound: %s holds no samples", path.c_str());
    ok = false;
  }
  if (ok) pcm->swap(frames);
  return ok;
}

#endif

// Whole-file read with a size limit; full is the path the file was found at (for messages).
bool ReadSoundFile(const std::string& path, size_t limit, std::string* bytes, std::string* full) {
  *full = FileUtils::fullPathForFilename(path);
  std::vector<uint8_t> data;
  if (!FileUtils::readFile(path, &data, limit)) {
    log("sound: cannot read %s", full->c_str());
    return false;
  }
  bytes->assign(data.begin(), data.end());
  return true;
}

// Reads and decodes a file, for the cache or just to learn whether it is usable.
bool LoadPcm(const std::string& path, std::vector<int16_t>* pcm, int* rate) {
  std::string bytes;
  std::string full;
  if (!ReadSoundFile(path, SoundPlayer::MaxFileBytes, &bytes, &full)) return false;
  return Decode(full, bytes, pcm, rate);
}

// The effect's buffer; 0 when the file is unusable. Needs the device.
ALuint EffectBuffer(const std::string& path) {
  State& s = S();
  auto it = s.effects.find(path);
  if (it != s.effects.end()) return it->second.buffer;
#ifdef GLYPH_WEB
  // Fetched on first use: silent this time, decoded on a later play once it has arrived.
  if (WebAssets::IsPending(path)) {
    WebAssets::Request(path);
    return 0;
  }
#endif
  Effect effect;
  std::vector<int16_t> pcm;
  int rate = 0;
  if (LoadPcm(path, &pcm, &rate)) {
    // Reading the error clears it, so the check after the upload sees only what these two calls
    // caused and not a leftover from earlier.
    alGetError();
    alGenBuffers(1, &effect.buffer);
    alBufferData(effect.buffer, AL_FORMAT_MONO16, pcm.data(), static_cast<ALsizei>(pcm.size() * 2), rate);
    if (alGetError() != AL_NO_ERROR) {
      log("sound: %s could not be handed to the device", path.c_str());
      alDeleteBuffers(1, &effect.buffer);
      effect.buffer = 0;
    }
  }
  // Failures are stored too, with buffer 0, so a bad file is neither read nor logged again until
  // Shutdown empties the cache.
  s.effects[path] = effect;
  return effect.buffer;
}

// Without a device, a file is still checked once so a bad one is reported as it would be with sound.
bool SilentUsable(const std::string& path) {
  State& s = S();
  auto it = s.silentKnown.find(path);
  if (it != s.silentKnown.end()) return it->second;
#ifdef GLYPH_WEB
  if (WebAssets::IsPending(path)) {
    WebAssets::Request(path);
    return true;
  }
#endif
  std::vector<int16_t> pcm;
  int rate = 0;
  bool ok = LoadPcm(path, &pcm, &rate);
  // Only the verdict is kept; the decoded samples are dropped because nothing can play them.
  s.silentKnown[path] = ok;
  return ok;
}

// Returns a source that is neither playing nor paused, or stops one to make room. The pool must
// not be empty, since its size is the divisor below; Play checks that first.
ALuint FreeSource() {
  State& s = S();
  for (ALuint src : s.sources) {
    ALint state = 0;
    alGetSourcei(src, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING && state != AL_PAUSED) return src;
  }
  // All busy: the source used longest ago gives way, so new effects are never dropped.
  ALuint src = s.sources[s.nextSteal % s.sources.size()];
  // Takeovers walk round the pool: with 16 sources the first stops index 0, the sixteenth index 15
  // and the seventeenth index 0 again.
  s.nextSteal++;
  alSourceStop(src);
  return src;
}

}  // namespace

bool SoundPlayer::Preload(const std::string& path) {
  if (!OpenDevice()) return SilentUsable(path);
  return EffectBuffer(path) != 0;
}

bool SoundPlayer::Play(const std::string& path, float pitch, float pan, float gain) {
  if (!OpenDevice()) return SilentUsable(path);
  ALuint buffer = EffectBuffer(path);
  if (!buffer) return false;
  State& s = S();
  if (s.sources.empty()) return true;
  // Non-finite values are replaced before clamping, because NaN compares false with both bounds
  // and would pass straight through std::clamp.
  if (!std::isfinite(pitch)) pitch = 1.0f;
  if (!std::isfinite(pan)) pan = 0.0f;
  if (!std::isfinite(gain)) gain = 1.0f;
  pitch = std::clamp(pitch, 0.05f, 8.0f);
  pan = std::clamp(pan, -1.0f, 1.0f);
  gain = std::clamp(gain, 0.0f, 1.0f);
  ALuint src = FreeSource();
  alSourcei(src, AL_BUFFER, 0);
  alSourcei(src, AL_BUFFER, static_cast<ALint>(buffer));
  alSourcef(src, AL_PITCH, pitch);
  alSourcef(src, AL_GAIN, gain);
  // Pan as a direction on a unit circle in front of the listener: equal power from left to right.
  alSourcei(src, AL_SOURCE_RELATIVE, AL_TRUE);
  // No rolloff means distance does not change the volume. The position always has length 1: pan
  // 0.6 gives (0.6, 0, -0.8), and pan 0 gives (0, 0, -1), straight ahead.
  alSourcef(src, AL_ROLLOFF_FACTOR, 0.0f);
  alSource3f(src, AL_POSITION, pan, 0.0f, -std::sqrt(1.0f - pan * pan));
  alSourcePlay(src);
  return true;
}

// Stopped sources keep their buffers and count as free in FreeSource. Before the device is opened
// the pool is empty and this does nothing.
void SoundPlayer::StopAll() {
  State& s = S();
  for (ALuint src : s.sources) alSourceStop(src);
}

bool SoundPlayer::HasDevice() { return OpenDevice(); }

int SoundPlayer::SoundingCount() {
  int n = 0;
  for (ALuint src : S().sources) {
    ALint state = 0;
    alGetSourcei(src, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) ++n;
  }
  return n;
}

// The sum counts no path twice: between two Shutdowns OpenDevice keeps giving the same answer, so
// only one of the two maps is ever filled.
size_t SoundPlayer::CachedCount() { return S().effects.size() + S().silentKnown.size(); }

void SoundPlayer::Shutdown() {
  State& s = S();
  if (s.context) {
    for (ALuint src : s.sources) {
      alSourceStop(src);
      // Buffers are detached and the sources deleted before the buffers, because OpenAL refuses to
      // delete a buffer that a source still holds.
      alSourcei(src, AL_BUFFER, 0);
    }
    if (!s.sources.empty()) alDeleteSources(static_cast<ALsizei>(s.sources.size()), s.sources.data());
    for (auto& [path, effect] : s.effects) {
      if (effect.buffer) alDeleteBuffers(1, &effect.buffer);
    }
    // A context must not be current when it is destroyed, and it must be gone before its device is
    // closed.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(s.context);
  }
  if (s.device) alcCloseDevice(s.device);
  s = State{};
}

}  // namespace eng
