// VexelUtil: the application frame's services as one class of static operations, all on the main
// thread unless noted: start-up, the screen history, preferences, the text table and string utilities,
// events, host operations, downloads and the feature table. The globals they keep are declared below
// and in the headers included here.
#pragma once

#include <sys/time.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/Geometry.h"
#include "frame/DeviceMetrics.h"
#include "frame/MyFeature.h"
#include "frame/MyScene.h"

namespace eng {
struct HttpResponse;
}

// Which input box is open.
enum InputType : int {
  InputPlayerName = 0,
};

class VexelUtil {
 public:
  // --- start-up and device metrics (app/)
  static void Init();           // every table, in launch order; sets HasInitialized
  static void GetDimensions();  // Width, Height, DimensionSmall/Big, IsPortrait, SizeAdjust, MyScale(Full)
  static void InitSizes();      // HeightStatus and the three border widths

  // --- screen history
  static void NextScene(SceneType type, const std::string& param, TransitionType transition);
  static void NextScene(SceneType type, int param, TransitionType transition);
  static void PrevScene(int count);
  static void ChangeScene(MyScene* record, TransitionType transition);
  static MyScene* GetCurrentScene();  // nullptr when the history is empty

  // --- preferences (straight to the host store; an absent key reads as the default)
  static std::string GetPrefString(const std::string& key, const std::string& def);
  static int GetPrefInt(const std::string& key, int def);
  static bool GetPrefBool(const std::string& key, bool def);
  static float GetPrefFloat(const std::string& key, float def);
  static void SetPrefString(const std::string& key, const std::string& value);
  static void SetPrefInt(const std::string& key, int value);
  static void SetPrefBool(const std::string& key, bool value);
  static void SetPrefFloat(const std::string& key, float value);

  // --- batches: writes that land all together or not at all, whenever the process is killed
  static void BeginPrefBatch();    // later writes are held (reads see them) until the commit
  static void CommitPrefBatch();   // journals the held writes in one write, applies them, clears it
  static bool RecoverPrefBatch();  // start-up: finishes a batch a kill interrupted; true if it did
  static bool IsPrefBatchOpen();

  // --- policies on the store
  static bool GetSFX();  // "play_sfx", default on
  static void SetSFX(bool on);
  static void CheckPcts();                                 // draws and stores the per-install percentile once
  static bool CheckShow(int pct);                          // pct != 0 and PctUser <= pct
  static void IncrNoLaunches();                            // "no_launches" + 1, stopping at 20
  static bool NeedDisplayMessage(const std::string& key);  // postponed message due again?
  static bool HasMadePurchase();

  // --- text table
  static void InitStrings();                                      // loads "strings-en.txt" into MyStrings
  static std::string CheckText(const std::string& text);          // store-name substitution
  static std::string CheckStrings(const std::string& keyOrText);  // the key's text, else the argument
  static std::string DirectText(const std::string& key);          // the key's text, else ""

  // --- strings (bytes; UTF-8 passes through untouched)
  static std::vector<std::string> split(const std::string& s, char sep);
  static std::vector<std::string> split(const std::string& s, char sep, std::vector<std::string>& elems);
  static std::string StrReplace(std::string s, const std::string& from, const std::string& to);
  static std::string ToUpper(const std::string& s);
  static std::string ToLower(const std::string& s);
  static std::string StrSafe(const std::string& s);   // only a-z 0-9 _ - (upper case lowered)
  static std::string StrSafe2(const std::string& s);  // backquote, ~ and ^ removed
  static bool IsStrSafe(const std::string& s);
  static std::string AbbreviateText(const std::string& s, int n);
  static std::string GetFileNameFromPath(const std::string& path);
  static std::string ReadFile(const std::string& path, const std::string& mode);  // asset; "" on failure

  // --- numbers
  static std::string IntToString(int n);
  static std::string LongToString(long n);
  static std::string FloatToString(float f);
  static std::string Round2DP(float f);
  static std::string FormatNumber(int n, bool abbreviate);
  static float Clamp(float v, float lo, float hi);
  static int ClampInt(int v, int lo, int hi);
  static bool IsBetweenInt(int v, int lo, int hi);
  static bool IsBetween(float v, float lo, float hi);

  // --- time (through the engine clock)
  static std::string GetTimeMinsSecs(float seconds);   // "1:15"
  static std::string GetTimeMinsSecs2(float seconds);  // "1m 15s"
  static int SecondsSince2013();
  static int GetElapsedTime(timeval start);  // milliseconds since start
  static timeval GetTimeOfDay();             // the engine clock's time of day

  // --- colours
  static eng::Color3B ColorFromInt(int rgb);
  static float MixColorFloat(float a, float b, float t);
  static eng::Color3B MixColors(eng::Color3B a, eng::Color3B b, float t);

