// Sound effects (sfx/<name>.ogg, Ogg Vorbis, mono 44.1 kHz), synthesised, and the review list
// review/sounds.txt (duration, peak and RMS level of each).
//
// Every effect is built from soft tones (a sine with a few decaying partials, as a mallet or a bell makes)
// or filtered noise, shaped by an envelope that starts and ends at silence, so nothing clicks. The set is
// loudness matched: each effect is scaled to one RMS level over its sounding part, and held below a peak
// ceiling. "connect" is replayed at rising pitch (1.0 to about 3.0) for each letter traced; a resampling
// player also shortens it by that factor, so it is a low, short mallet whose highest partial stays soft
// at three times its pitch.
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tools/assetgen/AssetGen.h"

namespace assetgen {
namespace {

// Limits and levels, in one place.
const int kRate = 44100;
const float kQuality = 0.5f;        // Vorbis VBR quality
const float kTargetRmsDb = -17.0f;  // RMS over the sounding part (samples within 30 dB of the peak envelope)
const float kPeakCeilingDb = -1.5f;
const float kEdgeFade = 0.006f;  // seconds of fade-in and fade-out at the very ends
const double kPi = 3.14159265358979323846;

using Samples = std::vector<float>;

// One partial of a tone: frequency ratio, level and decay time (seconds to fall by 1/e).
struct Partial {
  double ratio, level, decay;
};

// Adds a struck tone at `start` seconds: partials with their own exponential decays, a raised-cosine
// attack and an optional glide of the pitch (ratio reached at the end of `length`).
void AddTone(Samples* out, double start, double length, double freq, double gain, const std::vector<Partial>& partials,
             double attack = 0.004, double glideTo = 1.0) {
  size_t s0 = static_cast<size_t>(start * kRate);
  size_t n = static_cast<size_t>(length * kRate);
  if (out->size() < s0 + n) out->resize(s0 + n, 0.0f);
  std::vector<double> phase(partials.size(), 0.0);
  for (size_t i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / kRate;
    double f = freq * std::pow(glideTo, t / length);
    double env = t < attack ? 0.5 - 0.5 * std::cos(kPi * t / attack) : 1.0;
    double tail = length - t;  // every tone ends at silence on its own
    if (tail < 0.02) env *= 0.5 - 0.5 * std::cos(kPi * tail / 0.02);
    double v = 0;
    for (size_t k = 0; k < partials.size(); ++k) {
      phase[k] += 2 * kPi * f * partials[k].ratio / kRate;
      v += partials[k].level * std::exp(-t / partials[k].decay) * std::sin(phase[k]);
    }
    (*out)[s0 + i] += static_cast<float>(gain * env * v);
  }
}

// Deterministic white noise through a two-pole band-pass whose centre moves along `centre(t)`.
void AddNoiseSweep(Samples* out, double start, double length, double gain, const std::function<double(double)>& centre,
                   const std::function<double(double)>& envelope, double q) {
  size_t s0 = static_cast<size_t>(start * kRate);
  size_t n = static_cast<size_t>(length * kRate);
  if (out->size() < s0 + n) out->resize(s0 + n, 0.0f);
  uint32_t seed = 0x2545F491u;
  double y1 = 0, y2 = 0;
  for (size_t i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / kRate;
    seed = seed * 1664525u + 1013904223u;
    double white = (seed >> 8) / static_cast<double>(1u << 24) * 2 - 1;
    double w = 2 * kPi * centre(t / length) / kRate;
    double r = std::exp(-w / (2 * q));
    double y = (1 - r) * white + 2 * r * std::cos(w) * y1 - r * r * y2;
    y2 = y1;
    y1 = y;
    (*out)[s0 + i] += static_cast<float>(gain * envelope(t / length) * y);
  }
}

// Mallet (wood or marimba): a strong fundamental, a soft fourth partial that dies fast.
const std::vector<Partial> kMallet = {{1.0, 1.0, 0.09}, {2.0, 0.18, 0.04}, {3.98, 0.08, 0.015}};
// Bell (coins, chimes): inharmonic partials ringing longer.
const std::vector<Partial> kBell = {{1.0, 1.0, 0.25}, {2.0, 0.35, 0.12}, {2.76, 0.22, 0.08}, {5.4, 0.06, 0.03}};
// Soft pluck for melodic notes.
const std::vector<Partial> kPluck = {{1.0, 1.0, 0.22}, {2.0, 0.3, 0.1}, {3.0, 0.12, 0.05}};

double Note(int semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }

Samples Click() {
  Samples s;
  AddTone(&s, 0, 0.06, 1500, 1.0, {{1.0, 1.0, 0.012}, {1.5, 0.3, 0.008}}, 0.002, 0.7);
  return s;
}

Samples CoinSpend() {
  Samples s;
  AddTone(&s, 0.0, 0.12, Note(14), 0.8, kBell, 0.003);   // B5
  AddTone(&s, 0.07, 0.45, Note(19), 1.0, kBell, 0.003);  // E6
  return s;
}

Samples Connect() {
  Samples s;
  AddTone(&s, 0, 0.2, Note(-5), 1.0, kMallet, 0.005);  // E4; about E6 at pitch 3
  return s;
}

Samples Start() {
  Samples s;
  const int notes[] = {3, 7, 10, 15};  // C5 E5 G5 C6
  for (int i = 0; i < 4; ++i) AddTone(&s, i * 0.08, i == 3 ? 0.5 : 0.3, Note(notes[i]), 0.8, kPluck);
  return s;
}

Samples Success1() {
  Samples s;
  AddTone(&s, 0.0, 0.25, Note(10), 0.9, kBell);   // G5
  AddTone(&s, 0.08, 0.32, Note(15), 1.0, kBell);  // C6
  return s;
}

Samples Success2() {
  Samples s;
  const int notes[] = {10, 14, 17, 22};  // G5 B5 D6 G6
  for (int i = 0; i < 4; ++i) AddTone(&s, i * 0.06, 0.5 - i * 0.04, Note(notes[i]), 0.8, kBell);
  AddNoiseSweep(
      &s, 0.1, 0.4, 0.05, [](double x) { return 6000 + 3000 * x; }, [](double x) { return std::sin(kPi * x); },
      4.0);  // a little sparkle
  return s;
}

Samples Swish() {
  Samples s;
  AddNoiseSweep(
      &s, 0, 0.32, 1.0, [](double x) { return 500 + 2500 * std::sin(kPi * x * 0.8); },
      [](double x) { return std::pow(std::sin(kPi * x), 2.0); }, 1.2);
  return s;
}

Samples Timer() {
  Samples s;
  AddTone(&s, 0, 0.1, 880, 1.0, {{1.0, 1.0, 0.02}, {2.01, 0.25, 0.01}}, 0.002);
  return s;
}

Samples Win() {
  Samples s;
  const int notes[] = {3, 7, 10};  // C5 E5 G5, then a held C major chord
  for (int i = 0; i < 3; ++i) AddTone(&s, i * 0.1, 0.3, Note(notes[i]), 0.8, kPluck);
  for (int n : {3, 7, 10, 15}) AddTone(&s, 0.3, 0.65, Note(n), 0.45, {{1.0, 1.0, 0.45}, {2.0, 0.25, 0.2}}, 0.01);
  return s;
}

Samples Wrong() {
  Samples s;
  const std::vector<Partial> soft = {{1.0, 1.0, 0.15}, {2.0, 0.2, 0.06}};
  AddTone(&s, 0.0, 0.16, Note(-5), 1.0, soft, 0.006);   // E4
  AddTone(&s, 0.12, 0.28, Note(-9), 1.0, soft, 0.006);  // C4
  return s;
}

struct Levels {
  double seconds, peakDb, rmsDb;
};

double Db(double v) { return v > 1e-9 ? 20 * std::log10(v) : -180; }

// RMS over the sounding part: the samples where a 10 ms peak envelope is within 30 dB of the loudest,
// so a short effect and a long one with a quiet tail are matched on what the ear hears.
double SoundingRms(const Samples& s) {
  size_t win = kRate / 100;
  std::vector<float> env(s.size(), 0);
  float peak = 0;
  for (size_t i = 0; i < s.size(); ++i) peak = std::max(peak, std::fabs(s[i]));
  double sum = 0;
  size_t count = 0;
  for (size_t i = 0; i < s.size(); i += win) {
    float local = 0;
    for (size_t k = i; k < std::min(s.size(), i + win); ++k) local = std::max(local, std::fabs(s[k]));
    if (local < peak * 0.0316f) continue;
    for (size_t k = i; k < std::min(s.size(), i + win); ++k) sum += static_cast<double>(s[k]) * s[k];
    count += std::min(s.size(), i + win) - i;
  }
  return count ? std::sqrt(sum / count) : 0;
}

void Finish(Samples* s) {
  size_t fade = static_cast<size_t>(kEdgeFade * kRate);
  s->resize(s->size() + kRate / 100, 0.0f);  // 10 ms of silence after the last sound
  for (size_t i = 0; i < fade && i < s->size(); ++i) {
    float g = static_cast<float>(0.5 - 0.5 * std::cos(kPi * i / fade));
    (*s)[i] *= g;
    (*s)[s->size() - 1 - i] *= g;
  }
  double rms = SoundingRms(*s);
  float peak = 0;
  for (float v : *s) peak = std::max(peak, std::fabs(v));
  if (rms <= 0 || peak <= 0) return;
  double gain = std::pow(10.0, kTargetRmsDb / 20) / rms;
  gain = std::min(gain, std::pow(10.0, kPeakCeilingDb / 20) / peak);
  for (float& v : *s) v = static_cast<float>(v * gain);
}

bool WriteOgg(const std::string& path, const Samples& pcm, int serial) {
  if (!MakeParentDirs(path)) return false;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "assetgen sounds: cannot write %s\n", path.c_str());
    return false;
  }
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, 1, kRate, kQuality) != 0) {
    std::fprintf(stderr, "assetgen sounds: the Vorbis encoder refuses mono %d Hz\n", kRate);
    vorbis_info_clear(&vi);
    std::fclose(f);
    return false;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, serial);  // fixed serial numbers keep the files byte-identical run to run
  ogg_packet header, comm, code;
  vorbis_analysis_headerout(&vd, &vc, &header, &comm, &code);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comm);
  ogg_stream_packetin(&os, &code);
  ogg_page og;
  bool ok = true;
  auto writePage = [&]() {
    ok = ok && std::fwrite(og.header, 1, og.header_len, f) == static_cast<size_t>(og.header_len) &&
         std::fwrite(og.body, 1, og.body_len, f) == static_cast<size_t>(og.body_len);
  };
  while (ogg_stream_flush(&os, &og) != 0) writePage();

  const size_t chunk = 4096;
  for (size_t pos = 0;; pos += chunk) {
    size_t n = pos < pcm.size() ? std::min(chunk, pcm.size() - pos) : 0;
    if (n > 0) {
      float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      std::copy_n(pcm.begin() + static_cast<ptrdiff_t>(pos), n, buf[0]);
    }
    vorbis_analysis_wrote(&vd, static_cast<int>(n));  // 0 marks the end of the stream
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op) == 1) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &og) != 0) writePage();
      }
    }
    if (n == 0) break;
  }
  while (ogg_stream_flush(&os, &og) != 0) writePage();
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  ok = std::fclose(f) == 0 && ok;
  if (!ok) std::fprintf(stderr, "assetgen sounds: writing %s failed\n", path.c_str());
  return ok;
}

