// The feature table: conveniences that open at a fixed XP level. Nothing is stored; whether a feature
// is open is decided from the level at the moment of asking.
#pragma once

#include <map>
#include <string>

class MyFeature {
 public:
  MyFeature(int level, std::string key);

  int level;        // XP level at which the feature opens
  std::string key;  // also the text-table key of its display name
};

// Filled once by VexelUtil::InitFeatures; key order is byte-wise ascending.
extern std::map<std::string, MyFeature> MyFeatures;
// Developer switch: every feature counts as open. Off in the shipped program.
extern bool DevUnlockFeatures;