  // --- events
  static void PostNotification(const std::string& name, const std::string& text, bool onMainThread);
  static void OnResume();  // posts "onResume", then SocketConnect
  static void OnPause();   // posts "onPause", then SocketDisconnect(false)

  // --- host operations
  static void LaunchPurchase(const std::string& sku);
  static void SetPurchaseOn(bool on);  // IsPurchaseOn, posts "purchase_changed"
  static void RestorePurchases();      // nothing to restore on this host set
  static void ShowInterstitial();      // skipped once any pack was bought
  static void ShowInputBox(InputType type, const std::string& title, const std::string& text,
                           const std::string& current);
  static void ShowToast(const std::string& text);
  static void SocketSendMsg(const std::string& message);
  static void ScheduleNotification(int seconds);
  static void GoToStoreLink(const std::string& app);
  static void OpenURL(const std::string& url);
  static void AnalyticsRecordView(const std::string& view);
  static void AnalyticsRecordEvent(const std::string& event);
  static void GetPhoto(bool camera, const std::string& folder, const std::string& name);
  static void CopyFile(const std::string& from, const std::string& to);

  // --- web requests to the game's web server (answer as event "execute_url_result")
  static void ExecuteUrl(const std::string& tag, const std::string& path);
  static void ExecuteUrlResult(const eng::HttpResponse& response);

  // --- downloads from the content store
  static void DownloadFile(const std::string& name, const std::string& localPath, bool noCache, long leastInterval);
  static void DownloadFileResult(const std::string& url, const std::string& localPath, bool success,
                                 const std::string& extra);

  // --- feature table
  static void InitFeatures();
  static bool IsFeatureUnlocked(const std::string& key, int level);  // unknown key: locked
  static std::string UnlockFeatureTitle(const std::string& key);     // "unlock_feature" filled in
  static std::string UnlockFeatureText(const std::string& key);      // "unlock_feature_text" filled in
  // The first feature in key order with levelBefore < level <= levelAfter; "" when none.
  static std::string FeatureNewlyUnlocked(int levelBefore, int levelAfter);

  // --- where the web server and the content store are: AWS_SERVER = base + "/api/", AWS_S3 = base +
  // "/content/", the base being the game server's own address over http:// (ws://) or https:// (wss://).
  // false, nothing changed, for an address that is not ws:// or wss:// with a host.
  [[nodiscard]] static bool SetWebBases(const std::string& gameServerUrl);
  [[nodiscard]] static bool WebBaseOf(const std::string& gameServerUrl, std::string* base);

  // --- connection and player identity, owned by the connection layer and the profile
  static void SocketConnect();
  static void SocketDisconnect(bool forgetRoom);
  static void HandleGenericSocketMsg(const std::string& message);
  static void GetMyPlayer();
  // The name a typed text becomes (StrSafe), or "" when it is refused: typed outside 3..14 bytes, or
  // shorter than 3 once filtered.
  static std::string PlayerNameFromTyped(const std::string& typed);
  // Renames the player (MyPlayerName, "player_name"); false, nothing changed, when refused.
  [[nodiscard]] static bool SetMyPlayerName(const std::string& typed);
  static bool IsAvatarId(const std::string& id);  // "m1".."m75", "f1".."f40", no leading zeros
  // Changes the avatar (MyAvatar, "avatar"); false, nothing changed, for anything but an avatar id.
  [[nodiscard]] static bool SetMyAvatar(const std::string& id);
};

// --- limits of the player's identity
inline constexpr size_t PlayerNameMinBytes = 3, PlayerNameMaxBytes = 14;
inline constexpr int AvatarCountMale = 75, AvatarCountFemale = 40;

// --- text table
extern std::map<std::string, std::string> MyStrings;
extern bool IsGooglePlay;  // build setting; false turns "Google Play" into the other store's name

// --- preferences
extern int PctUser;      // per-install percentile, -1 until known
extern bool DevMuteSFX;  // developer switches, off in the shipped program
extern bool DevHasMadePurchase;

// --- host facts and host-fed state
extern std::string VersionLocal;
extern float Density;
extern std::string MainFolder;
extern std::string StrKeyboardText;
extern std::string GotPhotoPath;
extern std::string GetPhotoFolder;
extern InputType InputCurrent;
extern bool IsPurchaseOn;
extern std::string SKU_LAST;  // the product of the purchase launched last

// --- content store and web server base URLs
extern std::string AWS_SERVER;
extern std::string AWS_S3;
extern std::map<std::string, long> MyDownloads;  // name -> time before which it is not fetched again
extern std::string FanPageURL;                   // the game's fan page, opened from the settings
