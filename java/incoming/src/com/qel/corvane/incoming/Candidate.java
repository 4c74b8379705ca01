package com.qel.corvane.incoming;

import java.util.Comparator;
import java.util.HashSet;
import java.util.Set;

/**
 * A document by name, in the incoming or in the working folder, with what the delivery
 * thread knows of it. Times are clock nanoseconds, compared by difference.
 */
final class Candidate {
    /** The order in which documents became complete; found together, oldest file first. */
    static final Comparator<Candidate> COMPLETION_ORDER =
            ((Comparator<Candidate>) (a, b) -> Long.signum(a.changedAt - b.changedAt))
                    .thenComparing(candidate -> candidate.snapshot.modified)
                    .thenComparing(candidate -> candidate.name);

    final String name;
    private Snapshot snapshot;
    private long changedAt;
    private int failures;
    private long retryAt;
    private boolean waitingForRetry;
    private boolean kept;
    private boolean delivered;
    private int faults;
    private long faultRetryAt;
    private final Set<Class<?>> faultKinds = new HashSet<>();

    Candidate(String name, Snapshot snapshot, long changedAt) {
        this.name = name;
        this.snapshot = snapshot;
        this.changedAt = changedAt;
    }

    Snapshot snapshot() {
        return snapshot;
    }

    long changedAt() {
        return changedAt;
    }

    int failures() {
        return failures;
    }

    /** Records the file as seen now; a different snapshot starts the settle time again. */
    void observe(Snapshot seen, long now) {
        if (!seen.equals(snapshot)) {
            snapshot = seen;
            changedAt = now;
        }
    }

    /** Something happened to the file (a notification, a writer holding it): settle again. */
    void touch(long now) {
        changedAt = now;
    }

    /** Nanoseconds until it may be offered; 0 when it may be offered now. */
    long nanosUntilReady(long now, long settleNanos) {
        if (kept || delivered) {
            return Long.MAX_VALUE;
        }
        long untilSettled = settleNanos - (now - changedAt);
        long untilRetry = waitingForRetry ? retryAt - now : 0;
        return Math.max(0, Math.max(untilSettled, Math.max(untilRetry, nanosUntilFaultRetry(now))));
    }

    private long nanosUntilFaultRetry(long now) {
        return faults > 0 ? Math.max(0, faultRetryAt - now) : 0;
    }

    boolean isReady(long now, long settleNanos) {
        return nanosUntilReady(now, settleNanos) == 0;
    }

    /** The listener threw: wait the next delay, or keep it when no retry is left. */
    void failed(long now, long[] retryNanos) {
        failures++;
        if (failures <= retryNanos.length) {
            waitingForRetry = true;
            retryAt = now + retryNanos[failures - 1];
        } else {
            kept = true;
        }
    }

    /**
     * Something other than the listener failed on this document: it is tried again after
     * the delay. True when this kind of failure is new for it.
     */
    boolean faulted(Throwable failure, long now, long delayNanos) {
        faults++;
        faultRetryAt = now + delayNanos;
        return faultKinds.add(failure.getClass());
    }

    int faults() {
        return faults;
    }

    /** No failure outside the listener holds it back now. */
    boolean isFaultRetryDue(long now) {
        return nanosUntilFaultRetry(now) == 0;
    }

    boolean isKept() {
        return kept;
    }

    /** The listener returned but the file could not be removed yet. */
    void markDelivered() {
        delivered = true;
    }

    boolean isDelivered() {
        return delivered;
    }
}
