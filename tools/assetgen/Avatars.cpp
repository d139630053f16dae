// The 115 player avatars: avatars/m1.png ... m75.png and avatars/f1.png ... f40.png.
//
// Each avatar is a friendly head-and-shoulders character on a round coloured backdrop, drawn with
// Cairo from a recipe that a seeded generator fills in. The largest place an avatar is shown is the
// lobby's waiting panel (about 490 px at the reference width, popping briefly to 1.2 x), so the
// pictures are 512 px square. All drawing happens in a 100 x 100 design space scaled to that size.
//
// Variety comes from the recipe: face shape, skin tone, hair style and colour, eyes, brows, mouth,
// clothes and accessories. Attributes that matter most for telling avatars apart (skin, hair style,
// hair colour, backdrop) are dealt from shuffled decks so they spread evenly over the set, the rest
// is drawn per avatar; a signature of the visible attributes rejects any recipe that repeats an
// earlier one, so no two avatars look alike, and within each set no backdrop colour is paired with
// the same clothes colour twice, so even characters with similar hair differ at a glance.
// Proportions stay within ranges that keep every character pleasant (no oversized eyes, no narrow
// skulls, the mouth always smiling).
#include "tools/assetgen/AssetGen.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

// DrawAvatar scales the context by kAvatarPixels / 100, here 5.12, so the drawing code below can
// stay in design units when this size changes.
constexpr int kAvatarPixels = 512;       // square picture size
constexpr int kMaleCount = 75;           // m1 ... m75
constexpr int kFemaleCount = 40;         // f1 ... f40
constexpr uint64_t kSeed = 0x61766174u;  // fixed: the same set every run

// ---------------------------------------------------------------------------------------------
// Small helpers: a deterministic generator and colours.

