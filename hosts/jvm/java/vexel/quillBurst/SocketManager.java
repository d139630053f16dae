package vexel.quillBurst;

import java.util.function.DoubleSupplier;

/**
 * The connection to the game server. The library's three calls are recorded for the harness; the
 * transport (the device's WebSocket, which the harness stands in for) reports what happens to the
 * connection through Opened and Closed, and calls Tick from its timer. What the library is told when
 * the host stops trying follows the desktop and browser hosts' rule:
 * <ul>
 * <li>a server close with 1008 refuses the join or rejoin: "disconnected:refused`REASON", no reopening;
 * <li>a close with 1013 sheds a join the server has no room for: "disconnected:busy`REASON", no reopening;
 * <li>any other end while wanted is reopened by the transport until ReconnectWindowSeconds pass without
 *     a connection: "disconnected:lost`no connection within the reconnect window".
 * </ul>
 * Nothing is said for a connection the library has let go (SocketDisconnect), and nothing twice.
 */
public final class SocketManager {
    // --- limits and codes, the desktop host's values
    static final double ReconnectWindowSeconds = 60;
    static final int ClosePolicy = 1008;
    static final int CloseTryLater = 1013;
    static final String Gone = "disconnected:";

    /** Seconds on a steady clock; the harness sets a manual one. */
    static DoubleSupplier Clock = () -> System.nanoTime() / 1e9;

    private static boolean wanted = false;
    private static boolean open = false;
    private static double giveUpAt = Double.POSITIVE_INFINITY;

    private SocketManager() {}

    // --- the library's calls

    public static void SocketConnect() {
        HostRecorder.record("SocketConnect");
        synchronized (SocketManager.class) {
            wanted = true;
            open = false;
            giveUpAt = Clock.getAsDouble() + ReconnectWindowSeconds;
        }
    }

    public static void SocketDisconnect() {
        HostRecorder.record("SocketDisconnect");
        synchronized (SocketManager.class) {
            wanted = false;
            open = false;
            giveUpAt = Double.POSITIVE_INFINITY;
        }
    }

    public static void SocketSendMsg(String msg) { HostRecorder.record("SocketSendMsg", msg); }

    // --- the transport's events

    /** The connection the library asked for is up. */
    public static synchronized void Opened() {
        if (!wanted) return;
        open = true;
        giveUpAt = Double.POSITIVE_INFINITY;
    }

    /** The connection or attempt ended; code is the server's close code (0 when there was none). */
    public static void Closed(int code, String reason) {
        String tell = null;
        synchronized (SocketManager.class) {
            if (!wanted) return;
            boolean wasOpen = open;
            open = false;
            String kind = code == ClosePolicy ? "refused" : code == CloseTryLater ? "busy" : null;
            if (wasOpen && kind != null) {
                wanted = false;
                giveUpAt = Double.POSITIVE_INFINITY;
                tell = Gone + kind + "`" + reason;
            } else if (wasOpen) {
                // The window runs from the last connection: failed attempts while it runs do not restart it.
                giveUpAt = Clock.getAsDouble() + ReconnectWindowSeconds;
            }
        }
        if (tell != null) SocketMsg(tell);
    }

    /** The transport's timer: gives up once the window has passed without a connection. */
    public static void Tick() {
        synchronized (SocketManager.class) {
            if (!wanted || open || Clock.getAsDouble() < giveUpAt) return;
            wanted = false;
            giveUpAt = Double.POSITIVE_INFINITY;
        }
        SocketMsg(Gone + "lost`no connection within the reconnect window");
    }

    /** Whether the transport is to keep (re)opening the connection. */
    public static synchronized boolean IsWanted() { return wanted; }

    /** A message from the server, delivered to the library. */
    public static native void SocketMsg(String msg);
}
