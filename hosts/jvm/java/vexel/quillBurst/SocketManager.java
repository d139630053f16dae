package vexel.quillBurst;

/** The connection to the game server; the harness records requests and injects messages through SocketMsg. */
public final class SocketManager {
    private SocketManager() {}

    public static void SocketConnect() { HostRecorder.record("SocketConnect"); }

    public static void SocketDisconnect() { HostRecorder.record("SocketDisconnect"); }

    public static void SocketSendMsg(String msg) { HostRecorder.record("SocketSendMsg", msg); }

    /** A message from the server, delivered to the library. */
    public static native void SocketMsg(String msg);
}
