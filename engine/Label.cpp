/*
 * Reads text font descriptions and turns strings into positioned, textured glyph quads.
 * BMFont::get parses a .fnt file once, loads its page textures and keeps the result in a
 * process-wide cache, and a label holds its own reference to that font. Each change of text, width
 * or alignment runs layout(), which rebuilds the line count, the content size and two parallel
 * arrays, placed_ and uv_. draw() only reads those arrays, so the font and every layout input must
 * be set before layout() runs.
 */
#include "engine/Label.h"

#include <algorithm>
#include <charconv>
#include <unordered_set>

#include "engine/FileUtils.h"
#include "engine/Log.h"

namespace eng {
namespace {

// Allocated on first use and never deleted, so no static destructor can take the map away from
// late users. The map owns one reference to each font in it.
std::unordered_map<std::string, BMFont*>& FontCache() {
  static auto* cache = new std::unordered_map<std::string, BMFont*>();
  return *cache;
}
// Names of files whose failure has been logged already; purgeCache empties the set, so a later
// failure is logged again.
std::unordered_set<std::string>& FailedFonts() {
  static auto* failed = new std::unordered_set<std::string>();
  return *failed;
}

// One line of a .fnt file: a tag and key=value pairs; values may be quoted (and hold spaces).
struct FntLine {
  std::string tag;
  std::vector<std::pair<std::string, std::string>> pairs;
  bool has(const char* key) const {
    for (auto& p : pairs)
      if (p.first == key) return true;
    return false;
  }
  // With a repeated key the first pair wins. The pointer leads into pairs and lasts only while
  // this line object is alive and unchanged.
  const std::string* get(const char* key) const {
    for (auto& p : pairs)
      if (p.first == key) return &p.second;
    return nullptr;
  }
  // The whole value must be an integer: "-3" passes, while "12px", "+3" and an empty value return
  // false. A missing key leaves *out as it was, which lets parse() keep defaults for optional
  // keys.
  bool num(const char* key, int* out) const {
    const std::string* v = get(key);
    if (!v || v->empty()) return false;
    auto r = std::from_chars(v->data(), v->data() + v->size(), *out);
    return r.ec == std::errc() && r.ptr == v->data() + v->size();
  }
};

// For example, page id=0 file="my font.png" gives the tag page and the pairs id, 0 and file, my
// font.png. A key without "=" is stored with an empty value.
FntLine ParseLine(const std::string& line) {
  FntLine out;
  size_t i = 0, n = line.size();
  auto skipSpace = [&] {
    while (i < n && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) i++;
  };
  skipSpace();
  while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') out.tag += line[i++];
  for (;;) {
    // After this skip the next character is not blank, so each round consumes at least one
    // character and the loop ends.
    skipSpace();
    if (i >= n) break;
    std::string key, value;
    while (i < n && line[i] != '=' && line[i] != ' ' && line[i] != '\t') key += line[i++];
    if (i < n && line[i] == '=') {
      i++;
      if (i < n && line[i] == '"') {
        i++;
        while (i < n && line[i] != '"') value += line[i++];
        // Steps over the closing quote; if it is missing, the value has run to the end of the
        // line.
        if (i < n) i++;
      } else {
        while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') value += line[i++];
      }
    }
    out.pairs.emplace_back(std::move(key), std::move(value));
  }
  return out;
}

// UTF-8 to code points; a byte that does not start a valid sequence stands for itself.
std::vector<uint32_t> Decode(const std::string& s) {
  std::vector<uint32_t> out;
  out.reserve(s.size());
  size_t i = 0, n = s.size();
  while (i < n) {
    unsigned char c = s[i];
    // The lead byte's high bits give the sequence length; 0 marks a byte that cannot start one,
    // such as a stray continuation byte.
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    uint32_t cp = c;
    bool ok = len > 0 && i + len <= n;
    if (ok && len > 1) {
      // Keeps the payload bits of the lead byte, then adds six bits per continuation byte. C3 A9:
      // 0xC3 & 0x1F is 3, and 3 << 6 | 0x29 is 0xE9.
      cp = c & (0x7f >> len);
      for (int k = 1; k < len; k++) {
        unsigned char cc = s[i + k];
        if ((cc >> 6) != 2) {
          ok = false;
          break;
        }
        cp = (cp << 6) | (cc & 0x3f);
      }
    }
    if (!ok) {
      out.push_back(c);
      // Advances by one byte only, so a valid character right after a broken sequence is still
      // decoded.
      i++;
    } else {
      out.push_back(cp);
      i += len;
    }
  }
  return out;
}

// Keeps the slash, so a page name can be appended directly: "fonts/a.fnt" gives "fonts/". A path
// without a slash gives an empty prefix.
std::string Folder(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

// --- BMFont
bool BMFont::parse(const std::string& text, BMFont* out, std::string* error) {
  size_t start = 0;
  bool haveCommon = false;
  int line = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    FntLine l = ParseLine(text.substr(start, end - start));
    start = end + 1;
    line++;
    if (l.tag == "common") {
      if (!l.num("lineHeight", &out->lineHeight) || !l.num("base", &out->base) || out->lineHeight <= 0) {
        *error = "line " + std::to_string(line) + ": common without a usable lineHeight and base";
        return false;
      }
      l.num("scaleW", &out->scaleW);
      l.num("scaleH", &out->scaleH);
      haveCommon = true;
    } else if (l.tag == "page") {
      int id = -1;
      const std::string* file = l.get("file");
      if (!l.num("id", &id) || id < 0 || id >= MaxPages || !file || file->empty()) {
        *error = "line " + std::to_string(line) + ": bad page";
        return false;
      }
      // Pages may come in any order. Skipped ids stay as empty names, which the final check
      // refuses if a char uses them.
      if (out->pageFiles.size() <= size_t(id)) out->pageFiles.resize(size_t(id) + 1);
      out->pageFiles[size_t(id)] = *file;
    } else if (l.tag == "char") {
      Glyph g;
      int id = -1;
      if (!l.num("id", &id) || id < 0 || !l.num("x", &g.x) || !l.num("y", &g.y) || !l.num("width", &g.width) ||
          !l.num("height", &g.height) || !l.num("xadvance", &g.xadvance) || g.width < 0 || g.height < 0 || g.x < 0 ||
          g.y < 0) {
        *error = "line " + std::to_string(line) + ": bad char";
        return false;
      }
      // These three are optional and stay 0 when absent; the page number is still range-checked
      // because it becomes an index.
      l.num("xoffset", &g.xoffset);
      l.num("yoffset", &g.yoffset);
      l.num("page", &g.page);
      if (g.page < 0 || g.page >= MaxPages) {
        *error = "line " + std::to_string(line) + ": char on page " + std::to_string(g.page);
        return false;
      }
      if (out->glyphs.size() >= size_t(MaxGlyphs)) {
        *error = "more than " + std::to_string(MaxGlyphs) + " chars";
        return false;
      }
      // A repeated id replaces the earlier glyph.
      out->glyphs[uint32_t(id)] = g;
    } else if (l.tag == "kerning") {
      int first = -1, second = -1, amount = 0;
      // A kerning line with a missing or malformed field is skipped without failing the font,
      // unlike a bad page or char line.
      if (l.num("first", &first) && l.num("second", &second) && l.num("amount", &amount) && first >= 0 && second >= 0)
        out->kerning[{uint32_t(first), uint32_t(second)}] = amount;
    }
  }
  if (!haveCommon) {
    *error = "no common line";
    return false;
  }
  if (out->glyphs.empty()) {
    *error = "no chars";
    return false;
  }
  // Checked only after the last line, since a char line may stand before the page line it refers
  // to.
  for (auto& [id, g] : out->glyphs) {
    if (size_t(g.page) >= out->pageFiles.size() || out->pageFiles[size_t(g.page)].empty()) {
      *error = "char " + std::to_string(id) + " on a page that is not declared";
      return false;
    }
  }
  return true;
}

// The returned pointer is the cache's reference, so a caller that keeps the font must retain it. A
// failure is not cached as a font: the next call tries the file again, but logs nothing more for
// that name.
BMFont* BMFont::get(const std::string& fntFile) {
  auto& cache = FontCache();
  auto it = cache.find(fntFile);
  if (it != cache.end()) return it->second;
  std::string text, error;
  auto* font = new BMFont();
  bool ok = false;
  if (!FileUtils::readText(fntFile, &text)) {
    error = "cannot read the file";
  } else {
    ok = parse(text, font, &error);
  }
  if (!ok) {
    delete font;
    if (FailedFonts().insert(fntFile).second)
      log("font: %s: %s", FileUtils::fullPathForFilename(fntFile).c_str(), error.c_str());
    return nullptr;
  }
  font->file = fntFile;
  std::string folder = Folder(fntFile);
  for (const std::string& page : font->pageFiles) {
    // A page that fails to load keeps its slot as null, so that Glyph::page still indexes pages
    // correctly.
    Texture* t = page.empty() ? nullptr : TextureCache::getInstance()->addImage(folder + page);
    if (t) t->retain();
    font->pages.push_back(t);
  }
  cache[fntFile] = font;  // the cache's reference
  return font;
}

// Fonts still retained by labels live on; the next get() of the same file loads a new object. The
// cache is emptied before any font is released.
void BMFont::purgeCache() {
  auto old = std::move(FontCache());
  FontCache().clear();
  FailedFonts().clear();
  for (auto& [file, font] : old) font->release();
}

BMFont::~BMFont() {
  for (Texture* t : pages)
    if (t) t->release();
}

const BMFont::Glyph* BMFont::glyph(uint32_t code) const {
  auto it = glyphs.find(code);
  return it == glyphs.end() ? nullptr : &it->second;
}

// The order of the pair matters, and a pair without an entry adds 0.
int BMFont::kern(uint32_t first, uint32_t second) const {
  if (kerning.empty()) return 0;
  auto it = kerning.find({first, second});
  return it == kerning.end() ? 0 : it->second;
}

// --- Label
Label* Label::create(const std::string& text, const std::string& fntFile, float width, TextAlignment alignment,
                     Vec2 imageOffset) {
  // The label is autoreleased, so the caller must retain it or add it to a parent. A negative
  // width becomes 0, meaning no wrapping, and a null font is allowed.
  auto* l = new Label();
  l->setAnchorPoint(Vec2(0.5f, 0.5f));
  l->fntFile_ = fntFile;
  l->font_ = BMFont::get(fntFile);
  if (l->font_) l->font_->retain();
  l->text_ = text;
  l->width_ = std::max(0.f, width);
  l->alignment_ = alignment;
  l->imageOffset_ = imageOffset;
  l->layout();
  l->autorelease();
  return l;
}

Label::~Label() {
  if (font_) font_->release();
}

void Label::setString(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  layout();
}

void Label::setWidth(float width) {
  width_ = std::max(0.f, width);
  layout();
}

void Label::setAlignment(TextAlignment alignment) {
  alignment_ = alignment;
  layout();
}

// Lines first (explicit breaks, then greedy word wrap against the width), then glyph placement:
// line i's top edge is lineHeight × i below the top of the content box; each glyph sits at its
// pen position plus its offsets, pens advance by xadvance plus the kerning of the pair.
void Label::layout() {
  placed_.clear();
  uv_.clear();
  lineCount_ = 0;
  if (!font_ || text_.empty()) {
    setContentSize(Size());
    return;
  }
  const BMFont& f = *font_;
  std::vector<uint32_t> codes = Decode(text_);

  // The right edge is the larger of advance and ink: a glyph with xadvance 10, xoffset 1 and width
  // 12 alone measures 13. Characters without a glyph are skipped and do not break the kerning pair
  // around them.
  auto measure = [&](const std::vector<uint32_t>& line) {
    float pen = 0, right = 0;
    uint32_t prev = 0;
    for (uint32_t c : line) {
      const BMFont::Glyph* g = f.glyph(c);
      if (!g) continue;
      if (prev) pen += float(f.kern(prev, c));
      right = std::max({right, pen + float(g->xadvance), pen + float(g->xoffset + g->width)});
      pen += float(g->xadvance);
      prev = c;
    }
    return right;
  };

  std::vector<std::vector<uint32_t>> lines;
  std::vector<uint32_t> paragraph;
  // Without a width the paragraph becomes one line with all its spaces. With width 50 and 10 per
  // character, "aa bb cc" gives "aa bb" (exactly 50 still fits) and "cc".
  auto wrap = [&](const std::vector<uint32_t>& para) {
    if (width_ <= 0) {
      lines.push_back(para);
      return;
    }
    std::vector<uint32_t> line, word;
    auto flushWord = [&] {
      if (word.empty()) return;
      std::vector<uint32_t> candidate = line;
      candidate.insert(candidate.end(), word.begin(), word.end());
      // An empty line takes the word whatever its width, so a long word is never split. On a
      // break, the spaces before the word are cut from the finished line.
      if (!line.empty() && measure(candidate) > width_) {
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(line);
        line = word;
      } else {
        line = std::move(candidate);
      }
      word.clear();
    };
    for (uint32_t c : para) {
      if (c == ' ') {
        flushWord();
        if (!line.empty()) line.push_back(c);  // spaces at the start of a wrapped line are dropped
      } else {
        word.push_back(c);
      }
    }
    // The last word has no space after it to flush it.
    flushWord();
    while (!line.empty() && line.back() == ' ' && !lines.empty()) line.pop_back();
    // Pushed even when empty, so "a\n\nb" has three lines and a trailing "\n" adds an empty one.
    lines.push_back(line);
  };
  for (uint32_t c : codes) {
    if (c == '\n') {
      wrap(paragraph);
      paragraph.clear();
    } else if (c != '\r') {
      paragraph.push_back(c);
    }
  }
  wrap(paragraph);

  std::vector<float> widths;
  float widest = 0;
  for (auto& l : lines) {
    widths.push_back(measure(l));
    widest = std::max(widest, widths.back());
  }
  lineCount_ = int(lines.size());
  float lh = float(f.lineHeight);
  float height = lh * float(lineCount_);
  setContentSize(Size(widest, height));

  bool warned = false;
  for (size_t i = 0; i < lines.size(); i++) {
    float x0 = 0;
    if (alignment_ == TextAlignment::Center) x0 = (widest - widths[i]) / 2;
    if (alignment_ == TextAlignment::Right) x0 = widest - widths[i];
    // Node space is y up. With lineHeight 20 and two lines the height is 40, so the tops are 40
    // and 20; on the first line a glyph with yoffset 3 and height 12 gets its bottom edge at 25.
    float top = height - lh * float(i);
    float pen = 0;
    uint32_t prev = 0;
    // Pen movement must match measure(), or centred and right-aligned lines would shift against
    // their measured widths.
    for (uint32_t c : lines[i]) {
      const BMFont::Glyph* g = f.glyph(c);
      if (!g) {
        if (!warned) log("font: %s has no glyph for U+%04X", f.file.c_str(), unsigned(c));
        warned = true;
        continue;
      }
      if (prev) pen += float(f.kern(prev, c));
      prev = c;
      // Glyphs without ink, such as spaces, only move the pen.
      if (g->width > 0 && g->height > 0) {
        float x = x0 + pen + float(g->xoffset) + imageOffset_.x;
        // Subtracted because y points up: a positive imageOffset_.y moves glyphs down. The content
        // size ignores the offset.
        float y = top - float(g->yoffset) - float(g->height) - imageOffset_.y;
        placed_.push_back(Placed{c, Rect(x, y, float(g->width), float(g->height)), int(i)});
        // Uses the loaded picture's real size; without it, the declared scale, at least 1 so that
        // the division is defined.
        Texture* page = size_t(g->page) < f.pages.size() ? f.pages[size_t(g->page)] : nullptr;
        float tw = page ? float(page->getPixelsWide()) : float(std::max(1, f.scaleW));
        float th = page ? float(page->getPixelsHigh()) : float(std::max(1, f.scaleH));
        uv_.push_back(Rect(float(g->x) / tw, float(g->y) / th, float(g->width) / tw, float(g->height) / th));
      }
      pen += float(g->xadvance);
    }
  }
}

void Label::draw(DrawContext& ctx, const AffineTransform& world) {
  if (!font_ || placed_.empty()) return;
  // Reads the displayed colour and opacity that visit() refreshes just before draw().
  Color4B color = premultipliedColor();
  // At alpha 0 all four premultiplied channels are 0; only the default blend skips drawing then.
  if (color.a == 0 && blend_ == BlendFunc()) return;
  ProgramId program = programId();
  for (size_t i = 0; i < placed_.size(); i++) {
    const BMFont::Glyph* g = font_->glyph(placed_[i].code);
    Texture* page = g && size_t(g->page) < font_->pages.size() ? font_->pages[size_t(g->page)] : nullptr;
    if (!page) continue;
    const Rect& uv = uv_[i];
    Quad* q = ctx.allocQuads(1, page->getId(), blend_, program);
    // Texture rows run top-down while the node's y runs up, so the bottom corners take the larger
    // v.
    fillQuad(q, world, placed_[i].rect, uv.getMinX(), uv.getMaxY(), uv.getMaxX(), uv.getMinY(), color);
  }
}

}  // namespace eng
