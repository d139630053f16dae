#include "TestSupport.h"

#include <cstdlib>

#include "server/Log.h"

const MyDictionary& BuiltDictionary() {
  static MyDictionary d = [] {
    ServerLogEnabled = false;
    MyDictionary x;
    if (!x.Load(GLYPH_DEFAULT_WORDS)) abort();
    return x;
  }();
  return d;
}

int RuleLetterValue(char c) {
  static const char* digits = "13321424185131130111144840";
  int v = digits[c - 'A'] - '0';
  return v == 0 ? 10 : v;
}

int RuleLengthBonus(size_t n) {
  if (n <= 4 || n > 16) return 0;
  static const int bonus[] = {3, 6, 10, 15, 21, 28};
  return n <= 10 ? bonus[n - 5] : 36;
}

const std::string& RuleSquareAlphabet() {
  static const std::string a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  return a;
}
