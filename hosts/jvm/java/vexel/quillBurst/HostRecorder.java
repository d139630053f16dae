package vexel.quillBurst;

import java.util.ArrayList;
import java.util.List;

/** Every host operation the library calls lands here, in order, so the harness can check what arrived. */
public final class HostRecorder {
    private static final List<String> calls = new ArrayList<>();

    private HostRecorder() {}

    /** Records one call as "Op(arg1|arg2|...)". */
    public static synchronized void record(String op, Object... args) {
        StringBuilder sb = new StringBuilder(op).append('(');
        for (int i = 0; i < args.length; i++) {
            if (i > 0) sb.append('|');
            sb.append(args[i]);
        }
        calls.add(sb.append(')').toString());
    }

    /** The calls recorded since the last take, oldest first. */
    public static synchronized List<String> take() {
        List<String> out = new ArrayList<>(calls);
        calls.clear();
        return out;
    }
}
