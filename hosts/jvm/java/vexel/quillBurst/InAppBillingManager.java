package vexel.quillBurst;

/** In-app billing; the harness records purchase requests and answers through the native callbacks. */
public final class InAppBillingManager {
    private InAppBillingManager() {}

    public static void LaunchPurchase(String sku) { HostRecorder.record("LaunchPurchase", sku); }

    /** The price report: product ids and prices. */
    public static native void IABInfo(String info);

    /** The result of a purchase: the product id, or "Error". */
    public static native void IABCallback(String result);
}
