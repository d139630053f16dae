package vexel.quillBurst;

import java.util.HashMap;
import java.util.Map;
import java.util.TreeMap;

/** Preferences, links, reminders, files and downloads: the harness keeps preferences in memory. */
public final class VexelUtil {
    private static final Map<String, Object> prefs = new HashMap<>();
    private static int prefStringReads = 0;

    private VexelUtil() {}

    // --- preferences
    public static synchronized String GetPrefString(String key, String def) {
        prefStringReads++;
        Object v = prefs.get(key);
        return v instanceof String ? (String) v : def;
    }

    public static synchronized int GetPrefInt(String key, int def) {
        Object v = prefs.get(key);
        return v instanceof Integer ? (Integer) v : def;
    }

    public static synchronized boolean GetPrefBool(String key, boolean def) {
        Object v = prefs.get(key);
        return v instanceof Boolean ? (Boolean) v : def;
    }

    public static synchronized float GetPrefFloat(String key, float def) {
        Object v = prefs.get(key);
        return v instanceof Float ? (Float) v : def;
    }

    public static synchronized void SetPrefString(String key, String value) { prefs.put(key, value); }

    public static synchronized void SetPrefInt(String key, int value) { prefs.put(key, value); }

    public static synchronized void SetPrefBool(String key, boolean value) { prefs.put(key, value); }

    public static synchronized void SetPrefFloat(String key, float value) { prefs.put(key, value); }

    /** A sorted copy of the store, for checks. */
    public static synchronized Map<String, Object> Prefs() { return new TreeMap<>(prefs); }

    public static synchronized int PrefStringReads() { return prefStringReads; }

    // --- links, reminders, properties
    public static void GoToGooglePlayLink(String link) { HostRecorder.record("GoToGooglePlayLink", link); }

    public static void OpenURL(String url) { HostRecorder.record("OpenURL", url); }

    public static void ScheduleNotification(int seconds) { HostRecorder.record("ScheduleNotification", seconds); }

    public static void CancelNotification() { HostRecorder.record("CancelNotification"); }

    public static void CancelPendingNotification() { HostRecorder.record("CancelPendingNotification"); }

    public static void GoToWebView() { HostRecorder.record("GoToWebView"); }

    public static String GetProp(String name) {
        HostRecorder.record("GetProp", name);
        return "prop:" + name;
    }

    public static void InAppBillingInit() { HostRecorder.record("InAppBillingInit"); }

    public static boolean CheckAppInstalled(String pkg) {
        HostRecorder.record("CheckAppInstalled", pkg);
        return pkg.startsWith("installed.");
    }

    // --- photos and files
    public static void GetPhoto(boolean camera, String folder, String name) {
        HostRecorder.record("GetPhoto", camera, folder, name);
    }

    public static void SharePhoto(String path, String title, String text) {
        HostRecorder.record("SharePhoto", path, title, text);
    }

    public static boolean CheckFileExists(String path) {
        HostRecorder.record("CheckFileExists", path);
        return new java.io.File(path).exists();
    }

    public static String GetFileLength(String path) {
        HostRecorder.record("GetFileLength", path);
        return Long.toString(new java.io.File(path).length());
    }

    public static String GetFileLengthRaw(String path) {
        HostRecorder.record("GetFileLengthRaw", path);
        return Long.toString(new java.io.File(path).length());
    }

    public static void CopyFile(String from, String to) { HostRecorder.record("CopyFile", from, to); }

    public static void DeleteFile(String path) { HostRecorder.record("DeleteFile", path); }

    public static void EnsureDirectory(String path) { HostRecorder.record("EnsureDirectory", path); }

    public static void EnsureNoMedia(String path) { HostRecorder.record("EnsureNoMedia", path); }

    // --- web
    public static void ExecuteUrl(String tag, String url) { HostRecorder.record("ExecuteUrl", tag, url); }

    public static void DownloadFile(String url, String path) { HostRecorder.record("DownloadFile", url, path); }

    // --- native callbacks
    public static native void jniInit(int apiLevel, String version, float density, float diagonal, String folder);

    public static native void DownloadFileResult(String url, String path, boolean ok, String text);

    public static native void OnDownloadFile(String text);

    public static native void PostNotification(String name, String text, boolean mainThread);
}