struct Rng {
  // This is the whole state, and every draw advances it. Adding, removing or reordering a single
  // draw therefore changes the avatars made after that point.
  uint64_t s;
  explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
  uint64_t Next() {  // splitmix64: tiny, good enough, identical on every platform
    uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Returns 0 to n - 1. n must be positive, since zero would divide by zero. The bias of the
  // remainder is negligible for the tiny ranges used here.
  int Int(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
  // The shift keeps the top 53 bits, as many as a double can hold exactly, and the divisor is 2 to
  // the power 53, so the fraction runs from 0 to just below 1.
  double Real(double lo, double hi) { return lo + (hi - lo) * static_cast<double>(Next() >> 11) / 9007199254740992.0; }
  // Real(0, 1) stays below 1, so p = 1 is certain and p = 0 impossible. One number is consumed
  // whatever the outcome.
  bool Chance(double p) { return Real(0, 1) < p; }
};

// Channels run from 0 to 1, the range Cairo takes.
struct Rgb {
  double r, g, b;
};

// Takes 0xRRGGBB: 0xF7B267 has red 0xF7 = 247, which becomes 247 / 255 = 0.97.
Rgb Hex(uint32_t v) { return {((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0}; }
// t = 0 gives a and t = 1 gives b. It is not clamped, so callers keep it between the two.
Rgb Mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Rgb Darker(Rgb c, double t) { return Mix(c, {0, 0, 0}, t); }
Rgb Lighter(Rgb c, double t) { return Mix(c, {1, 1, 1}, t); }
void Set(cairo_t* cr, Rgb c, double a = 1.0) { cairo_set_source_rgba(cr, c.r, c.g, c.b, a); }

// Fills the current path with a top-to-bottom gradient from c lightened by `light` to c darkened by `dark`.
void FillShaded(cairo_t* cr, Rgb c, double y0, double y1, double light, double dark, bool preserve = false) {
  // y0 and y1 place the gradient, not the shape. Where a shape reaches beyond them, Cairo carries
  // the end colour on, so the range need not match the shape exactly.
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
  Rgb a = Lighter(c, light), b = Darker(c, dark);
  cairo_pattern_add_color_stop_rgb(p, 0, a.r, a.g, a.b);
  cairo_pattern_add_color_stop_rgb(p, 1, b.r, b.g, b.b);
  cairo_set_source(cr, p);
  // A plain fill empties the path. Preserving it lets the caller use the same outline again, as
  // DrawBody does to clip the stripes.
  preserve ? cairo_fill_preserve(cr) : cairo_fill(cr);
  // The context took its own reference in cairo_set_source, so this releases only the local one.
  cairo_pattern_destroy(p);
}

// Only adds to the current path and paints nothing, so callers can gather many ellipses and fill
// them together as one shape. Both radii must be non-zero, because a zero scale puts the context
// into an error state.
void Ellipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  // Without a new sub-path Cairo would join the current point to the start of the arc with a
  // straight line.
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  // Restoring resets the matrix but leaves the path in place, so a later stroke gets a pen that is
  // not stretched by rx and ry.
  cairo_restore(cr);
}

// ---------------------------------------------------------------------------------------------
// Palettes. Every colour here was picked to sit well next to the others on a bright backdrop.

const std::array<Rgb, 9> kSkins = {Hex(0xFCE3D2), Hex(0xF6D0B5), Hex(0xEDBB94), Hex(0xE0A97E), Hex(0xD09668),
                                   Hex(0xB97C50), Hex(0x9C6640), Hex(0x7C4E31), Hex(0x5E3A25)};
// The position in this table has meaning elsewhere. The deck deals 0 to 7, grey at 8 is assigned
// separately, and the brow and beard code treats ranges of indices as pale. Reordering the entries
// means revisiting those tests.
const std::array<Rgb, 9> kNaturalHair = {Hex(0x231A16), Hex(0x3B2A22), Hex(0x5A3A26), Hex(0x7E4A2A), Hex(0xA5552C),
                                         Hex(0xC98A4B), Hex(0xE2BE72), Hex(0xEFDDB0), Hex(0x9B9B9B)};
// Reached through hairColorIndex 9 to 13, which is this table's index plus 9.
const std::array<Rgb, 5> kFunHair = {Hex(0xE86FA6), Hex(0x6F8CE8), Hex(0x9A6FE0), Hex(0x3FB5A6), Hex(0xF0845C)};
// The deck sizes in Decks repeat the lengths of the skin, backdrop and clothes tables as plain
// numbers, so a colour added here is not dealt until its deck grows too.
const std::array<Rgb, 12> kBackdrops = {Hex(0x7FCBF0), Hex(0xF7B267), Hex(0xA6D98C), Hex(0xF49CBB),
                                        Hex(0xB9A4F0), Hex(0x6FD6C5), Hex(0xFFD76E), Hex(0xF28B82),
                                        Hex(0x8FB8F7), Hex(0xC7E27A), Hex(0xE7A6E8), Hex(0x8ED1E0)};
const std::array<Rgb, 16> kClothes = {Hex(0x3C7DD9), Hex(0xE2574C), Hex(0x35A873), Hex(0xF2A33A),
                                      Hex(0x8C5BD6), Hex(0x2DB3C4), Hex(0xE8669A), Hex(0x394B63),
                                      Hex(0xF5F1E6), Hex(0x6A7B3C), Hex(0xC2413A), Hex(0x2F8F9D),
                                      Hex(0xFFCB47), Hex(0x7A4FA8), Hex(0x5B6BE0), Hex(0xDA7B4E)};
const std::array<Rgb, 5> kIris = {Hex(0x4A2F1E), Hex(0x2A1D16), Hex(0x3E78B5), Hex(0x4E8A4A), Hex(0x8A6A3A)};

// ---------------------------------------------------------------------------------------------
// The recipe of one avatar.

enum HairStyle {
  // worn by male characters
  HairBald,
  // MakeRecipe casts a card from 0 to 10 straight to this enum, so the eleven male styles must
  // stay together at the front, starting at zero.
  HairBuzz,
  HairCrop,
  HairSidePart,
  HairQuiff,
  HairCurlyShort,
  HairAfro,
  HairSpiky,
  HairSlick,
  HairMediumWavy,
  HairManBun,
  // worn by female characters
  HairLongStraight,
  // The female styles are reached as HairLongStraight plus a card from 0 to 10, so they must
  // follow it without gaps. A new one also needs a larger femaleHair deck.
  HairBob,
  HairPonytail,
  HairBun,
  HairPigtails,
  HairLongCurly,
  HairAfroPuff,
  HairPixie,
  HairSideSwept,
  HairBraids,
  HairWavyBangs,
};
enum Eyes { EyesDot, EyesOpen, EyesHappy };
// Picked by casting Int(5), so a sixth mouth needs that number raised as well.
enum Mouth { MouthSmile, MouthOpen, MouthGrin, MouthSmallSmile, MouthSmirk };
// The order matters: MakeRecipe skips BeardNone by starting at 1, and bald heads draw from the
// first three beards only, which leaves out stubble because it comes last.
enum Beard { BeardNone, BeardFull, BeardGoatee, BeardMustache, BeardStubble };
enum Glasses { GlassesNone, GlassesRound, GlassesSquare, GlassesSun };
enum Hat { HatNone, HatBeanie, HatCap, HatHeadband, HatFlower, HatBow };
enum Top { TopCrew, TopVNeck, TopCollar, TopHoodie, TopStripes, TopBlazer, TopScoop };

// Everything the drawing functions need to know about one avatar. MakeRecipe fills it in
// completely, and the drawing code takes it by const reference and makes no random choices, so one
// recipe yields one picture.
struct Recipe {
  bool female = false;
  Rgb backdrop{}, skin{}, hair{}, clothes{}, clothes2{}, iris{}, lips{};
  // Kept beside the resolved colours because the signature, the outfit rule and the thresholds for
  // skin and hair compare indices, not colours.
  int skinIndex = 0, hairColorIndex = 0, backdropIndex = 0, clothesIndex = 0;
  HairStyle hairStyle = HairCrop;
  // jaw is a fraction of headW and sets how wide the lower face stays. chin lifts the two jaw
  // corners, so a higher value gives a rounder chin.
  double headW = 18, headH = 22, jaw = 0.8, chin = 0.5;  // half sizes in design units
  Eyes eyes = EyesDot;
  // eyeGap is measured from the centre line to one eye, so 7.5 puts the eyes 15 units apart.
  double eyeGap = 7.5, eyeSize = 2.4;
  double browArch = 1.0, browThick = 1.4, browTilt = 0;
  Mouth mouth = MouthSmile;
  // Half the width of the mouth, like headW for the head.
  double mouthW = 5.5;
  Beard beard = BeardNone;
  Glasses glasses = GlassesNone;
  Hat hat = HatNone;
  Rgb hatColor{};
  Top top = TopCrew;
  bool earrings = false, hoops = false, freckles = false, blush = false, lashes = false, necklace = false;
  int flip = 0;  // mirrors side parts and side-swept fringes

  std::string Signature() const {
    char buf[160];
    // Only these ten traits count as visible difference. Recipes that differ merely in eyes,
    // mouth, brows or proportions share a signature, so GenAvatars rejects the later one. Ten
    // small integers fit well inside the buffer.
    std::snprintf(buf, sizeof buf, "%d %d %d %d %d %d %d %d %d %d", female, skinIndex, hairColorIndex, hairStyle,
                  clothesIndex, backdropIndex, beard, glasses, hat, top);
    return buf;
  }
};

// A deck deals every value of 0..n-1 once in shuffled order before it repeats, so a set of avatars
// covers all skin tones and hair styles evenly instead of clumping.
struct Deck {
  std::vector<int> cards;
  size_t next = 0;
  int n;
  // Not owned. The generator must outlive the deck, and all decks share it, so the moment at which
  // one deck reshuffles affects what the others get.
  Rng* rng;
  Deck(int count, Rng* r) : n(count), rng(r) {}
  int Deal() {
    // Also true on the first call, when cards is empty and next is 0, so the constructor need not
    // shuffle. A count of zero would leave nothing to return, hence n must be positive.
    if (next == cards.size()) {
      cards.resize(n);
      for (int i = 0; i < n; ++i) cards[i] = i;
      // Fisher-Yates shuffle: each position from the end swaps with a random one at or before
      // itself, itself included, which gives every order the same chance.
      for (int i = n - 1; i > 0; --i) std::swap(cards[i], cards[rng->Int(i + 1)]);
      next = 0;
    }
    return cards[next++];
  }
};

struct Decks {
  // hairColor has 8 cards although the natural palette has 9 entries, which keeps grey out of the
  // regular deal.
  Deck skin, hairColor, backdrop, clothes, maleHair, femaleHair;
  explicit Decks(Rng* r)
      : skin(9, r), hairColor(8, r), backdrop(12, r), clothes(16, r), maleHair(11, r), femaleHair(11, r) {}
};

// Turns deck cards and random draws into a finished recipe. Later choices depend on earlier ones:
// hair style steers grey hair, beards and hats, and the top decides on the necklace. Some draws
// are skipped when a condition fails, so the amount of randomness used differs from one avatar to
// the next.
Recipe MakeRecipe(bool female, Rng& rng, Decks& decks) {
  Recipe r;
  r.female = female;
  r.skinIndex = decks.skin.Deal();
  r.skin = kSkins[r.skinIndex];
  r.backdropIndex = decks.backdrop.Deal();
  r.backdrop = kBackdrops[r.backdropIndex];
  r.clothesIndex = decks.clothes.Deal();
  r.clothes = kClothes[r.clothesIndex];
  // The offset runs from 5 to 13 out of 16, so the accent differs from the main colour. Index 14
  // with offset 5 gives 19 % 16 = 3. After the step of 3 below, the distance is still 2 to 10.
  r.clothes2 = kClothes[(r.clothesIndex + 5 + rng.Int(9)) % kClothes.size()];
  // Clothes the same hue as the backdrop would melt into it; step to the next colour.
  auto close = [](Rgb a, Rgb b) { return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) < 0.35; };
  // The yellow backdrop 0xFFD76E and the clothes 0xFFCB47 differ by (0 + 12 + 39) / 255 = 0.2,
  // under the limit of 0.35, so index 12 moves on to 15. The index changes along with the colour
  // because the signature and the outfit rule read it.
  if (close(r.clothes, r.backdrop)) {
    r.clothesIndex = (r.clothesIndex + 3) % static_cast<int>(kClothes.size());
    r.clothes = kClothes[r.clothesIndex];
  }
  r.hairStyle = static_cast<HairStyle>(female ? HairLongStraight + decks.femaleHair.Deal() : decks.maleHair.Deal());
  r.hairColorIndex = decks.hairColor.Deal();  // grey (index 8) and fun colours are added below, rarely
  // Grey suits the short men's cuts; on big or long styles it reads as a much older character.
  bool shortCut = r.hairStyle == HairBald || r.hairStyle == HairBuzz || r.hairStyle == HairCrop ||
                  r.hairStyle == HairSidePart || r.hairStyle == HairSlick;
  // A grey result can still be replaced by a fun colour on the next line, so the order of these
  // two decides which wins.
  if (!female && shortCut && rng.Chance(0.15)) r.hairColorIndex = 8;
  if (rng.Chance(female ? 0.12 : 0.05)) r.hairColorIndex = 9 + rng.Int(static_cast<int>(kFunHair.size()));
  // Indices 9 and up refer to the second palette: 11 picks kFunHair[2].
  r.hair = r.hairColorIndex < 9 ? kNaturalHair[r.hairColorIndex] : kFunHair[r.hairColorIndex - 9];
  // Very dark skin with the darkest hair still needs the hair to read against the face.
  if (r.skinIndex >= 7 && r.hairColorIndex == 0) r.hair = Hex(0x120D0B);
  r.flip = rng.Int(2);

  r.headW = female ? rng.Real(16.5, 18.5) : rng.Real(17.0, 19.5);
  // Height follows from width, so a wide head is also a tall one and the skull keeps its
  // proportions: 18 wide gives 20.2 to 23 high, both as half sizes.
  r.headH = r.headW * rng.Real(1.12, 1.28);
  r.jaw = female ? rng.Real(0.62, 0.78) : rng.Real(0.7, 0.9);
  r.chin = rng.Real(0.35, 0.7);

  // The second chance applies to the remaining 45 percent, so the shares are 55 percent open,
  // about 34 percent dots and 11 percent happy.
  r.eyes = static_cast<Eyes>(rng.Chance(0.55) ? EyesOpen : (rng.Chance(0.75) ? EyesDot : EyesHappy));
  r.eyeGap = rng.Real(6.8, 8.0);
  r.eyeSize = rng.Real(2.2, 2.7);
  r.iris = kIris[rng.Int(static_cast<int>(kIris.size()))];
  r.browArch = rng.Real(0.6, 1.6);
  r.browThick = female ? rng.Real(0.9, 1.3) : rng.Real(1.3, 2.0);
  r.browTilt = rng.Real(-0.6, 0.6);
  r.mouth = static_cast<Mouth>(rng.Int(5));
  r.mouthW = rng.Real(4.8, 6.4);
  r.lips =
      female && rng.Chance(0.5) ? Mix(Hex(0xD9485F), r.skin, rng.Real(0.1, 0.35)) : Mix(Hex(0xB5534A), r.skin, 0.3);

  // The conditional picks the probability: 0.7 for the two longer male styles and 0.3 for the
  // others. Female recipes stop at the first test and use no draw.
  if (!female && rng.Chance(r.hairStyle == HairManBun || r.hairStyle == HairMediumWavy ? 0.7 : 0.3))
    r.beard = static_cast<Beard>(1 + rng.Int(4));
  // A second chance for bald heads, so that most of them have some feature. It replaces whatever
  // beard the line above gave.
  if (!female && r.hairStyle == HairBald && rng.Chance(0.6)) r.beard = static_cast<Beard>(1 + rng.Int(3));
  // One draw is cut into bands: 15 percent round, 13 percent square, 3 percent sunglasses and the
  // remaining 69 percent none. Widening a band shifts the limits after it.
  double g = rng.Real(0, 1);
  r.glasses = g < 0.15 ? GlassesRound : g < 0.28 ? GlassesSquare : g < 0.31 ? GlassesSun : GlassesNone;

  // Hats sit on styles whose top they do not fight with.
  double h = rng.Real(0, 1);
  // Buns, puffs and raised styles reach above the skull, where a hat would cut through them, so
  // these styles keep HatNone.
  bool tallHair = r.hairStyle == HairAfro || r.hairStyle == HairBun || r.hairStyle == HairAfroPuff ||
                  r.hairStyle == HairManBun || r.hairStyle == HairQuiff || r.hairStyle == HairSpiky;
  if (!tallHair) {
    if (female) {
      r.hat = h < 0.1 ? HatBeanie : h < 0.2 ? HatHeadband : h < 0.32 ? HatFlower : h < 0.42 ? HatBow : HatNone;
    } else {
      r.hat = h < 0.1 ? HatBeanie : h < 0.2 ? HatCap : HatNone;
    }
  }
  // An offset of 7 to 11 keeps the hat from matching the clothes. It uses the index after the
  // backdrop correction, so this has to come later than that step.
  r.hatColor = kClothes[(r.clothesIndex + 7 + rng.Int(5)) % kClothes.size()];
  if (r.hat == HatFlower) r.hatColor = rng.Chance(0.5) ? Hex(0xFF7FA8) : Hex(0xFFE066);

  // Thresholds are cumulative. For a female recipe t = 0.5 passes 0.25 and 0.45 but lies below
  // 0.6, so it gives TopCrew.
  double t = rng.Real(0, 1);
  if (female) {
    r.top = t < 0.25   ? TopScoop
            : t < 0.45 ? TopVNeck
            : t < 0.6  ? TopCrew
            : t < 0.72 ? TopHoodie
            : t < 0.86 ? TopStripes
                       : TopCollar;
  } else {
    r.top = t < 0.2    ? TopCrew
            : t < 0.36 ? TopVNeck
            : t < 0.54 ? TopCollar
            : t < 0.7  ? TopHoodie
            : t < 0.84 ? TopStripes
                       : TopBlazer;
  }
  r.earrings = female ? rng.Chance(0.55) : rng.Chance(0.06);
  // Drawn for everybody, but DrawEarrings looks at it only for female characters who wear
  // earrings.
  r.hoops = rng.Chance(0.45);
  // The draw comes first in the condition, so it is used up for every skin tone. Swapping the
  // operands would change the sequence and with it the later avatars.
  r.freckles = rng.Chance(0.12) && r.skinIndex < 5;
  r.blush = female ? rng.Chance(0.75) : rng.Chance(0.2);
  r.lashes = female;
  // Limited to the scoop neck because DrawBody draws a necklace only within that neckline.
  r.necklace = female && r.top == TopScoop && rng.Chance(0.6);
  return r;
}

// ---------------------------------------------------------------------------------------------
// Drawing. Head centre (50, 45); y grows downwards.

constexpr double kCx = 50, kCy = 45;

// Adds the closed face outline to the path without painting it: DrawHead fills it, and DrawBeard
// clips to it so that a beard follows the same jaw. The path should be empty beforehand, or older
// shapes get filled or clipped along with it.
void FacePath(cairo_t* cr, const Recipe& r) {
  double w = r.headW, h = r.headH, jw = w * r.jaw;
  double top = kCy - h, bottom = kCy + h;
  double cheekY = kCy + h * 0.25;
  cairo_move_to(cr, kCx, top);
  cairo_curve_to(cr, kCx + w * 0.56, top, kCx + w, kCy - h * 0.55, kCx + w, kCy);
  // With headW 18, headH 22, jaw 0.8 and chin 0.5, jw is 14.4, so this curve ends at the jaw
  // corner 7.9 units from the centre at y = 67 - 1.32 = 65.7. The next curve rounds the chin
  // between the two corners.
  cairo_curve_to(cr, kCx + w, cheekY, kCx + jw, kCy + h * 0.62, kCx + jw * 0.55, bottom - h * 0.12 * r.chin);
  cairo_curve_to(cr, kCx + jw * 0.25, bottom, kCx - jw * 0.25, bottom, kCx - jw * 0.55, bottom - h * 0.12 * r.chin);
  cairo_curve_to(cr, kCx - jw, kCy + h * 0.62, kCx - w, cheekY, kCx - w, kCy);
  cairo_curve_to(cr, kCx - w, kCy - h * 0.55, kCx - w * 0.56, top, kCx, top);
  cairo_close_path(cr);
}

// The hairline: for a given x, where the hair stops growing downwards (y). Outside the face it runs
// down the sides; across the forehead the style decides its shape.
double Hairline(const Recipe& r, double x) {
  double w = r.headW, h = r.headH;
  double dx = (x - kCx) / w;        // -1 .. 1 across the face
  double side = r.flip ? -dx : dx;  // mirrored for asymmetric styles
  double fore = kCy - h * 0.48;     // where a plain hairline crosses the forehead
  double y = fore;
  switch (r.hairStyle) {
    case HairBuzz:
    case HairCrop:
    case HairSpiky:
    case HairAfro:
    case HairCurlyShort:
      // The cosine makes the line lowest in the middle of the forehead. With headH 22, fore is 45
      // - 10.56 = 34.44 and the centre lies at 35.94.
      y = fore + 1.5 * std::cos(dx * 1.4);
      break;
    case HairSidePart:
    case HairSlick:
    case HairQuiff:
      // A slanted line, 3 units above fore on one side and 1 below it on the other. flip decides
      // which side is which.
      y = fore - 1.0 + 2.0 * side;
      break;
    case HairMediumWavy:
    case HairManBun:
      y = fore + 1.0 + 1.5 * std::sin(dx * 6);
      break;
    case HairLongStraight:
    case HairLongCurly:
    case HairBraids:  // middle part
      y = fore + 2.5 * std::fabs(dx) + 1.0;
      break;
    case HairBob:
    case HairWavyBangs:
    case HairPixie:  // a fringe
      // A fringe: a fifth of headH lower than the plain line, with a fast cosine that waves its
      // lower edge.
      y = fore + h * 0.2 + 1.2 * std::cos(dx * 9);
      break;
    case HairSideSwept:
    case HairPonytail:
    case HairPigtails:
      // The clamp makes the sweep one-sided. At side = -1 it is 0 and the forehead stays open, and
      // from about side = 0.81 it is 1 and the hair hangs a further 0.22 of headH lower.
      y = fore + 1.0 + h * 0.22 * std::clamp(side * 0.8 + 0.35, 0.0, 1.0);
      break;
    case HairBun:
    case HairAfroPuff:
      y = fore + 0.5 + 1.0 * std::fabs(dx);
      break;
    default:
      break;
  }
  // Past the temples the hair comes down the sides to the ears (further for longer styles).
  double temple = std::clamp((std::fabs(dx) - 0.72) / 0.28, 0.0, 1.0);
  // The later tests override the earlier ones. The exception for HairMediumWavy comes last but
  // cannot clash with the female depth, since that style is dealt to male characters only.
  double sideDepth = kCy - h * 0.05;
  if (r.hairStyle == HairBuzz) sideDepth = kCy - h * 0.2;
  if (r.female) sideDepth = kCy + h * 0.3;
  if (r.hairStyle == HairMediumWavy) sideDepth = kCy + h * 0.1;
  // Squaring makes the line leave the forehead gently. At dx = 0.86 temple is 0.5, so the line has
  // come a quarter of the way down. From dx = 1 outwards the result is simply sideDepth.
  return y + (sideDepth - y) * temple * temple;
}

// Leaves the clip active, so the caller must wrap the call in cairo_save and cairo_restore. The
// region runs from above the picture down to the hairline, sampled every half unit, which is fine
// enough to look curved.
void ClipAboveHairline(cairo_t* cr, const Recipe& r) {
  cairo_move_to(cr, 0, -10);
  cairo_line_to(cr, 100, -10);
  for (double x = 100; x >= 0; x -= 0.5) cairo_line_to(cr, x, Hairline(r, x));
  cairo_close_path(cr);
  cairo_clip(cr);
}

// Long hair behind the head and over the shoulders.
void DrawHairBack(cairo_t* cr, const Recipe& r) {
  // Drawn before the body and head, so these shapes can run straight across behind the character
  // and only the parts that stick out remain visible. Styles without a case have no hair at the
  // back.
  double w = r.headW, h = r.headH;
  Rgb c = Darker(r.hair, 0.12);
  switch (r.hairStyle) {
    case HairLongStraight:
    case HairSideSwept:
    case HairWavyBangs: {
      double len = r.hairStyle == HairWavyBangs ? 80 : 86;
      cairo_move_to(cr, kCx - w - 3, kCy - h * 0.3);
      cairo_curve_to(cr, kCx - w - 6, kCy + h * 0.5, kCx - w - 5, len - 10, kCx - w - 2, len);
      if (r.hairStyle == HairWavyBangs) {
        // Four scallops replace the straight lower edge. With headW 18 the edge runs from x = 30
        // to 70, so each scallop is 10 wide and hangs 3 units below len, three quarters of the way
        // to its control points.
        for (int i = 0; i < 4; ++i) {
          double x0 = kCx - w - 2 + (2 * w + 4) * i / 4.0, x1 = kCx - w - 2 + (2 * w + 4) * (i + 1) / 4.0;
          cairo_curve_to(cr, x0 + 1, len + 4, x1 - 1, len + 4, x1, len);
        }
      } else {
        cairo_line_to(cr, kCx + w + 2, len);
      }
      cairo_curve_to(cr, kCx + w + 5, len - 10, kCx + w + 6, kCy + h * 0.5, kCx + w + 3, kCy - h * 0.3);
      cairo_close_path(cr);
      FillShaded(cr, c, kCy - h, len, 0.05, 0.25);
      // A few strands give the fall of the hair some texture.
      cairo_set_line_width(cr, 0.5);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      for (int s = -1; s <= 1; s += 2)
        for (int i = 0; i < 3; ++i) {
          double x0 = kCx + s * (w + 0.5 + i * 1.4);
          cairo_move_to(cr, x0, kCy + h * 0.1);
          cairo_curve_to(cr, x0 + s * 1.2, kCy + h * 0.6, x0 + s * 0.8, len - 12, x0 + s * 0.2, len - 4 - i * 2);
        }
      Set(cr, Darker(c, 0.3), 0.45);
      cairo_stroke(cr);
      break;
    }
    case HairLongCurly: {
      // The circles are about 2.9 units apart with a radius of 6.5, so they merge into one bumpy
      // mass on each side. The sine makes it widest halfway down.
      for (int i = 0; i < 14; ++i) {
        double t = i / 13.0;
        double y = kCy - h * 0.2 + t * 38;
        double spread = w + 5 + 3 * std::sin(t * 3.1);
        Ellipse(cr, kCx - spread, y, 6.5, 6.5);
        Ellipse(cr, kCx + spread, y, 6.5, 6.5);
      }
      Set(cr, c);
      cairo_fill(cr);
      break;
    }
    case HairBob: {
      cairo_move_to(cr, kCx - w - 4, kCy - h * 0.4);
      cairo_curve_to(cr, kCx - w - 6, kCy + h * 0.4, kCx - w - 4, kCy + h * 0.75, kCx - w + 2, kCy + h * 0.8);
      cairo_line_to(cr, kCx + w - 2, kCy + h * 0.8);
      cairo_curve_to(cr, kCx + w + 4, kCy + h * 0.75, kCx + w + 6, kCy + h * 0.4, kCx + w + 4, kCy - h * 0.4);
      cairo_close_path(cr);
      FillShaded(cr, c, kCy - h, kCy + h, 0.05, 0.2);
      break;
    }
    case HairBraids: {
      for (int s = -1; s <= 1; s += 2) {
        double x = kCx + s * (w + 1.5);
        // Beads 5.2 apart and 6.4 high overlap a little, which reads as the segments of a braid.
        for (int i = 0; i < 8; ++i) Ellipse(cr, x + s * 1.2, kCy + 2 + i * 5.2, 3.4, 3.2);
        Set(cr, c);
        cairo_fill(cr);
      }
      break;
    }
    case HairPonytail: {
      // The tail hangs on the side where Hairline sweeps the fringe lowest, since both follow
      // flip.
      double s = r.flip ? -1 : 1;
      cairo_move_to(cr, kCx + s * (w - 2), kCy - h * 0.8);
      cairo_curve_to(cr, kCx + s * (w + 14), kCy - h * 0.6, kCx + s * (w + 12), kCy + h * 0.6, kCx + s * (w + 4),
                     kCy + h * 1.2);
      cairo_curve_to(cr, kCx + s * (w + 7), kCy + h * 0.4, kCx + s * (w + 5), kCy - h * 0.2, kCx + s * (w - 2),
                     kCy - h * 0.3);
      cairo_close_path(cr);
      FillShaded(cr, c, kCy - h, kCy + h * 1.2, 0.08, 0.2);
      break;
    }
    case HairPigtails: {
      for (int s = -1; s <= 1; s += 2) {
        cairo_move_to(cr, kCx + s * (w - 1), kCy - h * 0.55);
        cairo_curve_to(cr, kCx + s * (w + 12), kCy - h * 0.55, kCx + s * (w + 11), kCy + h * 0.5, kCx + s * (w + 6),
                       kCy + h * 0.9);
        cairo_curve_to(cr, kCx + s * (w + 4), kCy + h * 0.3, kCx + s * (w + 2), kCy - h * 0.1, kCx + s * (w - 1),
                       kCy - h * 0.2);
        cairo_close_path(cr);
        FillShaded(cr, c, kCy - h, kCy + h, 0.08, 0.2);
        // Added after the hair has been filled, as it needs its own colour. In the same path it
        // would be painted as hair.
        Ellipse(cr, kCx + s * (w + 1.5), kCy - h * 0.45, 2.2, 2.2);  // hair tie
        Set(cr, r.clothes2);
        cairo_fill(cr);
      }
      break;
    }
    case HairMediumWavy: {  // over the ears, ending at the jaw line
      cairo_move_to(cr, kCx - w - 2.5, kCy - h * 0.3);
      cairo_curve_to(cr, kCx - w - 3.5, kCy + h * 0.1, kCx - w - 2.5, kCy + h * 0.25, kCx - w + 0.5, kCy + h * 0.3);
      cairo_line_to(cr, kCx + w - 0.5, kCy + h * 0.3);
      cairo_curve_to(cr, kCx + w + 2.5, kCy + h * 0.25, kCx + w + 3.5, kCy + h * 0.1, kCx + w + 2.5, kCy - h * 0.3);
      cairo_close_path(cr);
      FillShaded(cr, c, kCy - h, kCy + h, 0.05, 0.2);
      break;
    }
    default:
      break;
  }
}

// Volume above the head that is part of the style (drawn before the cap so the cap's edge stays clean).
void DrawHairVolume(cairo_t* cr, const Recipe& r) {
  // Each case only builds a path, and the fill after the switch paints it with one gradient for
  // all styles. Styles without extra volume return before that fill.
  double w = r.headW, h = r.headH;
  switch (r.hairStyle) {
    case HairAfro:  // a big rounded shape with a soft curly edge
      Ellipse(cr, kCx, kCy - h * 0.45, w + 8, h * 0.92);
      for (int i = 0; i < 18; ++i) {
        // Angles run from 0.92 pi to 2.08 pi. With y growing downwards that goes from just below
        // the left side over the top to just below the right, so the curls skip the underside.
        double a = M_PI * 0.92 + M_PI * 1.16 * i / 17.0;
        Ellipse(cr, kCx + (w + 7.5) * std::cos(a), kCy - h * 0.45 + (h * 0.9) * std::sin(a), 3.4, 3.4);
      }
      break;
    case HairAfroPuff:
      Ellipse(cr, kCx, kCy - h - 5, 10, 8.5);
      break;
    case HairBun:
      Ellipse(cr, kCx, kCy - h - 3.5, 7.5, 6.5);
      break;
    case HairManBun:
      Ellipse(cr, kCx, kCy - h - 2.5, 5.5, 4.5);
      break;
    case HairCurlyShort:
    case HairLongCurly:
      for (int i = 0; i <= 10; ++i) {
        // From pi to 2 pi is the upper half circle on a y axis that grows downwards, so the curls
        // run from ear to ear over the crown.
        double a = M_PI + M_PI * i / 10.0;
        Ellipse(cr, kCx + (w + 1) * std::cos(a), kCy - h * 0.15 + (h * 0.9 + 1) * std::sin(a), 4.5, 4.5);
      }
      break;
    case HairSpiky:
      for (int i = 0; i < 7; ++i) {
        double x = kCx - w * 0.85 + i * (w * 1.7 / 6);
        // The cosine lifts the bases in the middle to follow the skull. With headW 18 and headH 22
        // the middle tip lies at y = 16.5 and the cap drawn later reaches up to 20.1, so the
        // spikes stand out by 3.6 units while their bases are hidden.
        double base = kCy - h * 0.75 - 3 * std::cos((x - kCx) / w);
        cairo_move_to(cr, x - 4, base + 3);
        cairo_line_to(cr, x + (i - 3) * 0.8, base - 7 - 2 * std::cos((x - kCx) / w * 1.5));
        cairo_line_to(cr, x + 4, base + 3);
        cairo_close_path(cr);
      }
      break;
    case HairQuiff: {
      double s = r.flip ? -1 : 1;
      cairo_move_to(cr, kCx - s * w * 0.9, kCy - h * 0.6);
      cairo_curve_to(cr, kCx - s * w * 0.6, kCy - h - 8, kCx + s * w * 0.7, kCy - h - 10, kCx + s * w * 1.02,
                     kCy - h * 0.55);
      cairo_close_path(cr);
      break;
    }
    default:
      return;
  }
  FillShaded(cr, r.hair, kCy - h - 12, kCy, 0.1, 0.12);
}

// How far the hair stands off the skull.
double CapThickness(const Recipe& r) {
  // Shared by DrawHairCap and the headband in DrawHat, so the band ends where the hair does.
  // Changing a value here moves both.
  switch (r.hairStyle) {
    case HairBuzz:
      return 0.8;
    case HairAfro:
      return 4.0;
    case HairSlick:
    case HairPixie:
      return 1.6;
    case HairLongStraight:
    case HairSideSwept:
    case HairWavyBangs:
    case HairBob:
      return 2.8;
    default:
      return 2.2;
  }
}

// The hair cap over the top of the head, clipped at the hairline.
void DrawHairCap(cairo_t* cr, const Recipe& r) {
  double w = r.headW, h = r.headH;
  if (r.hairStyle == HairBald) {  // a soft shine on the crown instead
    Ellipse(cr, kCx - w * 0.2, kCy - h * 0.78, w * 0.42, h * 0.14);
    Set(cr, {1, 1, 1}, 0.16);
    cairo_fill(cr);
    return;
  }
  // Drawn after the face, so a fringe can cover the brows. An ellipse a little larger than the
  // skull is cut off by the hairline, which gives every style its front edge from one simple
  // shape.
  double thick = CapThickness(r);
  cairo_save(cr);
  ClipAboveHairline(cr, r);
  // With headW 18, headH 22 and thickness 2.2, the ellipse reaches up to y = 45 - 1.76 - 23.1 =
  // 20.1, about 3 units above the top of the head at 23.
  Ellipse(cr, kCx, kCy - h * 0.08, w + thick, h * 0.95 + thick);
  if (r.hairStyle == HairBuzz) {
    // Mixing in skin colour lets the scalp show through the very short hair.
    Set(cr, Mix(r.hair, r.skin, 0.35));
    cairo_fill(cr);
  } else {
    FillShaded(cr, r.hair, kCy - h - thick, kCy, 0.12, 0.1);
  }
  // A soft sheen across the crown.
  if (r.hairStyle != HairBuzz && r.hairStyle != HairAfro) {
    cairo_set_line_width(cr, 1.6);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    double s = r.flip ? -1 : 1;
    cairo_move_to(cr, kCx - s * w * 0.45, kCy - h * 0.82);
    cairo_curve_to(cr, kCx - s * w * 0.1, kCy - h * 0.98, kCx + s * w * 0.25, kCy - h * 0.97, kCx + s * w * 0.5,
                   kCy - h * 0.84);
    Set(cr, {1, 1, 1}, 0.18);
    cairo_stroke(cr);
  }
  // Ends the hairline clip. The part line below is stroked without it.
  cairo_restore(cr);
  // A side part line for the parted styles.
  if (r.hairStyle == HairSidePart || r.hairStyle == HairSideSwept) {
    // The part lies on the side away from the sweep, where Hairline keeps the hair highest.
    double s = r.flip ? -1 : 1;
    cairo_move_to(cr, kCx - s * w * 0.35, kCy - h * 0.95);
    cairo_curve_to(cr, kCx - s * w * 0.3, kCy - h * 0.75, kCx - s * w * 0.28, kCy - h * 0.6, kCx - s * w * 0.3,
                   kCy - h * 0.5);
    cairo_set_line_width(cr, 0.7);
    Set(cr, Darker(r.hair, 0.35), 0.7);
    cairo_stroke(cr);
  }
}

void DrawBody(cairo_t* cr, const Recipe& r) {
  // Follows the chin, so a taller head pushes the shoulders down: headH 22 gives 45 + 22 + 6 = 73.
  double shoulderY = kCy + r.headH + 6;
  double half = r.female ? 30 : 34;
  // Neck, with a shadow under the jaw.
  cairo_rectangle(cr, kCx - 6.5, kCy + r.headH * 0.5, 13, 16);
  Set(cr, Darker(r.skin, 0.08));
  cairo_fill(cr);
  Ellipse(cr, kCx, kCy + r.headH * 0.8, 7, 3.5);
  Set(cr, Darker(r.skin, 0.25), 0.35);
  cairo_fill(cr);

  // Only builds the outline. It runs down to y = 102, beyond the disc, so the clip in DrawAvatar
  // cuts the body off along the round edge.
  auto torso = [&](double inset) {
    cairo_move_to(cr, kCx - half + inset, 102);
    cairo_curve_to(cr, kCx - half + inset, shoulderY + 4, kCx - half * 0.7, shoulderY - 1, kCx - 8, shoulderY - 2);
    cairo_line_to(cr, kCx + 8, shoulderY - 2);
    cairo_curve_to(cr, kCx + half * 0.7, shoulderY - 1, kCx + half - inset, shoulderY + 4, kCx + half - inset, 102);
    cairo_close_path(cr);
  };
  torso(0);
  // Keeps the path, because the stripes need the torso outline as their clip. Each branch below
  // has to leave the path empty, or the seams would be stroked together with the whole outline.
  FillShaded(cr, r.clothes, shoulderY - 2, 100, 0.12, 0.12, true);
  if (r.top == TopStripes) {
    cairo_save(cr);
    cairo_clip(cr);
    // Bands 2.6 high every 6 units across the full width, trimmed to the torso by the clip.
    for (double y = shoulderY + 3; y < 102; y += 6) cairo_rectangle(cr, 0, y, 100, 2.6);
    Set(cr, r.clothes2, 0.9);
    cairo_fill(cr);
    cairo_restore(cr);
  } else {
    cairo_new_path(cr);
  }

  // Where the arms meet the body: two soft seams that keep the torso from looking like a plain slab.
  cairo_set_line_width(cr, 0.8);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (int s = -1; s <= 1; s += 2) {
    cairo_move_to(cr, kCx + s * (half - 8), shoulderY + 4);
    cairo_curve_to(cr, kCx + s * (half - 9.5), shoulderY + 10, kCx + s * (half - 9.5), shoulderY + 16,
                   kCx + s * (half - 9), 102);
  }
  Set(cr, Darker(r.clothes, 0.3), 0.35);
  cairo_stroke(cr);

  // Necklines are not cut out of the clothes. Each case paints skin over the finished torso and
  // then adds collar, strings or jewellery on top, so the order within a case matters.
  Rgb dark = Darker(r.clothes, 0.25);
  switch (r.top) {
    case TopCrew:
    case TopStripes:
      Ellipse(cr, kCx, shoulderY - 1.5, 8.5, 4.5);
      Set(cr, Darker(r.skin, 0.04));
      cairo_fill(cr);
      cairo_save(cr);  // the ribbed collar: only the lower rim shows
      cairo_translate(cr, kCx, shoulderY - 1.5);
      cairo_scale(cr, 8.5, 4.5);
      cairo_arc(cr, 0, 0, 1, M_PI * 0.05, M_PI * 0.95);
      // Restored before the stroke so that the pen keeps an even width. Under the 8.5 by 4.5 scale
      // the rim would be thick and uneven.
      cairo_restore(cr);
      cairo_set_line_width(cr, 1.4);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      Set(cr, dark, 0.7);
      cairo_stroke(cr);
      break;
    case TopVNeck:
      cairo_move_to(cr, kCx - 8.5, shoulderY - 2);
      cairo_line_to(cr, kCx, shoulderY + 8);
      cairo_line_to(cr, kCx + 8.5, shoulderY - 2);
      cairo_close_path(cr);
      Set(cr, Darker(r.skin, 0.04));
      cairo_fill_preserve(cr);
      cairo_set_line_width(cr, 1.4);
      Set(cr, dark);
      cairo_stroke(cr);
      break;
    case TopScoop:
      cairo_move_to(cr, kCx - 11, shoulderY - 1.5);
      cairo_curve_to(cr, kCx - 9, shoulderY + 8, kCx + 9, shoulderY + 8, kCx + 11, shoulderY - 1.5);
      cairo_close_path(cr);
      Set(cr, Darker(r.skin, 0.04));
      cairo_fill(cr);
      if (r.necklace) {
        cairo_move_to(cr, kCx - 7, shoulderY - 1);
        cairo_curve_to(cr, kCx - 5, shoulderY + 5, kCx + 5, shoulderY + 5, kCx + 7, shoulderY - 1);
        cairo_set_line_width(cr, 0.7);
        Set(cr, Hex(0xF3C94B));
        cairo_stroke(cr);
        Ellipse(cr, kCx, shoulderY + 4.2, 1.4, 1.6);
        Set(cr, r.clothes2);
        cairo_fill(cr);
      }
      break;
    case TopCollar:
    case TopBlazer: {
      // The two tops share the neck opening and collar points below. The blazer first adds a white
      // shirt, a tie in the accent colour and the lapels, layered in that order.
      Rgb shirt = r.top == TopBlazer ? Hex(0xF7F7F2) : Lighter(r.clothes, 0.15);
      if (r.top == TopBlazer) {  // shirt front and lapels
        cairo_move_to(cr, kCx - 9, shoulderY - 2);
        cairo_line_to(cr, kCx + 9, shoulderY - 2);
        cairo_line_to(cr, kCx + 5, 102);
        cairo_line_to(cr, kCx - 5, 102);
        cairo_close_path(cr);
        Set(cr, shirt);
        cairo_fill(cr);
        cairo_move_to(cr, kCx - 1.6, shoulderY + 3);
        cairo_line_to(cr, kCx + 1.6, shoulderY + 3);
        cairo_line_to(cr, kCx + 2.2, 96);
        cairo_line_to(cr, kCx, 99);
        cairo_line_to(cr, kCx - 2.2, 96);
        cairo_close_path(cr);
        Set(cr, r.clothes2);
        cairo_fill(cr);
        for (int s = -1; s <= 1; s += 2) {
          cairo_move_to(cr, kCx + s * 9, shoulderY - 2);
          cairo_line_to(cr, kCx + s * 3.5, 96);
          cairo_line_to(cr, kCx + s * 12, 84);
          cairo_close_path(cr);
          Set(cr, Darker(r.clothes, 0.15));
          cairo_fill(cr);
        }
      }
      Ellipse(cr, kCx, shoulderY - 1.5, 7.5, 3.8);
      Set(cr, Darker(r.skin, 0.04));
      cairo_fill(cr);
      for (int s = -1; s <= 1; s += 2) {  // collar points
        cairo_move_to(cr, kCx + s * 8.5, shoulderY - 3.5);
        cairo_line_to(cr, kCx + s * 0.6, shoulderY + 3);
        cairo_line_to(cr, kCx + s * 6.5, shoulderY + 5.5);
        cairo_line_to(cr, kCx + s * 11, shoulderY + 0.5);
        cairo_close_path(cr);
        Set(cr, shirt);
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, 0.6);
        Set(cr, Darker(shirt, 0.25));
        cairo_stroke(cr);
      }
      break;
    }
    case TopHoodie: {
      // The hood lies around the neck; two strings hang from it.
      cairo_move_to(cr, kCx - 14, shoulderY - 3);
      cairo_curve_to(cr, kCx - 13, shoulderY + 8, kCx + 13, shoulderY + 8, kCx + 14, shoulderY - 3);
      cairo_curve_to(cr, kCx + 9, shoulderY + 1, kCx - 9, shoulderY + 1, kCx - 14, shoulderY - 3);
      cairo_close_path(cr);
      Set(cr, Darker(r.clothes, 0.15));
      cairo_fill(cr);
      // Covers the middle of the hood with skin, which turns the filled shape into an opening for
      // the neck.
      Ellipse(cr, kCx, shoulderY - 2.5, 8, 3.2);
      Set(cr, r.skin);
      cairo_fill(cr);
      cairo_set_line_width(cr, 1.0);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      for (int s = -1; s <= 1; s += 2) {
        cairo_move_to(cr, kCx + s * 4, shoulderY + 4);
        cairo_line_to(cr, kCx + s * 4.5, shoulderY + 13);
      }
      Set(cr, Lighter(r.clothes2, 0.3));
      cairo_stroke(cr);
      break;
    }
  }
}

void DrawEars(cairo_t* cr, const Recipe& r) {
  for (int s = -1; s <= 1; s += 2) {
    // Centred half a unit inside the edge of the head. DrawHead paints later and covers the inner
    // part, so only the outer part of the ear shows.
    double x = kCx + s * (r.headW - 0.5), y = kCy + 1.5;
    Ellipse(cr, x, y, 3.4, 4.6);
    Set(cr, Darker(r.skin, 0.05));
    cairo_fill(cr);
    Ellipse(cr, x + s * 0.6, y, 1.6, 2.6);
    Set(cr, Darker(r.skin, 0.2), 0.5);
    cairo_fill(cr);
  }
}

void DrawEarrings(cairo_t* cr, const Recipe& r) {
  if (!r.earrings) return;
  Rgb gold = Hex(0xF3C94B);
  for (int s = -1; s <= 1; s += 2) {
    double x = kCx + s * (r.headW - 0.2), y = kCy + 6.2;
    if (r.hoops && r.female) {
      cairo_new_sub_path(cr);
      // The centre lies one radius below the anchor point, so the hoop hangs from the lobe and is
      // not centred on it.
      cairo_arc(cr, x, y + 2.6, 2.6, 0, 2 * M_PI);
      cairo_set_line_width(cr, 0.9);
      Set(cr, gold);
      cairo_stroke(cr);
    } else {
      Ellipse(cr, x, y, 1.2, 1.2);
      Set(cr, r.female ? Lighter(r.clothes2, 0.2) : gold);
      cairo_fill(cr);
    }
  }
}

void DrawHead(cairo_t* cr, const Recipe& r) {
  FacePath(cr, r);
  // The bright centre is shifted up and to the left of the face, as if lit from there. The outer
  // circle reaches 1.15 times headH, so the face ends before the darkest tone.
  cairo_pattern_t* p = cairo_pattern_create_radial(kCx - 4, kCy - 8, 2, kCx, kCy, r.headH * 1.15);
  Rgb a = Lighter(r.skin, 0.08), b = Darker(r.skin, 0.1);
  cairo_pattern_add_color_stop_rgb(p, 0, a.r, a.g, a.b);
  cairo_pattern_add_color_stop_rgb(p, 1, b.r, b.g, b.b);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

void DrawFace(cairo_t* cr, const Recipe& r) {
  // DrawGlasses repeats this height as kCy + 1.0, and both have to change together or the lenses
  // slip off the eyes.
  double eyeY = kCy + 1.0;
  // A bald head shows no hair to match, so its brows are a dark tone derived from the skin.
  Rgb browColor = r.hairStyle == HairBald ? Mix(Darker(r.skin, 0.5), Hex(0x2A1E1A), 0.5) : Darker(r.hair, 0.2);
  if (r.hairColorIndex >= 6 && r.hairColorIndex < 9) browColor = Darker(r.hair, 0.4);  // pale hair, readable brows

  if (r.blush) {
    for (int s = -1; s <= 1; s += 2) {
      cairo_pattern_t* p =
          cairo_pattern_create_radial(kCx + s * (r.eyeGap + 3), eyeY + 6, 0, kCx + s * (r.eyeGap + 3), eyeY + 6, 4.2);
      cairo_pattern_add_color_stop_rgba(p, 0, 1.0, 0.45, 0.5, r.skinIndex >= 6 ? 0.12 : 0.3);
      cairo_pattern_add_color_stop_rgba(p, 1, 1.0, 0.45, 0.5, 0);
      cairo_set_source(cr, p);
      // Paints the whole clip area, but the gradient has faded to full transparency at radius 4.2
      // and stays so beyond it, which leaves just a soft round spot.
      cairo_paint(cr);
      cairo_pattern_destroy(p);
    }
  }
  if (r.freckles) {
    Set(cr, Darker(r.skin, 0.3), 0.55);
    const double pts[][2] = {{-1.2, 0}, {0.3, 1.3}, {1.6, -0.2}, {0.6, -1.3}, {2.4, 1.1}};
    for (int s = -1; s <= 1; s += 2)
      for (auto& q : pts) Ellipse(cr, kCx + s * (r.eyeGap + 1 + q[0]), eyeY + 5 + q[1], 0.42, 0.42);
    // A single fill for all freckles: the colour is translucent, and separate fills would darken
    // any overlap.
    cairo_fill(cr);
  }

  // Eyes.
  for (int s = -1; s <= 1; s += 2) {
    // s is -1 for the left eye and 1 for the right. Multiplying offsets by s mirrors them
    // outwards, while the highlights use plain offsets so that both eyes catch the light from the
    // same side.
    double x = kCx + s * r.eyeGap;
    switch (r.eyes) {
      case EyesDot:
        Ellipse(cr, x, eyeY, r.eyeSize * 0.85, r.eyeSize * 1.05);
        Set(cr, Hex(0x2A1E1A));
        cairo_fill(cr);
        Ellipse(cr, x + 0.6, eyeY - 0.8, 0.7, 0.7);
        Set(cr, {1, 1, 1});
        cairo_fill(cr);
        break;
      case EyesOpen: {
        double ew = r.eyeSize * 1.35, eh = r.eyeSize * 1.0;
        Ellipse(cr, x, eyeY, ew, eh);
        Set(cr, {1, 1, 1});
        cairo_fill(cr);
        cairo_save(cr);
        Ellipse(cr, x, eyeY, ew, eh);
        // Confines iris and pupil to the white of the eye. For eyeSize 2.4 the white is 3.24 by
        // 2.4 and the iris has radius 2.28, so white shows mainly left and right of it.
        cairo_clip(cr);
        Ellipse(cr, x, eyeY + 0.1, eh * 0.95, eh * 0.95);
        Set(cr, r.iris);
        cairo_fill(cr);
        Ellipse(cr, x, eyeY + 0.1, eh * 0.5, eh * 0.5);
        Set(cr, Hex(0x15100E));
        cairo_fill(cr);
        Ellipse(cr, x + 0.55, eyeY - 0.55, 0.55, 0.55);
        Set(cr, {1, 1, 1});
        cairo_fill(cr);
        cairo_restore(cr);
        // Upper lid line.
        cairo_save(cr);
        cairo_translate(cr, x, eyeY);
        cairo_scale(cr, ew, eh);
        // Just the upper part of the ellipse, as angles between pi and 2 pi point upwards here.
        cairo_arc(cr, 0, 0, 1, M_PI * 1.05, M_PI * 1.95);
        cairo_restore(cr);
        cairo_set_line_width(cr, r.female ? 0.95 : 0.7);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        Set(cr, Hex(0x2A1E1A));
        cairo_stroke(cr);
        break;
      }
      case EyesHappy:
        cairo_move_to(cr, x - r.eyeSize * 1.1, eyeY + 0.6);
        cairo_curve_to(cr, x - r.eyeSize * 0.5, eyeY - r.eyeSize * 0.9, x + r.eyeSize * 0.5, eyeY - r.eyeSize * 0.9,
                       x + r.eyeSize * 1.1, eyeY + 0.6);
        cairo_set_line_width(cr, 1.1);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        Set(cr, Hex(0x2A1E1A));
        cairo_stroke(cr);
        break;
    }
    if (r.lashes) {
      // The lashes start at the outer corner, which lies further out for open eyes because those
      // are drawn wider than eyeSize.
      double ex = x + s * r.eyeSize * (r.eyes == EyesOpen ? 1.3 : 1.0);
      double ey = eyeY - r.eyeSize * (r.eyes == EyesOpen ? 0.45 : 0.55);
      cairo_move_to(cr, ex - s * 0.3, ey + 0.2);
      cairo_line_to(cr, ex + s * 1.0, ey - 0.8);
      cairo_move_to(cr, ex - s * 1.1, ey - 0.45);
      cairo_line_to(cr, ex - s * 0.2, ey - 1.5);
      cairo_set_line_width(cr, 0.6);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      Set(cr, Hex(0x2A1E1A));
      cairo_stroke(cr);
    }
    // Brow.
    double by = eyeY - 5.2 - (r.eyes == EyesOpen ? 0.3 : 0);
    double inner = x - s * 2.8, outer = x + s * 3.0;
    cairo_move_to(cr, inner, by + 0.3 + r.browTilt * 0.5);
    cairo_curve_to(cr, inner + s * 1.5, by - r.browArch, outer - s * 1.5, by - r.browArch, outer,
                   by + 0.6 - r.browTilt * 0.3);
    cairo_set_line_width(cr, r.browThick);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    Set(cr, browColor);
    cairo_stroke(cr);
  }

  // Nose: a soft shadow and a small highlight.
  double noseY = eyeY + 6;
  cairo_move_to(cr, kCx - 1.6, noseY + 0.4);
  cairo_curve_to(cr, kCx - 0.8, noseY + 1.6, kCx + 0.8, noseY + 1.6, kCx + 1.6, noseY + 0.4);
  cairo_set_line_width(cr, 0.9);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  Set(cr, Darker(r.skin, 0.3), 0.55);
  cairo_stroke(cr);
  Ellipse(cr, kCx + 0.2, noseY - 1.6, 0.9, 1.3);
  Set(cr, {1, 1, 1}, 0.12);
  cairo_fill(cr);
}

void DrawBeard(cairo_t* cr, const Recipe& r) {
  double w = r.headW, h = r.headH;
  // Pale beards vanish into light skin and read as a smudge: they are drawn a good deal darker.
  bool pale = r.hairColorIndex >= 5 && r.hairColorIndex < 9;
  Rgb c = pale ? Darker(r.hair, 0.32) : r.hair;
  // DrawMouth works from the same height. Moving one without the other would take the mouth out of
  // the gap left in the beard.
  double mouthY = kCy + h * 0.52;
  switch (r.beard) {
    case BeardFull:
    case BeardStubble: {
      cairo_save(cr);
      FacePath(cr, r);
      // Lets the beard shape below be drawn roughly, a little beyond the jaw, while its visible
      // edge follows the face exactly.
      cairo_clip(cr);
      // The beard: the lower face below a line from ear to ear, with room around the mouth.
      cairo_move_to(cr, kCx - w - 1, kCy + 1);
      cairo_curve_to(cr, kCx - w * 0.7, kCy + h * 0.3, kCx - w * 0.45, kCy + h * 0.35, kCx - w * 0.3, kCy + h * 0.33);
      cairo_curve_to(cr, kCx - w * 0.1, kCy + h * 0.28, kCx + w * 0.1, kCy + h * 0.28, kCx + w * 0.3, kCy + h * 0.33);
      cairo_curve_to(cr, kCx + w * 0.45, kCy + h * 0.35, kCx + w * 0.7, kCy + h * 0.3, kCx + w + 1, kCy + 1);
      cairo_line_to(cr, kCx + w + 1, kCy + h + 2);
      cairo_line_to(cr, kCx - w - 1, kCy + h + 2);
      cairo_close_path(cr);
      if (r.beard == BeardFull) {
        FillShaded(cr, c, kCy, kCy + h, 0.05, 0.1);
        // A patch of skin that keeps the lips readable against a dense beard. DrawMouth paints
        // into it afterwards.
        Ellipse(cr, kCx, mouthY + 0.8, r.mouthW * 0.8, 2.6);
        Set(cr, r.skin);
        cairo_fill(cr);
      } else {
        // Translucent and unshaded, so the skin shows through and the same shape reads as stubble.
        Set(cr, c, 0.28);
        cairo_fill(cr);
      }
      cairo_restore(cr);
      break;
    }
    case BeardGoatee:
      cairo_move_to(cr, kCx - 4.5, mouthY + 2.2);
      cairo_curve_to(cr, kCx - 4.5, kCy + h * 0.95, kCx + 4.5, kCy + h * 0.95, kCx + 4.5, mouthY + 2.2);
      cairo_curve_to(cr, kCx + 2, mouthY + 3.4, kCx - 2, mouthY + 3.4, kCx - 4.5, mouthY + 2.2);
      cairo_close_path(cr);
      Set(cr, c);
      cairo_fill(cr);
      break;
    default:
      break;
  }
  // A full beard and a goatee include the moustache. Stubble does not, and BeardNone passes
  // through without drawing anything.
  if (r.beard == BeardFull || r.beard == BeardGoatee || r.beard == BeardMustache) {
    double my = mouthY - 2.2;
    cairo_move_to(cr, kCx, my - 0.6);
    cairo_curve_to(cr, kCx + 2.5, my - 1.6, kCx + 5.5, my - 1.0, kCx + 6.5, my + 1.4);
    cairo_curve_to(cr, kCx + 4.5, my + 0.9, kCx + 2.0, my + 1.0, kCx, my + 0.9);
    cairo_curve_to(cr, kCx - 2.0, my + 1.0, kCx - 4.5, my + 0.9, kCx - 6.5, my + 1.4);
    cairo_curve_to(cr, kCx - 5.5, my - 1.0, kCx - 2.5, my - 1.6, kCx, my - 0.6);
    cairo_close_path(cr);
    Set(cr, Darker(c, 0.08));
    cairo_fill(cr);
  }
}

void DrawMouth(cairo_t* cr, const Recipe& r) {
  // A moustache sits just above the lips, so the mouth moves down slightly to stay clear of it.
  double y = kCy + r.headH * 0.52 + (r.beard == BeardMustache || r.beard == BeardFull ? 0.6 : 0);
  double mw = r.mouthW;
  Rgb line = Darker(r.lips, 0.35);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  switch (r.mouth) {
    case MouthSmile:
    case MouthSmallSmile: {
      double ww = r.mouth == MouthSmallSmile ? mw * 0.7 : mw;
      cairo_move_to(cr, kCx - ww, y - 0.6);
      cairo_curve_to(cr, kCx - ww * 0.5, y + 2.8, kCx + ww * 0.5, y + 2.8, kCx + ww, y - 0.6);
      cairo_set_line_width(cr, 1.2);
      Set(cr, r.female ? r.lips : line);
      cairo_stroke(cr);
      break;
    }
    case MouthSmirk: {
      double s = r.flip ? -1 : 1;
      cairo_move_to(cr, kCx - s * mw * 0.8, y + 0.3);
      cairo_curve_to(cr, kCx - s * mw * 0.2, y + 2.0, kCx + s * mw * 0.5, y + 1.6, kCx + s * mw, y - 1.0);
      cairo_set_line_width(cr, 1.2);
      Set(cr, r.female ? r.lips : line);
      cairo_stroke(cr);
      break;
    }
    case MouthOpen:
    case MouthGrin: {
      // The lowest point of the curve is y + 0.75 * depth - 0.2, which is y + 3.25 for an open
      // mouth and y + 2.35 for a grin.
      double depth = r.mouth == MouthOpen ? 4.6 : 3.4;
      cairo_move_to(cr, kCx - mw, y - 0.8);
      cairo_curve_to(cr, kCx - mw * 0.9, y + depth, kCx + mw * 0.9, y + depth, kCx + mw, y - 0.8);
      cairo_curve_to(cr, kCx + mw * 0.4, y - 0.1, kCx - mw * 0.4, y - 0.1, kCx - mw, y - 0.8);
      cairo_close_path(cr);
      Set(cr, Hex(0x7A2E2A));
      cairo_fill_preserve(cr);
      cairo_save(cr);
      // Teeth and tongue are larger than the gap between the lips, and this clip trims them to it.
      // The tongue is centred at y + 4.6, below the lip, so just its upper edge shows.
      cairo_clip(cr);
      cairo_rectangle(cr, kCx - mw, y - 2, 2 * mw, 2.9);  // upper teeth
      Set(cr, {1, 1, 1});
      cairo_fill(cr);
      if (r.mouth == MouthOpen) {
        Ellipse(cr, kCx, y + depth, mw * 0.55, 2.2);  // tongue
        Set(cr, Hex(0xE87A7A));
        cairo_fill(cr);
      }
      cairo_restore(cr);
      if (r.female) {
        cairo_move_to(cr, kCx - mw, y - 0.8);
        cairo_curve_to(cr, kCx - mw * 0.9, y + depth, kCx + mw * 0.9, y + depth, kCx + mw, y - 0.8);
        cairo_set_line_width(cr, 0.9);
        Set(cr, r.lips);
        cairo_stroke(cr);
      }
      break;
    }
  }
}

void DrawGlasses(cairo_t* cr, const Recipe& r) {
  if (r.glasses == GlassesNone) return;
  double y = kCy + 1.0, gap = r.eyeGap;
  // Half sizes of a lens. The smallest eyeGap is 6.8 and the widest lens 4.8, so at least 2 units
  // remain on each side of the nose for the bridge.
  double rw = r.glasses == GlassesRound ? 4.2 : 4.8, rh = r.glasses == GlassesRound ? 4.2 : 3.6;
  Rgb frame = r.glasses == GlassesSun ? Hex(0x1E1E24) : (r.female ? Darker(r.clothes2, 0.2) : Hex(0x2E2A2A));
  for (int s = -1; s <= 1; s += 2) {
    double x = kCx + s * gap;
    cairo_new_sub_path(cr);
    if (r.glasses == GlassesRound) {
      cairo_arc(cr, x, y, rw, 0, 2 * M_PI);
    } else {
      double rad = 1.4;
      // Cairo joins consecutive arcs with straight lines, so four quarter circles in clockwise
      // order are enough for a rounded rectangle.
      cairo_arc(cr, x + rw - rad, y - rh + rad, rad, -M_PI / 2, 0);
      cairo_arc(cr, x + rw - rad, y + rh - rad, rad, 0, M_PI / 2);
      cairo_arc(cr, x - rw + rad, y + rh - rad, rad, M_PI / 2, M_PI);
      cairo_arc(cr, x - rw + rad, y - rh + rad, rad, M_PI, 1.5 * M_PI);
      cairo_close_path(cr);
    }
    if (r.glasses == GlassesSun) {
      cairo_pattern_t* p = cairo_pattern_create_linear(0, y - rh, 0, y + rh);
      cairo_pattern_add_color_stop_rgb(p, 0, 0.12, 0.14, 0.2);
      cairo_pattern_add_color_stop_rgb(p, 1, 0.3, 0.34, 0.45);
      cairo_set_source(cr, p);
      // Opaque, so sunglasses hide the eyes completely. Clear lenses get only a faint white tint.
      // The path is kept in both cases for the frame stroke.
      cairo_fill_preserve(cr);
      cairo_pattern_destroy(p);
    } else {
      Set(cr, {1, 1, 1}, 0.18);
      cairo_fill_preserve(cr);
    }
    cairo_set_line_width(cr, 1.0);
    Set(cr, frame);
    cairo_stroke(cr);
    // Glint.
    cairo_move_to(cr, x - rw * 0.45, y - rh * 0.2);
    cairo_line_to(cr, x - rw * 0.1, y - rh * 0.6);
    cairo_set_line_width(cr, 0.7);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    Set(cr, {1, 1, 1}, 0.6);
    cairo_stroke(cr);
  }
  // The bridge joins the inner edges of the lenses, at x = 46.7 and 53.3 for round glasses with a
  // gap of 7.5. The two lines after it are the arms, running to the sides of the head.
  cairo_move_to(cr, kCx - gap + rw, y - 0.6);
  cairo_curve_to(cr, kCx - 1.5, y - 2.0, kCx + 1.5, y - 2.0, kCx + gap - rw, y - 0.6);
  cairo_move_to(cr, kCx - gap - rw, y - 0.5);
  cairo_line_to(cr, kCx - r.headW + 0.5, y - 1.2);
  cairo_move_to(cr, kCx + gap + rw, y - 0.5);
  cairo_line_to(cr, kCx + r.headW - 0.5, y - 1.2);
  cairo_set_line_width(cr, 1.0);
  Set(cr, frame);
  cairo_stroke(cr);
}

void DrawHat(cairo_t* cr, const Recipe& r) {
  double w = r.headW, h = r.headH;
  Rgb c = r.hatColor;
  switch (r.hat) {
    case HatBeanie: {
      // The same height as the plain hairline in Hairline, so the beanie ends where the forehead
      // begins. The cuff covers this edge from 4.5 above to 1.5 below.
      double rim = kCy - h * 0.48;
      cairo_move_to(cr, kCx - w - 2, rim);
      cairo_curve_to(cr, kCx - w - 2, kCy - h - 9, kCx + w + 2, kCy - h - 9, kCx + w + 2, rim);
      cairo_close_path(cr);
      FillShaded(cr, c, kCy - h - 8, rim, 0.15, 0.1);
      cairo_rectangle(cr, kCx - w - 2.5, rim - 4.5, 2 * w + 5, 6);  // folded cuff
      FillShaded(cr, Darker(c, 0.1), rim - 5, rim + 2, 0.05, 0.1);
      cairo_set_line_width(cr, 0.6);
      Set(cr, Darker(c, 0.3), 0.5);
      for (double x = kCx - w; x < kCx + w + 2; x += 2.6) {
        cairo_move_to(cr, x, rim - 3.8);
        cairo_line_to(cr, x, rim + 0.8);
      }
      cairo_stroke(cr);
      Ellipse(cr, kCx, kCy - h - 6, 4, 3.6);  // pom-pom
      Set(cr, Lighter(c, 0.5));
      cairo_fill(cr);
      break;
    }
    case HatCap: {
      // Turns the brim to the side given by flip, like the asymmetric hair styles.
      double s = r.flip ? -1 : 1;
      double rim = kCy - h * 0.5;
      cairo_move_to(cr, kCx - w - 1.5, rim + 1);
      cairo_curve_to(cr, kCx - w - 1, kCy - h - 6, kCx + w + 1, kCy - h - 6, kCx + w + 1.5, rim + 1);
      cairo_close_path(cr);
      FillShaded(cr, c, kCy - h - 6, rim, 0.15, 0.1);
      // The brim, turned a little to one side.
      cairo_move_to(cr, kCx - s * (w * 0.6), rim);
      cairo_curve_to(cr, kCx + s * (w * 0.2), rim - 1.6, kCx + s * (w + 9), rim - 1, kCx + s * (w + 10), rim + 2.2);
      cairo_curve_to(cr, kCx + s * (w + 4), rim + 4.2, kCx - s * (w * 0.2), rim + 3.6, kCx - s * (w * 0.6), rim);
      cairo_close_path(cr);
      Set(cr, Darker(c, 0.2));
      cairo_fill(cr);
      Ellipse(cr, kCx, kCy - h - 3.6, 1.6, 1.1);
      Set(cr, Darker(c, 0.25));
      cairo_fill(cr);
      break;
    }
    case HatHeadband: {
      double y = kCy - h * 0.62;
      cairo_save(cr);
      double t = CapThickness(r) + 0.3;  // the band ends where the hair ends
      // Repeats the ellipse of DrawHairCap with 0.3 added, so the band wraps the hair without
      // sticking out at the sides. A change to the cap's shape has to be made here too.
      Ellipse(cr, kCx, kCy - h * 0.08, w + t, h * 0.95 + t);
      cairo_clip(cr);
      cairo_move_to(cr, kCx - w - 4, y + 4);
      cairo_curve_to(cr, kCx - w * 0.5, y - 2.4, kCx + w * 0.5, y - 2.4, kCx + w + 4, y + 4);
      cairo_set_line_width(cr, 2.6);
      Set(cr, c);
      cairo_stroke(cr);
      cairo_restore(cr);
      break;
    }
    case HatFlower: {
      double s = r.flip ? -1 : 1;
      double x = kCx + s * (w * 0.62), y = kCy - h * 0.68;
      for (int i = 0; i < 5; ++i) {
        // Five petals 72 degrees apart. Subtracting a quarter turn puts the first one at the top.
        double a = i * 2 * M_PI / 5 - M_PI / 2;
        Ellipse(cr, x + 2.3 * std::cos(a), y + 2.3 * std::sin(a), 2.0, 2.0);
      }
      Set(cr, c);
      cairo_fill(cr);
      Ellipse(cr, x, y, 1.3, 1.3);
      Set(cr, Hex(0xFFB23F));
      cairo_fill(cr);
      break;
    }
    case HatBow: {
      double s = r.flip ? -1 : 1;
      double x = kCx + s * (w * 0.55), y = kCy - h * 0.72;
      // k mirrors one loop into the other. The knot is painted last, over the point where they
      // meet.
      for (int k = -1; k <= 1; k += 2) {
        cairo_move_to(cr, x, y);
        cairo_curve_to(cr, x + k * 2, y - 4.5, x + k * 5.5, y - 3.5, x + k * 5, y);
        cairo_curve_to(cr, x + k * 5.5, y + 3.5, x + k * 2, y + 4.5, x, y);
        cairo_close_path(cr);
      }
      Set(cr, c);
      cairo_fill(cr);
      Ellipse(cr, x, y, 1.5, 1.7);
      Set(cr, Darker(c, 0.2));
      cairo_fill(cr);
      break;
    }
    default:
      break;
  }
}

void DrawAvatar(cairo_t* cr, const Recipe& r) {
  // Changes the matrix for good, so the function expects a fresh context. Pixels outside the disc
  // are left untouched and stay transparent in the new surface.
  cairo_scale(cr, kAvatarPixels / 100.0, kAvatarPixels / 100.0);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);

  // Round backdrop: a soft vertical gradient, a lighter top half-disc and a thin light rim.
  constexpr double R = 49.0;
  cairo_arc(cr, 50, 50, R, 0, 2 * M_PI);
  FillShaded(cr, r.backdrop, 1, 99, 0.18, 0.12);
  cairo_save(cr);
  cairo_arc(cr, 50, 50, R - 1.6, 0, 2 * M_PI);
  // Keeps the character inside radius 47.4. The rim stroked at the end has radius 48.2 and width
  // 1.6, so it fills exactly the ring from 47.4 to 49 left around it.
  cairo_clip(cr);
  Ellipse(cr, 50, 18, 46, 30);
  Set(cr, {1, 1, 1}, 0.12);
  cairo_fill(cr);

  // The character fills most of the disc: scaled up around a point below the face.
  cairo_translate(cr, 50, 56);
  // The point (50, 56) stays put while everything else moves away from it: a chin at y = 67 lands
  // at 56 + 11 * 1.12 = 68.3.
  cairo_scale(cr, 1.12, 1.12);
  cairo_translate(cr, -50, -56);
  // Painted from back to front. Ears and hair volume come before the head so that it hides their
  // inner parts, the face before the cap so that a fringe falls over the brows, the beard before
  // the mouth, and glasses and hat go over the hair.
  DrawHairBack(cr, r);
  DrawBody(cr, r);
  DrawEars(cr, r);
  DrawEarrings(cr, r);
  DrawHairVolume(cr, r);
  DrawHead(cr, r);
  DrawFace(cr, r);
  DrawBeard(cr, r);
  DrawMouth(cr, r);
  DrawHairCap(cr, r);
  DrawGlasses(cr, r);
  DrawHat(cr, r);
  cairo_restore(cr);

  cairo_arc(cr, 50, 50, R - 0.8, 0, 2 * M_PI);
  cairo_set_line_width(cr, 1.6);
  Set(cr, {1, 1, 1}, 0.85);
  cairo_stroke(cr);
}

bool WriteAvatar(const std::string& path, const Recipe& r) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kAvatarPixels, kAvatarPixels);
  cairo_t* cr = cairo_create(s);
  DrawAvatar(cr, r);
  cairo_destroy(cr);
  // The folder must exist before Cairo can write. When it cannot be made, no write is attempted.
  // Errors that occurred while drawing are not checked one by one.
  bool ok = assetgen::MakeParentDirs(path) && cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
  if (!ok) std::fprintf(stderr, "assetgen: avatars: cannot write %s\n", path.c_str());
  // Reached on success and failure alike, since the result is held in ok and there is no early
  // return.
  cairo_surface_destroy(s);
  return ok;
}

