package com.qel.corvane.incoming;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.io.UncheckedIOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.FileSystemException;
import java.nio.file.Files;
import java.nio.file.InvalidPathException;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.time.Duration;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicInteger;
import org.junit.jupiter.api.Assertions;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.condition.EnabledOnOs;
import org.junit.jupiter.api.condition.OS;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.EnumSource;

/**
 * A document that fails outside its listener (its name cannot be made into a path, the file
 * system throws on it) stays where it is and holds up no other document.
 */
class DocumentFaultTest extends WithFolders {
    private static final Duration SETTLE = Duration.ofMillis(200);
    private static final Duration MILLISECOND = Duration.ofMillis(1);

    private final ManualClock clock = new ManualClock();
    private Duration elapsed = Duration.ZERO;

    /** Where the failing document waits, and the step that fails on it there. */
    enum Place {
        INCOMING_FOLDER("claim"),
        WORKING_FOLDER("deliver");

        final String step;

        Place(String step) {
            this.step = step;
        }
    }

    /** Moves the clock on to {@code offset} after the first failure, then lets a pass look. */
    private void passUntil(Duration offset) throws InterruptedException {
        clock.advance(offset.minus(elapsed));
        elapsed = offset;
        folders.awaitFreshPass();
    }

    @ParameterizedTest
    @EnumSource(Place.class)
    void aFailingDocumentIsTriedAgainAfterGrowingDelaysWhileOthersGoOn(Place place)
            throws Exception {
        AtomicInteger attempts = new AtomicInteger();
        IncomingDocuments settings =
                folders.settings()
                        .withClock(clock)
                        .withSettleTime(SETTLE)
                        .withRetryDelays(
                                Duration.ofSeconds(1),
                                Duration.ofSeconds(5),
                                Duration.ofSeconds(30))
                        .withFileOf(
                                (folder, name) -> {
                                    if (!name.equals("bad.txt")) {
                                        return folder.resolve(name);
                                    }
                                    // Two kinds of failure, each twice or more.
                                    if (attempts.incrementAndGet() <= 2) {
                                        throw new InvalidPathException(
                                                name,
                                                "Malformed input or input contains unmappable"
                                                        + " characters");
                                    }
                                    throw new UncheckedIOException(
                                            new IOException("The device is not ready"));
                                });
        Path folder = place == Place.INCOMING_FOLDER ? folders.incoming : folders.claimed;
        Path other = place == Place.INCOMING_FOLDER ? folders.claimed : folders.incoming;
        Folders.write(folder, "bad.txt", "cannot be taken");
        Folders.write(folder, "good.txt", "beside it");
        Files.createDirectories(folders.incoming);

        try (LogRecords logged = new LogRecords()) {
            folders.start(settings);
            folders.awaitFreshPass();
            if (place == Place.INCOMING_FOLDER) {
                // They settle there first; left in the working folder they are complete at once.
                clock.advance(SETTLE);
            }
            assertEquals(List.of("good.txt=beside it"), folders.recorder.awaitReceived(1));
            folders.awaitFreshPass();
            assertEquals(1, attempts.get());

            folders.write("later.txt", "arrived after the failure");
            folders.awaitFreshPass();
            passUntil(SETTLE);
            assertEquals(
                    List.of("good.txt=beside it", "later.txt=arrived after the failure"),
                    folders.recorder.awaitReceived(2));

            // Tried again 1 s, 5 s and 30 s after each failure, then every 30 s, never sooner.
            long[][] retries = {{1_000, 2}, {6_000, 3}, {36_000, 4}, {66_000, 5}};
            for (long[] retry : retries) {
                Duration due = Duration.ofMillis(retry[0]);
                passUntil(due.minus(MILLISECOND));
                assertEquals(retry[1] - 1, attempts.get(), "tried before " + due);
                passUntil(due);
                assertEquals(retry[1], attempts.get(), "not tried at " + due);
            }

            assertEquals(List.of("bad.txt"), Folders.names(folder));
            assertEquals(List.of(), Folders.names(other));
            assertEquals(
                    List.of("good.txt#1=beside it", "later.txt#1=arrived after the failure"),
                    folders.recorder.calls(),
                    "the failing one was offered");
            assertEquals(
                    List.of("WARNING InvalidPathException", "WARNING UncheckedIOException"),
                    logged.about("bad.txt"));
            assertEquals(
                    List.of(
                            "cannot " + place.step + " bad.txt in " + folder
                                    + "; it stays there and is tried again in 1000 ms",
                            "cannot " + place.step + " bad.txt in " + folder
                                    + "; it stays there and is tried again in 30000 ms"),
                    logged.messagesAbout("bad.txt"));
        }
    }

