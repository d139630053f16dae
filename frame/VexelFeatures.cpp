// The feature table and the texts of its two dialogs. The dialogs themselves belong to the dialog
// layer; it asks here whether a feature is open and what to say.
#include "frame/VexelUtil.h"

std::map<std::string, MyFeature> MyFeatures;
bool DevUnlockFeatures = false;

MyFeature::MyFeature(int aLevel, std::string aKey) : level(aLevel), key(std::move(aKey)) {}

void VexelUtil::InitFeatures() {
  static const MyFeature table[] = {
      {2, "feature_avatar"},
      {4, "feature_spin"},
      {6, "feature_all_words"},
      {8, "feature_stats"},
  };
  MyFeatures.clear();
  for (const MyFeature& f : table) MyFeatures.emplace(f.key, f);
}

// Only the four keys of the table are ever asked; anything else stays locked rather than open.
bool VexelUtil::IsFeatureUnlocked(const std::string& key, int level) {
  if (DevUnlockFeatures) return true;
  auto it = MyFeatures.find(key);
  return it != MyFeatures.end() && level >= it->second.level;
}

static int FeatureLevel(const std::string& key) {
  auto it = MyFeatures.find(key);
  return it == MyFeatures.end() ? 0 : it->second.level;
}

std::string VexelUtil::UnlockFeatureTitle(const std::string& key) {
  return StrReplace(DirectText("unlock_feature"), "{level}", IntToString(FeatureLevel(key)));
}

std::string VexelUtil::UnlockFeatureText(const std::string& key) {
  std::string text = StrReplace(DirectText("unlock_feature_text"), "{level}", IntToString(FeatureLevel(key)));
  return StrReplace(text, "{feature}", DirectText(key));
}

std::string VexelUtil::FeatureNewlyUnlocked(int levelBefore, int levelAfter) {
  for (const auto& [key, feature] : MyFeatures)
    if (levelBefore < feature.level && feature.level <= levelAfter) return key;
  return "";
}
