package com.qel.corvane;

import java.awt.EventQueue;
import java.util.ArrayList;
import java.util.List;

/**
 * Failures on demand, to see the failure reports at work: {@code -Dcorvane.fail=} {@code
 * event-thread} (an exception thrown on the event thread), {@code worker} (on a thread of its
 * own) or {@code out-of-memory} (the heap runs full on a thread of its own; with {@code
 * -XX:+CrashOnOutOfMemoryError} the JVM crashes and leaves its crash file).
 */
final class FailureDrill {
    static final String PROPERTY = "corvane.fail";

    private FailureDrill() {}

    static void startIfAsked() {
        String kind = System.getProperty(PROPERTY);
        if (kind == null) return;
        switch (kind) {
            case "event-thread":
                EventQueue.invokeLater(() -> {
                    throw new IllegalStateException("a failure drill on the event thread");
                });
                break;
            case "worker":
                new Thread(() -> {
                    throw new IllegalStateException("a failure drill on a worker thread");
                }, "drill worker").start();
                break;
            case "out-of-memory":
                new Thread(FailureDrill::fillTheHeap, "drill heap").start();
                break;
            default:
                throw new IllegalArgumentException(PROPERTY + ": no such drill: " + kind);
        }
    }

    private static void fillTheHeap() {
        List<long[]> kept = new ArrayList<>();
        while (true) {
            kept.add(new long[1 << 20]);
        }
    }
}
