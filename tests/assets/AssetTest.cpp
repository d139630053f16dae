// The generated asset set, loaded through the engine from the build's asset folder: every picture the
// screens name loads with a size that fits its layout; every bitmap font parses, has its page and covers
// every character of the text table, with the metrics the layouts rely on; every sound effect decodes
// to a short, loudness-matched clip that starts and ends in silence; both shaders compile on a true
// GL ES 2.0 context and fill from the left edge; the text table follows the loader's rules, holds every
// key the game asks for with the placeholders its screens replace, and its lines fit the widths the
// screens give them.
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Label.h"
#include "engine/Ref.h"
#include "engine/Texture.h"
#include "engine/audio/SoundPlayer.h"
#include "engine/gl/GlRenderer.h"
#include "engine/gl/HeadlessGl.h"
#include "engine/ttf/TtfRaster.h"

namespace {

const float kDesignWidth = 1536;  // the reference screen the layouts are written for

class AssetTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    eng::FileUtils::setAssetRoot(GLYPH_ASSET_DIR);
  }
  void TearDown() override { eng::AutoreleasePool::drain(); }
};

// ---------------------------------------------------------------- the text table

// The loader's rules: lines split at line feeds, key before the first "=", text up to a second "=",
// lines without "=" or with an empty text ignored, the last of a repeated key wins.
std::map<std::string, std::string> ParseTable(const std::string& content) {
  std::map<std::string, std::string> table;
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    start = end + 1;
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    size_t eq2 = line.find('=', eq + 1);
    std::string text = line.substr(eq + 1, eq2 == std::string::npos ? std::string::npos : eq2 - eq - 1);
    if (!text.empty()) table[line.substr(0, eq)] = text;
  }
  return table;
}

