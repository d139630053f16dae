package vexel.quillBurst;

/** Build settings the library may set through a static field. */
public final class Globals {
    public static boolean IsGooglePlay = false;

    private Globals() {}
}
