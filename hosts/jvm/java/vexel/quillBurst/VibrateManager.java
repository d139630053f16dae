package vexel.quillBurst;

/** Vibration on the device; the harness records the request. */
public final class VibrateManager {
    private VibrateManager() {}

    public static void Vibrate(int milliseconds, int amplitude) {
        HostRecorder.record("Vibrate", milliseconds, amplitude);
    }
}