std::string ReadAsset(const std::string& name) {
  std::string text;
  EXPECT_TRUE(eng::FileUtils::readText(name, &text)) << name;
  return text;
}

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start < s.size()) {
    size_t end = s.find(sep, start);
    if (end == std::string::npos) end = s.size();
    parts.push_back(s.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string Replace(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

std::string Upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

struct KeyRow {
  const char* key;
  std::vector<const char*> placeholders;  // every one must appear; no other placeholder may
  int lines;                              // lines separated by "|": exact count, or 0 for any
};

// Every key the game looks up, with what its screen replaces in it and how many lines its dialog uses.
const std::vector<KeyRow> kKeys = {
    {"msg_ok", {}, 1},
    {"msg_no_thanks", {}, 1},
    {"msg_sure", {}, 1},
    {"msg_buy_time", {}, 1},
    {"msg_get_time", {}, 1},
    {"msg_retry", {}, 1},
    {"msg_close", {}, 1},
    {"msg_collect", {}, 1},
    {"msg_get_latest", {}, 1},
    {"msg_rate", {}, 1},
    {"msg_rate_text", {}, 0},
    {"no_network", {}, 1},
    {"no_network_text", {}, 0},
    {"new_version", {}, 1},
    {"new_version_text", {}, 0},
    {"players_not_found", {}, 1},
    {"players_not_found_text", {}, 0},
    {"game_lost", {}, 1},
    {"game_lost_text", {}, 0},
    {"hints_not_allowed", {}, 1},
    {"hints_not_allowed_text", {}, 0},
    // The extra-time dialog lays out exactly two lines.
    {"extra_time", {}, 1},
    {"extra_time_text", {}, 2},
    {"extra_time_free_text", {}, 2},
    {"hourly_bonus", {}, 1},
    // The lobby refreshes the waiting text in one label every second: it must stay one line.
    {"free_coins_wait", {"{time}", "{coins}"}, 1},
    {"free_coins_collect", {"{coins}"}, 0},
    {"unlock_feature", {"{level}"}, 1},
    {"unlock_feature_text", {"{level}", "{feature}"}, 0},
    {"unlocked_feature", {}, 1},
    {"unlocked_feature_text", {"{level}", "{feature}"}, 0},
    {"feature_avatar", {}, 1},
    {"feature_spin", {}, 1},
    {"feature_all_words", {}, 1},
    {"feature_stats", {}, 1},
    {"input_player_name", {}, 1},
    {"input_player_name_text", {}, 0},
    {"invalid_player", {}, 1},
    {"invalid_player_text", {}, 0},
    {"profile_instructions", {}, 1},
    {"avatar_male", {}, 1},
    {"avatar_female", {}, 1},
    {"scores", {}, 1},
    {"words_my", {}, 1},
    {"words_found", {}, 1},
    {"words_all", {}, 1},
    {"store", {}, 0},
    {"resume", {}, 1},
    {"quit", {}, 1},
    // Tutorial steps and tips are set into one label that wraps at its own width: a "|" would show.
    {"tutorial_1", {}, 1},
    {"tutorial_2", {}, 1},
    {"tutorial_3", {}, 1},
    {"tutorial_4", {}, 1},
    {"tutorial_5", {}, 1},
    {"tutorial_6", {}, 1},
    {"tutorial_7", {}, 1},
    {"tutorial_8", {}, 1},
    {"tip_1", {}, 1},
    {"tip_2", {}, 1},
    {"tip_3", {}, 1},
    {"tip_4", {}, 1},
    {"tip_5", {}, 1},
    {"tip_6", {}, 1},
    {"tip_7", {}, 1},
    {"tip_8", {}, 1},
    {"tip_9", {}, 1},
};

TEST_F(AssetTest, TextTableFollowsTheLoaderRulesLineByLine) {
  std::string content = ReadAsset("strings-en.txt");
  ASSERT_FALSE(content.empty());
  EXPECT_EQ(content.find('\r'), std::string::npos) << "a carriage return would become part of a text";
  std::set<std::string> seen;
  for (const std::string& line : Split(content, '\n')) {
    if (line.empty()) continue;
    size_t eq = line.find('=');
    ASSERT_NE(eq, std::string::npos) << "line without \"=\" is dropped: " << line;
    EXPECT_GT(eq, 0u) << line;
    EXPECT_LT(eq + 1, line.size()) << "empty text is dropped: " << line;
    EXPECT_EQ(line.find('=', eq + 1), std::string::npos) << "text cut at its second \"=\": " << line;
    EXPECT_TRUE(seen.insert(line.substr(0, eq)).second) << "repeated key: " << line;
  }
}

TEST_F(AssetTest, TextTableHoldsEveryKeyWithItsPlaceholdersAndLineCount) {
  auto table = ParseTable(ReadAsset("strings-en.txt"));
  for (const KeyRow& row : kKeys) {
    SCOPED_TRACE(row.key);
    auto it = table.find(row.key);
    if (it == table.end()) {
      ADD_FAILURE() << "missing key";
      continue;
    }
    const std::string& text = it->second;
    for (const char* p : row.placeholders) EXPECT_NE(text.find(p), std::string::npos) << "lacks " << p;
    std::string rest = text;
    for (const char* p : row.placeholders) rest = Replace(rest, p, "");
    EXPECT_EQ(rest.find('{'), std::string::npos) << "a placeholder nobody replaces: " << text;
    EXPECT_EQ(rest.find('}'), std::string::npos) << text;
    if (row.lines > 0) {
      EXPECT_EQ(static_cast<int>(Split(text, '|').size()), row.lines) << text;
    }
    EXPECT_EQ(text.find("||"), std::string::npos) << "empty line: " << text;
    EXPECT_NE(text.front(), '|') << text;
    EXPECT_NE(text.back(), '|') << text;
  }
}

// ---------------------------------------------------------------- bitmap fonts

struct FontRow {
  const char* file;
  int minLineHeight;  // native size the layouts scale from (board letters: crisp on large cells)
  bool kerned;        // the face has a kern table
  bool capsCentred;   // single capitals and numbers are centred on the line
};

const FontRow kFonts[] = {
    {"fonts_bm/MuseoSans_700.fnt", 100, true, false},
    {"fonts_bm/MuseoSans_700_outline.fnt", 100, true, true},
    {"fonts_bm/MuseoSans_700_shadow.fnt", 100, true, false},
    {"fonts_bm/MuseoSans_900.fnt", 100, true, false},
    {"fonts_bm/MuseoSans_900_Big.fnt", 160, true, true},
    {"fonts_bm/roboto_bold.fnt", 60, false, true},
    {"fonts_bm/Obelix.fnt", 100, true, false},
};

// UTF-8 code points of a text (the table is checked as UTF-8 by the generator).
std::set<uint32_t> CodePoints(const std::string& s) {
  std::set<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    uint32_t cp = extra == 0 ? c : (c & (0x3F >> extra));
    for (int k = 1; k <= extra && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.insert(cp);
    i += extra + 1;
  }
  return out;
}

eng::Image DecodePage(const eng::BMFont& font) {
  std::vector<uint8_t> bytes;
  std::string dir = font.file.substr(0, font.file.rfind('/') + 1);
  EXPECT_TRUE(eng::FileUtils::readFile(dir + font.pageFiles.at(0), &bytes));
  eng::Image image;
  std::string error;
  EXPECT_TRUE(eng::Image::decode(bytes.data(), bytes.size(), &image, &error)) << error;
  return image;
}

TEST_F(AssetTest, EveryBitmapFontLoadsAndCoversTheTextTable) {
  std::set<uint32_t> needed;
  for (uint32_t c = 32; c <= 126; ++c) needed.insert(c);
  for (const auto& [key, text] : ParseTable(ReadAsset("strings-en.txt"))) {
    for (uint32_t c : CodePoints(Upper(text))) needed.insert(c);
  }
  needed.erase('|');  // a line break, never drawn
  for (const FontRow& row : kFonts) {
    SCOPED_TRACE(row.file);
    eng::BMFont* font = eng::BMFont::get(row.file);
    ASSERT_NE(font, nullptr);
    ASSERT_EQ(font->pages.size(), 1u);
    ASSERT_NE(font->pages[0], nullptr) << "page picture did not load";
    EXPECT_EQ(font->pages[0]->getPixelsWide(), font->scaleW);
    EXPECT_EQ(font->pages[0]->getPixelsHigh(), font->scaleH);
    EXPECT_LE(std::max(font->scaleW, font->scaleH), 2048);
    EXPECT_GE(font->lineHeight, row.minLineHeight);
    EXPECT_GT(font->base, 0);
    EXPECT_LE(font->base, font->lineHeight);
    for (uint32_t c : needed) {
      const eng::BMFont::Glyph* g = font->glyph(c);
      ASSERT_NE(g, nullptr) << "no glyph for U+" << std::hex << c;
      EXPECT_GT(g->xadvance, 0) << "U+" << std::hex << c;
      EXPECT_LE(g->x + g->width, font->scaleW) << "U+" << std::hex << c;
      EXPECT_LE(g->y + g->height, font->scaleH) << "U+" << std::hex << c;
      if (c != ' ') {
        EXPECT_GT(g->width * g->height, 0) << "U+" << std::hex << c << " has no ink";
      }
    }
    if (row.kerned) {
      EXPECT_FALSE(font->kerning.empty()) << "the face's kerning pairs are missing";
    }
    if (row.capsCentred) {
      const eng::BMFont::Glyph* h = font->glyph('H');
      float middle = h->yoffset + h->height / 2.0f;  // from the line's top
      EXPECT_NEAR(middle, font->lineHeight / 2.0f, font->lineHeight * 0.04f) << "capitals sit off the line's centre";
    }
  }
}

// Glyphs are white so the label colour tints them; the outline variant carries a dark edge around a white
// fill and advances further per letter; the shadow variant has a translucent dark shadow.
TEST_F(AssetTest, GlyphPixelsAreWhiteWithTheBakedEffects) {
  eng::BMFont* plain = eng::BMFont::get("fonts_bm/MuseoSans_700.fnt");
  eng::BMFont* outline = eng::BMFont::get("fonts_bm/MuseoSans_700_outline.fnt");
  eng::BMFont* shadow = eng::BMFont::get("fonts_bm/MuseoSans_700_shadow.fnt");
  ASSERT_TRUE(plain && outline && shadow);
  struct Census {
    int white = 0, dark = 0, translucentDark = 0, coloured = 0;
  };
  auto census = [](eng::BMFont* font, uint32_t code) {
    eng::Image page = DecodePage(*font);
    const eng::BMFont::Glyph* g = font->glyph(code);
    Census c;
    for (int y = g->y; y < g->y + g->height; ++y) {
      for (int x = g->x; x < g->x + g->width; ++x) {
        const uint8_t* q = &page.rgba[(static_cast<size_t>(y) * page.width + x) * 4];  // premultiplied
        if (q[3] < 32) continue;
        int p[3];
        for (int k = 0; k < 3; ++k) p[k] = q[k] * 255 / q[3];  // straight colour
        if (p[0] >= 250 && p[1] >= 250 && p[2] >= 250 && q[3] == 255) ++c.white;
        if (p[0] < 80 && p[1] < 80 && p[2] < 90) (q[3] == 255 ? c.dark : c.translucentDark)++;
        if (std::abs(p[0] - p[1]) > 40 || std::abs(p[1] - p[2]) > 40) ++c.coloured;
      }
    }
    return c;
  };
  Census p = census(plain, 'H'), o = census(outline, 'H'), s = census(shadow, 'H');
  EXPECT_GT(p.white, 500);
  EXPECT_EQ(p.dark + p.translucentDark, 0) << "plain glyphs must be pure white";
  EXPECT_EQ(p.coloured, 0);
  EXPECT_GT(o.white, 300);
  EXPECT_GT(o.dark, 300) << "no dark outline";
  EXPECT_GT(s.white, 500);
  EXPECT_GT(s.translucentDark, 100) << "no soft shadow";
  EXPECT_GT(outline->glyph('H')->xadvance, plain->glyph('H')->xadvance + 8) << "the outline must widen the advance";
}

// Widths a line may take in font pixels: the screen's width for it divided by the label scale, both in
// design units (u = screen width / 1536 cancels out).
struct FitRow {
  const char* key;
  const char* font;
  float maxDesignWidth;
  float scale;
  bool upper;
  int wrapLines = 0;  // > 0: the label wraps at the width itself and may take this many lines
};

const float kDialog = 0.88f * kDesignWidth;
const FitRow kFits[] = {
    // dialog texts: left-aligned within 0.74 of the dialog at 0.5; titles across the dialog at 0.7
    {"msg_rate_text", "MuseoSans_700", 0.74f * kDialog, 0.5f, false},
    {"no_network_text", "MuseoSans_700", 0.74f * kDialog, 0.5f, false},
    {"new_version_text", "MuseoSans_700", 0.74f * kDialog, 0.5f, false},
    {"players_not_found_text", "MuseoSans_700", 0.74f * kDialog, 0.5f, false},
    {"game_lost_text", "MuseoSans_700", 0.74f * kDialog, 0.5f, false},
    {"hints_not_allowed_text", "MuseoSans_700", 0.74f * kDialog, 0.5f, false},
    {"free_coins_wait", "MuseoSans_700", 0.74f * kDialog, 0.5f, false},
    {"free_coins_collect", "MuseoSans_700", 0.74f * kDialog, 0.5f, false},
    {"unlock_feature_text", "MuseoSans_700", 0.74f * kDialog, 0.5f, false},
    {"unlocked_feature_text", "MuseoSans_700", 0.74f * kDialog, 0.5f, false},
    {"invalid_player_text", "MuseoSans_700", 0.74f * kDialog, 0.5f, false},
    {"extra_time_text", "MuseoSans_700", 0.9f * kDialog, 0.55f, false},
    {"extra_time_free_text", "MuseoSans_700", 0.9f * kDialog, 0.55f, false},
    {"msg_rate", "MuseoSans_900", 0.9f * kDialog, 0.7f, false},
    {"no_network", "MuseoSans_900", 0.9f * kDialog, 0.7f, false},
    {"new_version", "MuseoSans_900", 0.9f * kDialog, 0.7f, false},
    {"players_not_found", "MuseoSans_900", 0.9f * kDialog, 0.7f, false},
    {"game_lost", "MuseoSans_900", 0.9f * kDialog, 0.7f, false},
    {"hints_not_allowed", "MuseoSans_900", 0.9f * kDialog, 0.7f, false},
    {"extra_time", "MuseoSans_900", 0.9f * kDialog, 0.7f, false},
    {"hourly_bonus", "MuseoSans_900", 0.9f * kDialog, 0.7f, false},
    {"unlock_feature", "MuseoSans_900", 0.9f * kDialog, 0.7f, false},
    {"unlocked_feature", "MuseoSans_900", 0.9f * kDialog, 0.7f, false},
    {"invalid_player", "MuseoSans_900", 0.9f * kDialog, 0.7f, false},
    // dialog buttons: 0.4 of the dialog at 0.5, upper case
    {"msg_ok", "MuseoSans_700", 0.36f * kDialog, 0.5f, true},
    {"msg_no_thanks", "MuseoSans_700", 0.36f * kDialog, 0.5f, true},
    {"msg_sure", "MuseoSans_700", 0.36f * kDialog, 0.5f, true},
    {"msg_buy_time", "MuseoSans_700", 0.36f * kDialog, 0.5f, true},
    {"msg_get_time", "MuseoSans_700", 0.36f * kDialog, 0.5f, true},
    {"msg_retry", "MuseoSans_700", 0.36f * kDialog, 0.5f, true},
    {"msg_close", "MuseoSans_700", 0.36f * kDialog, 0.5f, true},
    {"msg_collect", "MuseoSans_700", 0.36f * kDialog, 0.5f, true},
    {"msg_get_latest", "MuseoSans_700", 0.36f * kDialog, 0.5f, true},
    // tabs: results a quarter, profile a half of the width, at 0.35, upper case
    {"scores", "MuseoSans_700", 0.23f * kDesignWidth, 0.35f, true},
    {"words_my", "MuseoSans_700", 0.23f * kDesignWidth, 0.35f, true},
    {"words_found", "MuseoSans_700", 0.23f * kDesignWidth, 0.35f, true},
    {"words_all", "MuseoSans_700", 0.23f * kDesignWidth, 0.35f, true},
    {"avatar_male", "MuseoSans_700", 0.45f * kDesignWidth, 0.35f, true},
    {"avatar_female", "MuseoSans_700", 0.45f * kDesignWidth, 0.35f, true},
    // pause entries at 0.7 across 0.92 of the width; store note; profile line
    {"resume", "MuseoSans_700", 0.85f * kDesignWidth, 0.7f, true},
    {"quit", "MuseoSans_700", 0.85f * kDesignWidth, 0.7f, true},
    {"store", "MuseoSans_700", 0.8f * kDesignWidth - 150, 0.45f, false},
    {"profile_instructions", "MuseoSans_700", 0.95f * kDesignWidth, 0.5f, false},
    // tutorial lines within the width less 400 at 0.75; tips within the width less 170 at 0.44
    {"tutorial_1", "MuseoSans_700", kDesignWidth - 400, 0.75f, false, 3},
    {"tutorial_2", "MuseoSans_700", kDesignWidth - 400, 0.75f, false, 3},
    {"tutorial_3", "MuseoSans_700", kDesignWidth - 400, 0.75f, false, 3},
    {"tutorial_4", "MuseoSans_700", kDesignWidth - 400, 0.75f, false, 3},
    {"tutorial_5", "MuseoSans_700", kDesignWidth - 400, 0.75f, false, 3},
    {"tutorial_6", "MuseoSans_700", kDesignWidth - 400, 0.75f, false, 3},
    {"tutorial_7", "MuseoSans_700", kDesignWidth - 400, 0.75f, false, 3},
    {"tutorial_8", "MuseoSans_700", kDesignWidth - 400, 0.75f, false, 3},
    {"tip_1", "MuseoSans_700", kDesignWidth - 170, 0.44f, false, 1},
    {"tip_2", "MuseoSans_700", kDesignWidth - 170, 0.44f, false, 1},
    {"tip_3", "MuseoSans_700", kDesignWidth - 170, 0.44f, false, 1},
    {"tip_4", "MuseoSans_700", kDesignWidth - 170, 0.44f, false, 1},
    {"tip_5", "MuseoSans_700", kDesignWidth - 170, 0.44f, false, 1},
    {"tip_6", "MuseoSans_700", kDesignWidth - 170, 0.44f, false, 1},
    {"tip_7", "MuseoSans_700", kDesignWidth - 170, 0.44f, false, 1},
    {"tip_8", "MuseoSans_700", kDesignWidth - 170, 0.44f, false, 1},
    {"tip_9", "MuseoSans_700", kDesignWidth - 170, 0.44f, false, 1},
};

TEST_F(AssetTest, EveryTextLineFitsTheWidthItsScreenGivesIt) {
  auto table = ParseTable(ReadAsset("strings-en.txt"));
  std::string longestFeature;
  for (const char* k : {"feature_avatar", "feature_spin", "feature_all_words", "feature_stats"}) {
    if (table[k].size() > longestFeature.size()) longestFeature = table[k];
  }
  for (const FitRow& row : kFits) {
    SCOPED_TRACE(row.key);
    std::string text = table[row.key];
    if (text.empty()) {
      ADD_FAILURE() << "missing key";
      continue;
    }
    // The widest values the screens put in.
    text = Replace(Replace(Replace(Replace(text, "{time}", "59m 59s"), "{coins}", "50"), "{level}", "8"), "{feature}",
                   longestFeature);
    // A build for the other store names it in place of "Google Play" while loading the table.
    for (std::string variant : {text, Replace(text, "Google Play", "the Amazon App Store")}) {
      if (row.upper) variant = Upper(variant);
      std::string font = std::string("fonts_bm/") + row.font + ".fnt";
      if (row.wrapLines > 0) {
        eng::Label* label =
            eng::Label::create(variant, font, row.maxDesignWidth / row.scale, eng::TextAlignment::Center);
        ASSERT_TRUE(label->hasFont());
        EXPECT_LE(label->getLineCount(), row.wrapLines) << "too long: " << variant;
        EXPECT_LE(label->getContentSize().width * row.scale, row.maxDesignWidth) << "a word wider than the line";
        continue;
      }
      for (const std::string& line : Split(variant, '|')) {
        eng::Label* label = eng::Label::create(line, font);
        ASSERT_TRUE(label->hasFont());
        EXPECT_LE(label->getContentSize().width * row.scale, row.maxDesignWidth) << "too wide: " << line;
      }
    }
  }
}

TEST_F(AssetTest, TrueTypeFontRendersTheStorePrices) {
  std::string path = eng::FileUtils::fullPathForFilename("fonts/MuseoSans_700.ttf");
  ASSERT_TRUE(eng::TtfRaster::HasFont(path));
  eng::TtfBitmap bitmap;
  ASSERT_TRUE(eng::TtfRaster::Render(path, 65, "FREE  140 000  COINS $4.99", 0, eng::TtfAlign::Left, &bitmap));
  EXPECT_GT(bitmap.width, 400);
  EXPECT_GE(bitmap.height, 60);
}

// ---------------------------------------------------------------- sound effects

struct Pcm {
  double seconds = 0;
  std::vector<float> samples;  // mono (first channel)
  int rate = 0;
};

bool DecodeOgg(const std::string& path, Pcm* out) {
  OggVorbis_File vf;
  if (ov_fopen(path.c_str(), &vf) != 0) return false;
  vorbis_info* info = ov_info(&vf, -1);
  out->rate = static_cast<int>(info->rate);
  for (;;) {
    float** pcm = nullptr;
    int section = 0;
    long n = ov_read_float(&vf, &pcm, 4096, &section);
    if (n < 0) {
      ov_clear(&vf);
      return false;
    }
    if (n == 0) break;
    out->samples.insert(out->samples.end(), pcm[0], pcm[0] + n);
  }
  out->seconds = static_cast<double>(out->samples.size()) / out->rate;
  ov_clear(&vf);
  return true;
}

double Db(double v) { return 20 * std::log10(std::max(v, 1e-9)); }

TEST_F(AssetTest, EverySoundEffectDecodesShortCleanAndLoudnessMatched) {
  const char* names[] = {"click",    "coin_spend", "connect", "start", "success1",
                         "success2", "swish",      "timer",   "win",   "wrong"};
  std::vector<double> loudness;
  for (const char* name : names) {
    std::string asset = std::string("sfx/") + name + ".ogg";
    SCOPED_TRACE(asset);
    EXPECT_TRUE(eng::SoundPlayer::Preload(asset)) << "the engine cannot decode it";
    Pcm pcm;
    ASSERT_TRUE(DecodeOgg(eng::FileUtils::fullPathForFilename(asset), &pcm));
    EXPECT_GE(pcm.seconds, 0.05);
    EXPECT_LE(pcm.seconds, 1.0);
    float peak = 0;
    for (float v : pcm.samples) peak = std::max(peak, std::fabs(v));
    EXPECT_LT(Db(peak), -0.5) << "too close to clipping";
    EXPECT_GT(Db(peak), -12.0) << "too quiet";
    // Starts and ends in silence: no click when it begins or stops.
    size_t edge = static_cast<size_t>(pcm.rate * 0.001);
    for (size_t i = 0; i < edge; ++i) {
      EXPECT_LT(std::fabs(pcm.samples[i]), 0.05f) << "sample " << i;
      EXPECT_LT(std::fabs(pcm.samples[pcm.samples.size() - 1 - i]), 0.05f) << "sample from the end " << i;
    }
    // Loudness over the sounding part (10 ms windows within 30 dB of the peak).
    size_t win = static_cast<size_t>(pcm.rate / 100);
    double sum = 0;
    size_t count = 0;
    for (size_t i = 0; i + win <= pcm.samples.size(); i += win) {
      float local = 0;
      for (size_t k = i; k < i + win; ++k) local = std::max(local, std::fabs(pcm.samples[k]));
      if (local < peak * 0.0316f) continue;
      for (size_t k = i; k < i + win; ++k) sum += static_cast<double>(pcm.samples[k]) * pcm.samples[k];
      count += win;
    }
    ASSERT_GT(count, 0u);
    loudness.push_back(Db(std::sqrt(sum / count)));
  }
  eng::SoundPlayer::Shutdown();
  auto [lo, hi] = std::minmax_element(loudness.begin(), loudness.end());
  EXPECT_LT(*hi - *lo, 4.0) << "loudness differs by " << (*hi - *lo) << " dB between effects";
}

// ---------------------------------------------------------------- shaders

// The progress program on a true GL ES 2.0 context: it compiles with the engine's attribute names, and
// a quad drawn with it shows the colour left of u_progress and nothing right of it.
TEST_F(AssetTest, ProgressShaderFillsFromTheLeftEdge) {
  const int w = 100, h = 8;
  eng::HeadlessGl gl;
  ASSERT_TRUE(gl.Open(w, h));
  eng::GlRenderer renderer;
  ASSERT_TRUE(renderer.Init());
  std::string error;
  eng::ProgramId program = renderer.CreateProgram(ReadAsset("shaders/vertex.vsh"), ReadAsset("shaders/progress.fsh"),
                                                  {{"a_position", 0}, {"a_color", 1}, {"a_texCoord", 2}}, &error);
  ASSERT_NE(program, 0u) << error;
  int progress = renderer.UniformLocation(program, "u_progress");
  ASSERT_GE(progress, 0);
  for (float fill : {0.0f, 0.3f, 1.0f}) {
    SCOPED_TRACE(fill);
    renderer.BeginFrame(w, h);
    renderer.Clear(0, 0, 0, 0);
    renderer.SetUniform1f(program, progress, fill);
    eng::Quad q;
    q.v[0] = eng::Vertex{0, 0, 0, 1, 200, 100, 0, 255};
    q.v[1] = eng::Vertex{float(w), 0, 1, 1, 200, 100, 0, 255};
    q.v[2] = eng::Vertex{float(w), float(h), 1, 0, 200, 100, 0, 255};
    q.v[3] = eng::Vertex{0, float(h), 0, 0, 200, 100, 0, 255};
    renderer.DrawQuads(&q, 1, 0, eng::BlendFunc{}, program);
    std::vector<uint8_t> px;
    ASSERT_TRUE(renderer.ReadPixels(0, h / 2, w, 1, &px));
    renderer.EndFrame();
    int edge = static_cast<int>(fill * w);
    for (int x : {0, edge - 2, edge + 1, w - 1}) {
      if (x < 0 || x >= w) continue;
      bool shown = x < edge;
      EXPECT_EQ(px[x * 4 + 3], shown ? 255 : 0) << "x " << x;
      if (shown) {
        EXPECT_NEAR(px[x * 4], 200, 2) << "x " << x;
      }
    }
  }
  renderer.DeleteProgram(program);
  renderer.Shutdown();
  gl.Close();
}

// ---------------------------------------------------------------- pictures

struct PictureRow {
  const char* path;
  int width, height;  // exact size in pixels where the drawing code uses pixel sizes; 0 otherwise
  float layoutWidth;  // width the layout draws it at on the reference screen; 0 when stretched or free
  enum Shape { Any, Square, Portrait, RoomPanel } shape;
};

// Built from the game's list of pictures; a drawn width may be up to half or twice the layout's.
std::vector<PictureRow> Pictures() {
  std::vector<PictureRow> rows = {
      // board
      {"gfx/tile.png", 0, 0, 0, PictureRow::Square},
      {"gfx/tile_selected.png", 0, 0, 0, PictureRow::Square},
      {"gfx/tile_start.png", 0, 0, 0, PictureRow::Square},
      {"gfx/tile_outline.png", 0, 0, 0, PictureRow::Square},
      {"gfx/tile_bonus_color.png", 0, 0, 0, PictureRow::Any},
      {"gfx/tile_bonus_outline.png", 0, 0, 0, PictureRow::Any},
      {"gfx/connector.png", 0, 0, 0, PictureRow::Any},
      {"gfx/connector_arrow.png", 0, 0, 0, PictureRow::Any},
      // game screen
      {"gfx/bg_player.png", 0, 0, 0, PictureRow::Any},
      {"gfx/prize.png", 0, 0, 320, PictureRow::Any},
      {"gfx/clock.png", 0, 0, 80, PictureRow::Any},
      {"gfx/button.png", 0, 0, 170, PictureRow::Square},
      {"gfx/btn_pause.png", 0, 0, 0, PictureRow::Any},
      {"gfx/btn_spin.png", 0, 0, 0, PictureRow::Any},
      {"gfx/button_wide.png", 0, 0, 510, PictureRow::Any},
      {"gfx/circle_red.png", 0, 0, 120, PictureRow::Square},
      {"gfx/bg_word_l.png", 0, 0, 0, PictureRow::Any},
      {"gfx/bg_word_c.png", 0, 0, 0, PictureRow::Any},
      {"gfx/bg_word_r.png", 0, 0, 0, PictureRow::Any},
      {"gfx/pause_frame.png", 0, 0, 0.92f * kDesignWidth, PictureRow::Any},
      {"gfx/times_up.png", 0, 0, 0.8f * kDesignWidth, PictureRow::Any},
      {"gfx/extra_time.png", 0, 0, 0, PictureRow::Any},
      {"gfx/skip.png", 0, 0, 300, PictureRow::Any},
      {"gfx/bg_tutorial.png", 0, 0, 0, PictureRow::Any},
      // top bar and economy
      {"gfx/coin_frame_left.png", 100, 94, 0, PictureRow::Any},
      {"gfx/coin_frame_mid.png", 1, 94, 0, PictureRow::Any},
      {"gfx/coin_frame_right.png", 50, 94, 0, PictureRow::Any},
      {"gfx/coin.png", 0, 0, 0, PictureRow::Any},
      {"gfx/coins.png", 0, 0, 0, PictureRow::Any},
      {"gfx/treasure.png", 0, 0, 0, PictureRow::Any},
      {"gfx/bar_outer.png", 0, 0, 400, PictureRow::Any},
      {"gfx/bar_inner_green.png", 0, 0, 400, PictureRow::Any},
      {"gfx/bar_inner_orange.png", 0, 0, 400, PictureRow::Any},
      {"gfx/bg_avatar.png", 0, 0, 850, PictureRow::Any},
      // lobby
      {"gfx/backdrop.jpg", 0, 0, 0, PictureRow::Portrait},
      {"gfx/logo.png", 0, 0, 0.85f * kDesignWidth, PictureRow::Any},
      {"gfx/btn_free_coins.png", 0, 0, 520, PictureRow::Any},
      {"gfx/btn_settings.png", 0, 0, 180, PictureRow::Any},
      {"gfx/prizes.png", 0, 0, 0, PictureRow::Any},
      {"gfx/bg_tip.png", 0, 0, 0, PictureRow::Any},
      {"gfx/box.png", 0, 0, 0, PictureRow::Any},
      {"gfx/player_box.png", 0, 0, 0, PictureRow::Any},
      {"gfx/player_unknown.png", 0, 0, 0, PictureRow::Any},
      {"gfx/vs.png", 0, 0, 0, PictureRow::Any},
      // dialogs, store, results, menus
      {"gfx/dialog_box.png", 0, 0, 0.88f * kDesignWidth, PictureRow::Any},
      {"gfx/dialog_box2.png", 0, 0, 0.88f * kDesignWidth, PictureRow::Any},
      {"gfx/button2.png", 0, 0, 0.4f * 0.88f * kDesignWidth, PictureRow::Any},
      {"gfx/button3.png", 0, 0, 0.4f * 0.88f * kDesignWidth, PictureRow::Any},
      {"gfx/button2_press.png", 0, 0, 0.4f * 0.88f * kDesignWidth, PictureRow::Any},
      {"gfx/close.png", 0, 0, 105, PictureRow::Any},
      {"gfx/store_frame.png", 0, 0, 0, PictureRow::Any},
      {"gfx/box_short.png", 0, 0, 0.8f * kDesignWidth, PictureRow::Any},
      {"gfx/new_record.png", 0, 0, 230, PictureRow::Any},
      {"gfx/bg_top.png", 0, 0, 0, PictureRow::Any},
      {"gfx/back_and_icon.png", 0, 0, 0, PictureRow::Any},
      {"gfx/bg_setting.png", 0, 0, 0, PictureRow::Any},
      {"gfx/textbox.png", 0, 0, 700, PictureRow::Any},
      {"gfx/pixel.png", 1, 1, 0, PictureRow::Any},
  };
  static std::vector<std::string> names;  // keeps the generated paths alive for the rows
  if (names.empty()) {
    for (int i = 1; i <= 9; ++i) names.push_back("gfx/star_" + std::to_string(i) + ".png");
    for (int id = 1; id <= 10; ++id) {
      names.push_back("rooms/" + std::to_string(id) + "_room.png");
      names.push_back("rooms/" + std::to_string(id) + "_title.png");
      names.push_back("rooms/" + std::to_string(id) + "_bg.jpg");
    }
    for (int i = 1; i <= 75; ++i) names.push_back("avatars/m" + std::to_string(i) + ".png");
    for (int i = 1; i <= 40; ++i) names.push_back("avatars/f" + std::to_string(i) + ".png");
  }
  for (const std::string& n : names) {
    PictureRow::Shape shape = PictureRow::Any;
    if (n.find("avatars/") == 0 || n.find("star_") != std::string::npos) shape = PictureRow::Square;
    if (n.find("_room.png") != std::string::npos) shape = PictureRow::RoomPanel;
    if (n.find("_bg.jpg") != std::string::npos) shape = PictureRow::Portrait;
    rows.push_back({n.c_str(), 0, 0, 0, shape});
  }
  return rows;
}

TEST_F(AssetTest, EveryPictureLoadsWithAPlausibleSize) {
  eng::TextureCache* cache = eng::TextureCache::getInstance();
  for (const PictureRow& row : Pictures()) {
    SCOPED_TRACE(row.path);
    eng::Texture* texture = cache->addImage(row.path);
    ASSERT_NE(texture, nullptr) << "missing or unreadable";
    int w = texture->getPixelsWide(), h = texture->getPixelsHigh();
    // The cache checks a file and decodes its pixels later; here they must decode, to the same size.
    std::vector<uint8_t> bytes;
    eng::Image image;
    std::string error;
    ASSERT_TRUE(eng::FileUtils::readFile(row.path, &bytes));
    EXPECT_TRUE(eng::Image::decode(bytes.data(), bytes.size(), &image, &error)) << error;
    EXPECT_EQ(image.width, w);
    EXPECT_EQ(image.height, h);
    if (row.width > 0) {
      EXPECT_EQ(w, row.width);
      EXPECT_EQ(h, row.height);
    } else {
      EXPECT_GE(std::min(w, h), 4);
      EXPECT_LE(std::max(w, h), eng::GlRenderer::MaxTextureSide) << "the GL back end refuses it";
    }
    if (row.layoutWidth > 0) {
      EXPECT_GE(w, row.layoutWidth * 0.5f) << "drawn magnified: blurred on a 1080-wide screen";
      EXPECT_LE(w, row.layoutWidth * 2.0f) << "far larger than drawn";
    }
    switch (row.shape) {
      case PictureRow::Square:
        EXPECT_NEAR(w, h, 0.05 * w);
        break;
      case PictureRow::Portrait:
        EXPECT_GT(h, w);
        break;
      case PictureRow::RoomPanel:
        EXPECT_NEAR(static_cast<double>(h) / w, 1.2432, 0.03);
        break;
      case PictureRow::Any:
        break;
    }
  }
  cache->removeAllTextures();
}

}  // namespace