bool GenAvatars(const std::string& outDir) {
  Rng rng(kSeed);
  // Separate decks, so each set spreads its own colours and styles evenly. Both draw from one
  // generator, so changes to the male set also alter the female one.
  Decks maleDecks(&rng), femaleDecks(&rng);
  std::set<std::string> seen;
  std::set<std::pair<int, int>> outfits;  // backdrop and clothes colour: each pairing once per set
  auto next = [&](bool female) {
    for (int attempt = 0;; ++attempt) {
      Recipe r = MakeRecipe(female, rng, female ? femaleDecks : maleDecks);
      // Adding 100 keeps the sets apart in one container: backdrop 3 is stored as 3 for male and
      // 103 for female, while real indices end at 11. The palettes allow at most 12 * 16 = 192
      // pairings per set, against 75 and 40 avatars.
      std::pair<int, int> outfit{r.backdropIndex + (female ? 100 : 0), r.clothesIndex};
      // The outfit rule is a preference: should the palettes ever run short it gives way, the
      // signature rule never does (the signatures outnumber the avatars many times over).
      if ((outfits.count(outfit) && attempt < 1000) || seen.count(r.Signature())) continue;
      // Recorded only once a recipe is accepted, so rejected ones block nothing. The cards they
      // took from the decks are gone, though, and the next attempt continues with the following
      // ones.
      outfits.insert(outfit);
      seen.insert(r.Signature());
      return r;
    }
  };
  // WriteAvatar stands before && ok in both loops, so one failed picture does not stop the rest,
  // and the failure still reaches the caller. outDir must end with a separator, since the file
  // path is appended to it directly.
  bool ok = true;
  for (int i = 1; i <= kMaleCount; ++i)
    ok = WriteAvatar(outDir + "avatars/m" + std::to_string(i) + ".png", next(false)) && ok;
  for (int i = 1; i <= kFemaleCount; ++i)
    ok = WriteAvatar(outDir + "avatars/f" + std::to_string(i) + ".png", next(true)) && ok;
  return ok;
}

}  // namespace

// Defines a static object whose constructor registers the generator during program start, so
// nothing has to call this file by name.
ASSETGEN_REGISTER(avatars, GenAvatars, 30);