    /** How the removal of a delivered document fails. */
    enum RemovalFault {
        /** As on Windows while another program (a virus scanner) has the file open. */
        HELD_OPEN,
        /** The file system throws outside the removal itself. */
        DEVICE_NOT_READY
    }

    @ParameterizedTest
    @EnumSource(RemovalFault.class)
    void aDeliveredDocumentThatCannotBeRemovedYetIsTriedAgainAfterGrowingDelaysNotOfferedAgain(
            RemovalFault fault) throws Exception {
        AtomicBoolean removalFails = new AtomicBoolean(true);
        AtomicInteger tries = new AtomicInteger();
        folders.start(
                folders.settings()
                        .withClock(clock)
                        .withSettleTime(SETTLE)
                        .withRetryDelays(Duration.ofSeconds(1), Duration.ofSeconds(5))
                        .withFileOf(
                                (folder, name) -> {
                                    boolean delivered = !folders.recorder.received().isEmpty();
                                    if (fault == RemovalFault.DEVICE_NOT_READY
                                            && name.equals("done.txt")
                                            && delivered) {
                                        tries.incrementAndGet();
                                        if (removalFails.get()) {
                                            throw new UncheckedIOException(
                                                    new IOException("The device is not ready"));
                                        }
                                    }
                                    return folder.resolve(name);
                                })
                        .withRemoval(
                                file -> {
                                    if (fault == RemovalFault.HELD_OPEN
                                            && file.endsWith("done.txt")) {
                                        tries.incrementAndGet();
                                        if (removalFails.get()) {
                                            throw new FileSystemException(
                                                    file.toString(),
                                                    null,
                                                    "The process cannot access the file because"
                                                            + " it is being used by another"
                                                            + " process");
                                        }
                                    }
                                    return Files.deleteIfExists(file);
                                }));
        try (LogRecords logged = new LogRecords()) {
            folders.write("done.txt", "delivered once");
            folders.awaitFreshPass();
            clock.advance(SETTLE);
            assertEquals(List.of("done.txt=delivered once"), folders.recorder.awaitReceived(1));
            folders.awaitFreshPass();
            assertEquals(List.of("done.txt"), Folders.names(folders.claimed));

            folders.write("next.txt", "not held up");
            folders.awaitFreshPass();
            passUntil(SETTLE);
            assertEquals(
                    List.of("done.txt=delivered once", "next.txt=not held up"),
                    folders.recorder.awaitReceived(2));
            assertEquals(1, tries.get(), "tried again at once");

            // Tried again 1 s and 5 s after each failure, never sooner.
            long[][] retries = {{1_000, 2}, {6_000, 3}};
            for (long[] retry : retries) {
                Duration due = Duration.ofMillis(retry[0]);
                passUntil(due.minus(MILLISECOND));
                assertEquals(retry[1] - 1, tries.get(), "tried before " + due);
                passUntil(due);
                assertEquals(retry[1], tries.get(), "not tried at " + due);
            }
            Path claimed = folders.claimed;
            assertEquals(
                    List.of(
                            "cannot remove delivered done.txt in " + claimed
                                    + "; it stays there and is tried again in 1000 ms"),
                    logged.messagesAbout("done.txt"));

            removalFails.set(false);
            passUntil(Duration.ofMillis(11_000));
            expectAllTakenOnce(2);
            assertEquals(
                    List.of("done.txt#1=delivered once", "next.txt#1=not held up"),
                    folders.recorder.calls());
        }
    }

