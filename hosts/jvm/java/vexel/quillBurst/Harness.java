package vexel.quillBurst;

/** Test-only native entries of the harness library: they stand in for the engine's main loop. */
public final class Harness {
    private Harness() {}

    /** Runs the library's launch sequence (what the engine does after jniInit). */
    public static native void launch();

    /** Runs one frame of the main loop, which drains the main-thread hand-over queue. */
    public static native void frame();

    /** The events the library posted since the last call, one "name=payload" per line. */
    public static native String takeEvents();

    /** The device facts jniInit stored, as "api|version|density|diagonal|folder". */
    public static native String deviceFacts();

    /** Calls every outgoing host operation once; returns the results of those that answer, "|"-separated. */
    public static native String callEveryHostOperation(String text);

    /** Round trip of a preference string through the host store: writes value, reads it back. */
    public static native String prefRoundTrip(String key, String value);

    /** The coin, hint and XP balances as "coins|hints|xp". */
    public static native String balances();

    /** Posts a notification from a new native thread with the main-thread flag set; waits for the thread. */
    public static native void postFromOtherThread(String name, String text);

    /** Ends the library's run and frees what it holds. */
    public static native void shutdown();
}
