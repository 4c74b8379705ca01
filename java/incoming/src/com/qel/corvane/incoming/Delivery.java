package com.qel.corvane.incoming;

import java.time.Duration;

/** A running delivery: one background thread that hands documents to a listener. */
public final class Delivery implements AutoCloseable {
    private final DeliveryLoop loop;
    private final Thread thread;

    private Delivery(DeliveryLoop loop, Thread thread) {
        this.loop = loop;
        this.thread = thread;
    }

    static Delivery start(DeliveryLoop loop) {
        Thread thread = new Thread(loop, "corvane-incoming");
        thread.setDaemon(true);
        Delivery delivery = new Delivery(loop, thread);
        thread.start();
        return delivery;
    }

    /**
     * Ends the delivery and waits until its thread has ended. A listener that is running
     * finishes first, and its document is removed as usual; documents still waiting to
     * settle stay in the incoming folder, documents already claimed stay in the working
     * folder, and both are delivered at the next start. Called from the listener itself,
     * it ends the delivery once the listener returned, without waiting.
     */
    public void stop() {
        loop.stop();
        if (Thread.currentThread() == thread) {
            return;
        }
        boolean interrupted = false;
        while (thread.isAlive()) {
            try {
                thread.join();
            } catch (InterruptedException e) {
                interrupted = true;
            }
        }
        if (interrupted) {
            Thread.currentThread().interrupt();
        }
    }

    /** Same as {@link #stop()}. */
    @Override
    public void close() {
        stop();
    }

    /**
     * Whether the delivery thread still runs.
     *
     * @return false once {@link #stop()} has returned, or the thread has ended otherwise
     */
    public boolean isRunning() {
        return thread.isAlive();
    }

    /** The delivery thread, for measuring it. */
    Thread thread() {
        return thread;
    }

    /** How many passes over the folders the thread has finished. */
    long passes() {
        return loop.passes();
    }

    /** Waits until at least {@code count} passes have finished; false after the bound. */
    boolean awaitPasses(long count, Duration bound) throws InterruptedException {
        return loop.awaitPasses(count, bound);
    }

    /** How many reported changes of files in the folder the thread has taken in. */
    long noticedChanges() {
        return loop.noticedChanges();
    }

    /** Waits until at least {@code count} reported changes were taken in; false after the bound. */
    boolean awaitNoticedChanges(long count, Duration bound) throws InterruptedException {
        return loop.awaitNoticedChanges(count, bound);
    }
}
