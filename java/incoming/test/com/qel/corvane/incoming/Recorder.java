package com.qel.corvane.incoming;

import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.time.Duration;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.TimeUnit;

/**
 * A listener that keeps what it received, requests to come forward among the documents as
 * {@link #COME_FORWARD}, and can be told to fail.
 */
final class Recorder implements DocumentListener, ComeForwardListener {
    static final String COME_FORWARD = "come forward";

    /** What the listener does besides recording; it may throw. */
    interface Behaviour {
        /** @param document null for a request to come forward */
        void on(IncomingDocument document) throws Exception;
    }

    static final Duration BOUND = Duration.ofSeconds(20);

    private final List<String> received = new ArrayList<>();
    private final List<String> calls = new ArrayList<>();
    private volatile Behaviour behaviour = document -> {};

    void behave(Behaviour behaviour) {
        this.behaviour = behaviour;
    }

    @Override
    public void documentArrived(IncomingDocument document) throws Exception {
        String content = new String(Files.readAllBytes(document.path()), StandardCharsets.UTF_8);
        synchronized (this) {
            calls.add(document.name() + "#" + document.attempt() + "=" + content);
            notifyAll();
        }
        behaviour.on(document);
        synchronized (this) {
            received.add(document.name() + "=" + content);
            notifyAll();
        }
    }

    @Override
    public void comeForward() throws Exception {
        synchronized (this) {
            calls.add(COME_FORWARD);
            notifyAll();
        }
        behaviour.on(null);
        synchronized (this) {
            received.add(COME_FORWARD);
            notifyAll();
        }
    }

    /** Every document whose listener returned, as "name=content", in order. */
    synchronized List<String> received() {
        return new ArrayList<>(received);
    }

    /** Every call, also those that threw, as "name#attempt=content", in order. */
    synchronized List<String> calls() {
        return new ArrayList<>(calls);
    }

    /** Waits until the listener returned for {@code count} documents. */
    synchronized List<String> awaitReceived(int count) throws InterruptedException {
        awaitSize(received, count);
        return received();
    }

    /** Waits until the listener was called {@code count} times. */
    synchronized List<String> awaitCalls(int count) throws InterruptedException {
        awaitSize(calls, count);
        return calls();
    }

    private void awaitSize(List<String> list, int count) throws InterruptedException {
        long deadline = System.nanoTime() + BOUND.toNanos();
        while (list.size() < count) {
            long left = deadline - System.nanoTime();
            assertTrue(left > 0, "only " + list + " after " + BOUND);
            TimeUnit.NANOSECONDS.timedWait(this, left);
        }
    }
}
