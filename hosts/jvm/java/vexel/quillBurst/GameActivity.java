package vexel.quillBurst;

/** The activity's side of the host: analytics, toasts, keyboard and input box, advertisements. */
public final class GameActivity {
    private static String keyboardText = "";

    private GameActivity() {}

    public static void AnalyticsRecordView(String view) { HostRecorder.record("AnalyticsRecordView", view); }

    public static void AnalyticsRecordEvent(String event) { HostRecorder.record("AnalyticsRecordEvent", event); }

    public static void ShowToast(String text) { HostRecorder.record("ShowToast", text); }

    public static void ShowInputBox(String title, String text, String current) {
        HostRecorder.record("ShowInputBox", title, text, current);
    }

    public static void ShowKeyboard(int x, int y, int w, int h, String text,
                                    boolean a, boolean b, boolean c, boolean d, boolean e) {
        HostRecorder.record("ShowKeyboard", x, y, w, h, text, a, b, c, d, e);
    }

    public static void AddKeyboardText(String text) {
        keyboardText += text;
        HostRecorder.record("AddKeyboardText", text);
    }

    public static void HideKeyboard(boolean a, boolean b) { HostRecorder.record("HideKeyboard", a, b); }

    public static String GetKeyboardText() {
        HostRecorder.record("GetKeyboardText");
        return keyboardText;
    }

    public static void ShowInterstitial() { HostRecorder.record("ShowInterstitial"); }

    public static void RequestAd() { HostRecorder.record("RequestAd"); }

    public static void AnimateAd(boolean show, int a, int b) { HostRecorder.record("AnimateAd", show, a, b); }

    public static void ShowGPlus() { HostRecorder.record("ShowGPlus"); }

    public static void HideGPlus() { HostRecorder.record("HideGPlus"); }

    public static native void CPlusOnResume();

    public static native void CPlusOnPause();

    public static native void DialogOK(String text);

    public static native void KeyboardTextChanged(String text);

    public static native void KeyboardClosed();

    public static native void EditTextClosed();

    public static native void GrabbedPhotoCallback(String path);
}
