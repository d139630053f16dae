package vexel.quillBurst;

import java.io.File;
import java.nio.file.Files;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;

/**
 * Loads the library into this JVM and checks both directions of the bridge: every host operation the
 * library calls resolves against these classes, and every native callback arrives and does its work.
 * Usage: HarnessTest LIBRARY_PATH. Exit status 0 when every check passed.
 */
public final class HarnessTest {
    private static final List<String> failures = new ArrayList<>();
    private static int checks = 0;

    private static void check(boolean ok, String what) {
        checks++;
        if (!ok) {
            failures.add(what);
            System.out.println("FAIL: " + what);
        }
    }

    private static void checkEq(Object want, Object got, String what) {
        check(want.equals(got), what + ": want <" + want + "> got <" + got + ">");
    }

    private static boolean hasEvent(String events, String line) {
        for (String e : events.split("\n")) {
            if (e.equals(line)) return true;
        }
        return false;
    }

    private static int countEvent(String events, String line) {
        int n = 0;
        for (String e : events.split("\n")) {
            if (e.equals(line)) n++;
        }
        return n;
    }

    public static void main(String[] args) throws Exception {
        if (args.length != 1) {
            System.err.println("usage: HarnessTest LIBRARY_PATH");
            System.exit(2);
        }
        System.load(new File(args[0]).getAbsolutePath());
        File folder = Files.createTempDirectory("glyph-jvm").toFile();

        // Device facts arrive before the launch.
        VexelUtil.jniInit(33, "1.0.0", 2.75f, 6.1f, folder.getPath());
        checkEq("33|1.0.0|2.75|6.1|" + folder.getPath(), Harness.deviceFacts(), "jniInit facts");

        // The launch sequence reads and writes preferences through the host store.
        Harness.launch();
        Map<String, Object> prefs = VexelUtil.Prefs();
        Object pct = prefs.get("PctUser");
        check(pct instanceof Integer && (Integer) pct >= 0 && (Integer) pct <= 100, "PctUser drawn once: " + pct);
        checkEq(Boolean.TRUE, prefs.get("HasShownTutorial"), "first launch marks the tutorial as shown");
        checkEq(300, prefs.get("coin_balance"), "starting coins stored");
        checkEq("300|8|0", Harness.balances(), "starting balances");
        HostRecorder.take();
        Harness.takeEvents();

        // Strings outside the Basic Multilingual Plane survive both directions.
        String hostile = "Zo\u00eb \uD83D\uDE00 `~^,: \u4e2d";
        checkEq(hostile, Harness.prefRoundTrip("jvm_probe", hostile), "UTF-8 round trip");
        checkEq(hostile, VexelUtil.Prefs().get("jvm_probe"), "string as stored by the host");
        int reads = VexelUtil.PrefStringReads();
        checkEq("", Harness.prefRoundTrip("jvm_empty", ""), "an empty string is a stored value, not an absent key");
        check(VexelUtil.PrefStringReads() > reads, "GetPrefString reached the host through its kept handle");

        // Socket messages are posted as "socket_msg" with the same text.
        SocketManager.SocketMsg("o_play:123`2`cat`5`5");
        String events = Harness.takeEvents();
        check(hasEvent(events, "socket_msg=o_play:123`2`cat`5`5"), "socket_msg event: " + events);

        // The host's word when it stops trying, as the desktop and browser hosts say it; the library
        // takes it (isDisconnected). Time runs on a manual clock.
        double[] now = {1000};
        SocketManager.Clock = () -> now[0];
        String[][] closes = {
            // code, reason, what the library hears ("" for nothing)
            {"1008", "join refused: level", "disconnected:refused`join refused: level"},
            {"1013", "server busy, try again later", "disconnected:busy`server busy, try again later"},
            {"1001", "going away", ""},
            {"1006", "", ""},
        };
        for (String[] c : closes) {
            SocketManager.SocketConnect();
            SocketManager.Opened();
            Harness.takeEvents();
            SocketManager.Closed(Integer.parseInt(c[0]), c[1]);
            events = Harness.takeEvents();
            if (c[2].isEmpty()) {
                check(!events.contains("disconnected:"), "close " + c[0] + " says nothing: " + events);
                check(SocketManager.IsWanted(), "close " + c[0] + " is reopened");
            } else {
                check(hasEvent(events, "socket_msg=" + c[2]), "close " + c[0] + " told: " + events);
                String kind = c[2].substring("disconnected:".length(), c[2].indexOf('`'));
                check(hasEvent(events, "isDisconnected=" + kind), "library took close " + c[0] + ": " + events);
                check(!SocketManager.IsWanted(), "close " + c[0] + " is not reopened");
                SocketManager.Tick();
                now[0] += 1000;
                SocketManager.Tick();
                check(Harness.takeEvents().isEmpty(), "close " + c[0] + " is told once");
            }
            SocketManager.SocketDisconnect();
        }
        // The give-up: the window runs from the connect, and again from the last connection.
        SocketManager.SocketConnect();
        SocketManager.Closed(0, "");  // a failed attempt
        now[0] += SocketManager.ReconnectWindowSeconds - 1;
        SocketManager.Tick();
        check(!Harness.takeEvents().contains("disconnected:"), "no give-up inside the window");
        SocketManager.Opened();
        now[0] += 30;
        SocketManager.Closed(1006, "");
        now[0] += SocketManager.ReconnectWindowSeconds - 1;
        SocketManager.Tick();
        check(!Harness.takeEvents().contains("disconnected:"), "the window restarts at the last connection");
        now[0] += 1;
        SocketManager.Tick();
        SocketManager.Tick();
        events = Harness.takeEvents();
        checkEq(1, countEvent(events, "socket_msg=disconnected:lost`no connection within the reconnect window"),
                "given up once: " + events);
        check(hasEvent(events, "isDisconnected=lost"), "library took the give-up: " + events);
        // A connection the library let go says nothing, refused or not.
        SocketManager.SocketConnect();
        SocketManager.Opened();
        SocketManager.SocketDisconnect();
        SocketManager.Closed(1008, "join refused: room");
        now[0] += 1000;
        SocketManager.Tick();
        check(!Harness.takeEvents().contains("disconnected:"), "nothing said after SocketDisconnect");
        HostRecorder.take();

        // Dialog text and keyboard callbacks.
        GameActivity.DialogOK("Ren\u00e9e \uD83C\uDF1F");
        GameActivity.KeyboardTextChanged("abc");
        GameActivity.KeyboardClosed();
        GameActivity.EditTextClosed();
        GameActivity.GrabbedPhotoCallback("/tmp/photo.png");
        events = Harness.takeEvents();
        check(hasEvent(events, "dialog_ok="), "dialog_ok event: " + events);
        check(hasEvent(events, "keyboard_text_changed="), "keyboard_text_changed event");
        check(hasEvent(events, "keyboard_closed="), "keyboard_closed event");
        check(hasEvent(events, "edittext_closed="), "edittext_closed event");
        check(hasEvent(events, "grabbed_photo="), "grabbed_photo event");

        // Resume and pause.
        GameActivity.CPlusOnPause();
        GameActivity.CPlusOnResume();
        events = Harness.takeEvents();
        check(hasEvent(events, "onPause="), "onPause event: " + events);
        check(hasEvent(events, "onResume="), "onResume event: " + events);

        // Purchases: a price report, then a credited pack and a failed purchase.
        InAppBillingManager.IABInfo("qb.coins_1`$0.99~qb.coins_2`$4.99");
        Harness.takeEvents();
        InAppBillingManager.IABCallback("Error");
        events = Harness.takeEvents();
        check(hasEvent(events, "failed_purchase="), "failed purchase announced: " + events);
        checkEq("300|8|0", Harness.balances(), "a failed purchase changes no balance");
        InAppBillingManager.IABCallback("qb.coins_3000");
        events = Harness.takeEvents();
        check(hasEvent(events, "coin_balance_changed="), "credited coins announced: " + events);
        checkEq("3300|8|0", Harness.balances(), "a bought pack is credited");
        checkEq(3300, VexelUtil.Prefs().get("coin_balance"), "the credit is in the host store");
        checkEq(Boolean.TRUE, VexelUtil.Prefs().get("HasMadePurchase"), "the purchase is remembered");

        // Notifications: at once, and from another thread through the main-thread queue.
        VexelUtil.PostNotification("jvm_now", "x", false);
        check(hasEvent(Harness.takeEvents(), "jvm_now=x"), "PostNotification at once");
        Harness.postFromOtherThread("jvm_later", "y");
        check(!hasEvent(Harness.takeEvents(), "jvm_later=y"), "hand-over waits for the main loop");
        Harness.frame();
        Harness.frame();
        checkEq(1, countEvent(Harness.takeEvents(), "jvm_later=y"), "hand-over delivered exactly once");

        // Every outgoing operation resolves its class, method and signature.
        HostRecorder.take();
        String answers = Harness.callEveryHostOperation("h\u00e9 \uD83D\uDE00");
        List<String> calls = HostRecorder.take();
        String[] expected = {
            "SocketConnect()", "SocketDisconnect()", "SocketSendMsg(h\u00e9 \uD83D\uDE00)",
            "LaunchPurchase(qb.probe)", "ShowInterstitial()", "ShowInputBox(t|a\nb|c)", "ScheduleNotification(600)",
            "GoToGooglePlayLink()", "OpenURL(http://example.org)", "AnalyticsRecordView(Lobby)",
            "AnalyticsRecordEvent(Coins)", "GetProp(p)", "InAppBillingInit()", "CancelNotification()",
            "CancelPendingNotification()", "GoToWebView()", "GetPhoto(true|f|n)", "SharePhoto(a|b|c)",
            "CheckFileExists(/nonexistent)", "GetFileLength(/nonexistent)", "GetFileLengthRaw(/nonexistent)",
            "CopyFile(a|b)", "DeleteFile(d)", "EnsureDirectory(e)", "EnsureNoMedia(e)", "ExecuteUrl(u|t)",
            "DownloadFile(u|p)", "CheckAppInstalled(installed.x)", "ShowToast(a\nb)",
            "ShowKeyboard(1|2|3|4|k|true|false|true|false|true)", "AddKeyboardText(k)", "HideKeyboard(true|false)",
            "GetKeyboardText()", "ShowGPlus()", "HideGPlus()", "RequestAd()", "AnimateAd(true|5|6)", "Vibrate(7|8)",
        };
        for (String e : expected) check(calls.contains(e), "host call " + e + " in " + calls);
        checkEq("prop:p|false|0|0|true|k", answers, "answers of the host operations");
        check(Globals.IsGooglePlay, "Globals.IsGooglePlay set through the static field");

        Harness.shutdown();
        System.out.println(checks + " checks, " + failures.size() + " failed");
        System.exit(failures.isEmpty() ? 0 : 1);
    }
}