struct Effect {
  const char* name;
  Samples (*make)();
};

const Effect kEffects[] = {
    {"click", Click},       {"coin_spend", CoinSpend}, {"connect", Connect}, {"start", Start}, {"success1", Success1},
    {"success2", Success2}, {"swish", Swish},          {"timer", Timer},     {"win", Win},     {"wrong", Wrong},
};

bool GenSounds(const std::string& outDir) {
  std::ostringstream review;
  review << "# sfx/<name>.ogg: duration (s), peak (dBFS), RMS of the sounding part (dBFS)\n";
  bool ok = true;
  int serial = 1;
  for (const Effect& e : kEffects) {
    Samples s = e.make();
    Finish(&s);
    float peak = 0;
    for (float v : s) peak = std::max(peak, std::fabs(v));
    char line[160];
    std::snprintf(line, sizeof line, "%-11s %.3f s  peak %6.1f dBFS  rms %6.1f dBFS\n", e.name,
                  static_cast<double>(s.size()) / kRate, Db(peak), Db(SoundingRms(s)));
    review << line;
    ok = WriteOgg(outDir + "sfx/" + e.name + ".ogg", s, serial++) && ok;
  }
  std::string path = outDir + "review/sounds.txt";
  if (!MakeParentDirs(path)) return false;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fputs(review.str().c_str(), f) < 0) {
    std::fprintf(stderr, "assetgen sounds: cannot write %s\n", path.c_str());
    if (f) std::fclose(f);
    return false;
  }
  return std::fclose(f) == 0 && ok;
}

}  // namespace
}  // namespace assetgen

ASSETGEN_REGISTER(sounds, assetgen::GenSounds, 20);
