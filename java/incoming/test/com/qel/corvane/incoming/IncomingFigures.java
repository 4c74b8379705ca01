package com.qel.corvane.incoming;

import java.io.IOException;
import java.io.OutputStream;
import java.lang.management.ManagementFactory;
import java.lang.management.ThreadInfo;
import java.lang.management.ThreadMXBean;
import java.nio.file.Files;
import java.nio.file.InvalidPathException;
import java.nio.file.Path;
import java.time.Duration;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.concurrent.ArrayBlockingQueue;
import java.util.concurrent.BlockingQueue;
import java.util.concurrent.TimeUnit;

/**
 * Figures for the README, on the real file system with the shipped defaults: CPU while idle,
 * delivery latency after a copy ends, and how long stop takes. Run with the library and the
 * test jar on the class path: {@code java -cp corvane-incoming.jar:corvane-incoming-tests.jar
 * com.qel.corvane.incoming.IncomingFigures}.
 */
public final class IncomingFigures {
    private static final int ROUNDS = 20;

    private IncomingFigures() {}

    public static void main(String[] args) throws Exception {
        Path root = Files.createTempDirectory("corvane-figures");
        Path incoming = root.resolve("incoming");
        Files.createDirectories(incoming);
        idleCpu(IncomingDocuments.in(incoming), "Idle");
        // A document that fails on every try, as one whose name this JVM cannot represent.
        Path failing = Files.write(incoming.resolve("cannot be taken.txt"), new byte[1]);
        idleCpu(
                IncomingDocuments.in(incoming)
                        .withFileOf(
                                (folder, name) -> {
                                    if (name.equals("cannot be taken.txt")) {
                                        throw new InvalidPathException(name, "unmappable");
                                    }
                                    return folder.resolve(name);
                                }),
                "Idle beside a document that fails on every try");
        Files.delete(failing);
        latency(incoming, IncomingDocuments.DEFAULT_SETTLE_TIME, 1 << 20);
        latency(incoming, Duration.ofMillis(100), 1 << 20);
        stopTime(incoming);
    }

    private static void idleCpu(IncomingDocuments settings, String label) throws Exception {
        ThreadMXBean threads = ManagementFactory.getThreadMXBean();
        Delivery delivery = settings.start(document -> {});
        delivery.awaitPasses(1, Duration.ofSeconds(10));
        Thread.sleep(1000);
        long[] ids = threads.getAllThreadIds();
        long[] before = new long[ids.length];
        for (int i = 0; i < ids.length; i++) {
            before[i] = threads.getThreadCpuTime(ids[i]);
        }
        long passes = delivery.passes();
        Thread.sleep(10_000);
        System.out.printf("%s for 10 s (rescan every %d s):%n", label,
                IncomingDocuments.DEFAULT_RESCAN_INTERVAL.toSeconds());
        System.out.printf("  passes of the delivery thread: %d%n", delivery.passes() - passes);
        for (int i = 0; i < ids.length; i++) {
            long after = threads.getThreadCpuTime(ids[i]);
            ThreadInfo info = threads.getThreadInfo(ids[i]);
            String name = info == null ? "?" : info.getThreadName();
            // The delivery thread, and the JDK's own thread behind the watch service.
            if (ids[i] == delivery.thread().getId() || name.contains("Watch")) {
                System.out.printf("  CPU of %s: %.3f ms%n", name, (after - before[i]) / 1e6);
            }
        }
        delivery.stop();
    }

    /** Writes a document, closes it, and takes the time until the listener has it. */
    private static void latency(Path incoming, Duration settle, int size) throws Exception {
        BlockingQueue<Long> arrivals = new ArrayBlockingQueue<>(1);
        Delivery delivery =
                IncomingDocuments.in(incoming)
                        .withSettleTime(settle)
                        .start(document -> arrivals.add(System.nanoTime()));
        byte[] bytes = new byte[size];
        List<Long> millis = new ArrayList<>();
        for (int round = 0; round < ROUNDS; round++) {
            long closed = write(incoming.resolve("document " + round + ".bin"), bytes);
            Long arrived = arrivals.poll(30, TimeUnit.SECONDS);
            if (arrived == null) {
                throw new IllegalStateException("no delivery within 30 s");
            }
            millis.add(TimeUnit.NANOSECONDS.toMillis(arrived - closed));
        }
        delivery.stop();
        Collections.sort(millis);
        System.out.printf(
                "Latency from the end of a %d KiB copy to the listener, settle time %d ms,"
                        + " %d rounds: median %d ms, min %d ms, max %d ms%n",
                size / 1024, settle.toMillis(), ROUNDS, millis.get(ROUNDS / 2), millis.get(0),
                millis.get(ROUNDS - 1));
    }

    private static long write(Path file, byte[] bytes) throws IOException {
        try (OutputStream out = Files.newOutputStream(file)) {
            for (int offset = 0; offset < bytes.length; offset += 64 * 1024) {
                out.write(bytes, offset, Math.min(64 * 1024, bytes.length - offset));
            }
        }
        return System.nanoTime();
    }

    private static void stopTime(Path incoming) throws Exception {
        List<Long> micros = new ArrayList<>();
        for (int round = 0; round < ROUNDS; round++) {
            Delivery delivery = IncomingDocuments.in(incoming).start(document -> {});
            delivery.awaitPasses(1, Duration.ofSeconds(10));
            long started = System.nanoTime();
            delivery.stop();
            micros.add(TimeUnit.NANOSECONDS.toMicros(System.nanoTime() - started));
        }
        Collections.sort(micros);
        System.out.printf(
                "stop() of an idle delivery until its thread has ended, %d rounds:"
                        + " median %.1f ms, max %.1f ms%n",
                ROUNDS, micros.get(ROUNDS / 2) / 1000.0, micros.get(ROUNDS - 1) / 1000.0);
    }
}