    @ParameterizedTest
    @EnumSource(Place.class)
    void withoutRetryDelaysAFailingDocumentIsTriedOncePerRescanNotInATightLoop(Place place)
            throws Exception {
        AtomicInteger tries = new AtomicInteger();
        Path folder = place == Place.INCOMING_FOLDER ? folders.incoming : folders.claimed;
        Folders.write(folder, "bad.txt", "cannot be taken");
        Files.createDirectories(folders.incoming);
        folders.start(
                folders.settings()
                        .withClock(clock)
                        .withSettleTime(SETTLE)
                        .withRescanInterval(Duration.ofMillis(100))
                        .withRetryDelays()
                        .withFileOf(
                                (parent, name) -> {
                                    if (name.equals("bad.txt")) {
                                        tries.incrementAndGet();
                                        throw new InvalidPathException(name, "unmappable");
                                    }
                                    return parent.resolve(name);
                                }));
        folders.awaitFreshPass();
        if (place == Place.INCOMING_FOLDER) {
            passUntil(SETTLE);
            elapsed = Duration.ZERO;
        }
        assertEquals(1, tries.get());
        // Rescans go on while time stands still: none of them may try again.
        folders.awaitFreshPass();
        folders.awaitFreshPass();
        assertEquals(1, tries.get(), "tried again at once");

        passUntil(Duration.ofMillis(99));
        assertEquals(1, tries.get(), "tried again before the rescan interval");
        passUntil(Duration.ofMillis(100));
        assertEquals(2, tries.get());
        passUntil(Duration.ofMillis(200));
        assertEquals(3, tries.get());
        assertEquals(List.of("bad.txt"), Folders.names(folder));
        assertEquals(List.of(), folders.recorder.calls());
    }

    /**
     * The case as a user met it: a JVM started in the C locale reads file names as ASCII and
     * cannot make a path of a name with "ä" in it again.
     */
    @Test
    @EnabledOnOs(OS.LINUX)
    void inTheCLocaleADocumentNamedOutsideAsciiHoldsUpNoOtherAndLeavesTheThreadIdle()
            throws Exception {
        Folders.write(folders.incoming, "normal.txt", "next to the other one");
        // The name as bytes (UTF-8 for "Bericht-ä.txt"), whatever locale this JVM runs in.
        run(
                new ProcessBuilder(
                        "sh",
                        "-c",
                        "printf 'cannot be named here' > \"$1/$(printf 'Bericht-\\303\\244.txt')\"",
                        "sh",
                        folders.incoming.toString()));
        assertEquals(2, Folders.names(folders.incoming).size());

        ProcessBuilder driver =
                new ProcessBuilder(
                        Paths.get(System.getProperty("java.home"), "bin", "java").toString(),
                        "-cp",
                        String.join(
                                ":",
                                jarOf(DeliveryLoop.class),
                                jarOf(UnrepresentableNameDriver.class),
                                jarOf(Assertions.class)),
                        UnrepresentableNameDriver.class.getName(),
                        folders.incoming.toString());
        Map<String, String> environment = driver.environment();
        environment.keySet().removeIf(name -> name.equals("LANG") || name.startsWith("LC_"));
        environment.put("LC_ALL", "C");
        Map<String, String> report = new HashMap<>();
        for (String line : run(driver).split("\n")) {
            int equals = line.indexOf('=');
            if (equals > 0) {
                report.put(line.substring(0, equals), line.substring(equals + 1));
            }
        }

        assertEquals("ANSI_X3.4-1968", report.get("sun.jnu.encoding"), "not the C locale");
        assertEquals(
                "[normal.txt=next to the other one, later.txt=arrived while the other one failed]",
                report.get("received"));
        assertEquals("[WARNING InvalidPathException]", report.get("warnings"));
        long cpuMicros = Long.parseLong(report.get("idle-cpu-micros"));
        assertTrue(
                cpuMicros < 20_000,
                "idle second cost " + cpuMicros + " µs of CPU in "
                        + report.get("idle-passes") + " passes");
        assertEquals(1, Folders.names(folders.incoming).size(), "the failing one stays");
        assertEquals(List.of(), Folders.names(folders.claimed));
    }

    private static String jarOf(Class<?> type) throws Exception {
        return Paths.get(type.getProtectionDomain().getCodeSource().getLocation().toURI())
                .toString();
    }

    /** Runs the program to its end and gives its output; its errors go to the test's. */
    private static String run(ProcessBuilder program) throws Exception {
        program.redirectError(ProcessBuilder.Redirect.INHERIT);
        Process process = program.start();
        byte[] output = process.getInputStream().readAllBytes();
        assertTrue(process.waitFor(60, TimeUnit.SECONDS), "still running: " + program.command());
        String text = new String(output, StandardCharsets.UTF_8);
        assertEquals(0, process.exitValue(), program.command() + " said:\n" + text);
        return text;
    }
}
