package com.qel.corvane.incoming;

import static com.qel.corvane.incoming.Recorder.COME_FORWARD;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;

import java.io.IOException;
import java.nio.file.FileSystemException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.time.Duration;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.function.IntPredicate;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.MethodSource;
import org.junit.jupiter.params.provider.ValueSource;

/**
 * Requests to come forward, which a launcher started without documents leaves beside the
 * incoming folder: reported once each, after the documents that came with them, and removed.
 */
class ComeForwardTest extends WithFolders {
    private static final Duration SETTLE = Duration.ofMillis(200);

    private final ManualClock clock = new ManualClock();

    /** Time moves only on the test's cue. */
    private IncomingDocuments onCue() {
        return folders.settings().withSettleTime(SETTLE).withClock(clock);
    }

    @Test
    void eachRequestIsReportedOnceAndRemoved() throws Exception {
        Files.createDirectories(folders.incoming);
        folders.start();
        folders.awaitFirstPass();

        folders.requestComeForward();
        assertEquals(List.of(COME_FORWARD), folders.recorder.awaitReceived(1));
        folders.awaitFreshPass();
        assertEquals(List.of(COME_FORWARD), folders.recorder.calls());

        folders.requestComeForward();
        assertEquals(List.of(COME_FORWARD, COME_FORWARD), folders.recorder.awaitReceived(2));
        expectAllTakenOnce(2);
        assertEquals(List.of("incoming"), Folders.names(folders.incoming.getParent()));
    }

    @ParameterizedTest(name = "missing from {0} down")
    @ValueSource(strings = {"nothing", "incoming", ".corvane"})
    void aRequestWakesTheThreadWithoutWaitingForARescan(String missingFrom) throws Exception {
        Path system = folders.incoming.getParent();
        Files.createDirectories(
                missingFrom.equals("nothing")
                        ? folders.incoming
                        : missingFrom.equals("incoming") ? system : temporary);
        // A rescan would come only after an hour: the request itself must wake the thread.
        folders.start(folders.settings().withRescanInterval(Duration.ofHours(1)));
        folders.awaitFirstPass();

        folders.requestComeForward();

        assertEquals(List.of(COME_FORWARD), folders.recorder.awaitReceived(1));
    }

    @ParameterizedTest(name = "{0}")
    @ValueSource(strings = {"while it runs", "before it starts", "long after an earlier request"})
    void aRequestThatCameWithDocumentsIsReportedAfterThem(String when) throws Exception {
        Files.createDirectories(folders.incoming);
        List<String> earlier = List.of();
        if (!when.equals("before it starts")) {
            folders.start(onCue());
            folders.awaitFirstPass();
        }
        if (when.equals("long after an earlier request")) {
            folders.requestComeForward();
            earlier = folders.recorder.awaitReceived(1);
            assertEquals(List.of(COME_FORWARD), earlier);
            clock.advance(Duration.ofMinutes(10));
        }
        folders.write("a.txt", "first");
        folders.write("b.txt", "second");
        if (!when.equals("before it starts")) {
            folders.awaitFreshPass();
        }
        folders.requestComeForward();
        if (when.equals("before it starts")) {
            folders.start(onCue());
        }
        folders.awaitFreshPass();
        assertEquals(earlier, folders.recorder.calls());

        clock.advance(SETTLE);

        List<String> expected = new ArrayList<>(earlier);
        expected.addAll(List.of("a.txt=first", "b.txt=second", COME_FORWARD));
        assertEquals(expected, folders.recorder.awaitReceived(expected.size()));
        expectAllTakenOnce(expected.size());
        assertFalse(Files.exists(folders.request));
    }

    @Test
    void aRequestWaitsForSettlingDocumentsOnlyTwiceTheSettleTime() throws Exception {
        Files.createDirectories(folders.incoming);
        // Another program keeps this document open: it never counts as complete.
        folders.start(onCue().withInUseCheck(path -> path.endsWith("open.txt")));
        folders.write("open.txt", "still being written");
        folders.awaitFreshPass();
        folders.requestComeForward();
        folders.awaitFreshPass();

        clock.advance(SETTLE);
        folders.awaitFreshPass();
        assertEquals(List.of(), folders.recorder.calls());
        clock.advance(SETTLE);

        assertEquals(List.of(COME_FORWARD), folders.recorder.awaitReceived(1));
        assertEquals(List.of("open.txt"), Folders.names(folders.incoming));
        assertFalse(Files.exists(folders.request));
    }

    @Test
    void aRequestMadeWhileTheLastOneIsReportedWaitsForItsOwnDocuments() throws Exception {
        // The launcher is started again, with a document and without, just as the
        // application comes forward.
        AtomicBoolean startedAgain = new AtomicBoolean();
        folders.recorder.behave(
                document -> {
                    if (document == null && !startedAgain.getAndSet(true)) {
                        folders.write("c.txt", "came with the second request");
                        folders.requestComeForward();
                    }
                });
        Files.createDirectories(folders.incoming);
        // Another program keeps this document open: the first request waits all it may.
        folders.start(onCue().withInUseCheck(path -> path.endsWith("open.txt")));
        folders.write("open.txt", "still being written");
        folders.requestComeForward();
        folders.awaitFreshPass();
        clock.advance(SETTLE.multipliedBy(2));
        folders.recorder.awaitCalls(1);
        folders.awaitFreshPass();
        assertEquals(List.of(COME_FORWARD), folders.recorder.calls());

        clock.advance(SETTLE);

        assertEquals(
                List.of(COME_FORWARD, "c.txt=came with the second request"),
                folders.recorder.awaitReceived(2));
        clock.advance(SETTLE);
        assertEquals(
                List.of(COME_FORWARD, "c.txt=came with the second request", COME_FORWARD),
                folders.recorder.awaitReceived(3));
    }

    /** What an application's listener may throw: exceptions, and errors it did not expect. */
    static Stream<Throwable> listenerFailures() {
        return Stream.of(
                new IllegalStateException("no window to bring forward"),
                new IOException("cannot save the window's place"),
                // A class of the application that failed to load: an Error, not an Exception.
                new NoClassDefFoundError("com/example/MainWindow"),
                new AssertionError("the window is not shown yet"));
    }

    @ParameterizedTest
    @MethodSource("listenerFailures")
    void aListenerThatThrowsIsNotCalledAgainForThatRequestAndDocumentsGoOn(Throwable failure)
            throws Exception {
        folders.recorder.behave(
                document -> {
                    if (document != null) {
                        return;
                    }
                    if (failure instanceof Error) {
                        throw (Error) failure;
                    }
                    throw (Exception) failure;
                });
        Files.createDirectories(folders.incoming);
        folders.start();
        folders.awaitFirstPass();

        folders.requestComeForward();
        folders.recorder.awaitCalls(1);
        folders.write("after.txt", "still delivered");

        assertEquals(List.of("after.txt=still delivered"), folders.recorder.awaitReceived(1));
        expectAllTakenOnce(1);
        assertEquals(
                List.of(COME_FORWARD, "after.txt#1=still delivered"), folders.recorder.calls());
        assertFalse(Files.exists(folders.request));
    }

    /**
     * Removes files as the delivery does, except the request on the tries for which {@code
     * heldOn} is true (counted from 1): those fail as on Windows while a virus scanner has
     * the file open. Counts the tries on the request.
     */
    private IncomingDocuments.Removal requestHeldOpen(IntPredicate heldOn, AtomicInteger tries) {
        return file -> {
            if (file.equals(folders.request)) {
                if (heldOn.test(tries.incrementAndGet())) {
                    throw new FileSystemException(
                            file.toString(),
                            null,
                            "The process cannot access the file because it is being used by"
                                    + " another process");
                }
            }
            return Files.deleteIfExists(file);
        };
    }

    @Test
    void aRequestThatCannotBeRemovedYetIsTriedAgainAfterAWaitAndReportedOnce() throws Exception {
        AtomicBoolean held = new AtomicBoolean(true);
        AtomicInteger tries = new AtomicInteger();
        Files.createDirectories(folders.incoming);
        folders.start(onCue().withRemoval(requestHeldOpen(attempt -> held.get(), tries)));
        folders.awaitFirstPass();

        folders.requestComeForward();
        folders.awaitFreshPass();
        assertEquals(1, tries.get());
        // Passes go on (rescans), time stands still: no pass may try again at once.
        folders.awaitFreshPass();
        folders.awaitFreshPass();
        assertEquals(1, tries.get(), "tried again without waiting");
        // Tried again twice the settle time after the failure, no sooner.
        clock.advance(Duration.ofMillis(399));
        folders.awaitFreshPass();
        assertEquals(1, tries.get(), "tried again before the wait was over");
        clock.advance(Duration.ofMillis(1));
        folders.awaitFreshPass();
        assertEquals(2, tries.get());
        assertEquals(List.of(), folders.recorder.calls(), "reported while still there");

        held.set(false);
        clock.advance(Duration.ofMillis(400));

        assertEquals(List.of(COME_FORWARD), folders.recorder.awaitReceived(1));
        folders.awaitFreshPass();
        assertEquals(List.of(COME_FORWARD), folders.recorder.calls());
        assertEquals(3, tries.get());
        assertFalse(Files.exists(folders.request));
    }

    @Test
    void aRequestThatCouldNotBeRemovedWakesTheThreadWhenItIsDueWithoutWaitingForARescan()
            throws Exception {
        AtomicInteger tries = new AtomicInteger();
        Files.createDirectories(folders.incoming);
        // A rescan would come only after an hour: after the failed removal nothing but the
        // request's due time wakes the thread.
        folders.start(
                folders.settings()
                        .withRescanInterval(Duration.ofHours(1))
                        .withRemoval(requestHeldOpen(attempt -> attempt == 1, tries)));
        folders.awaitFirstPass();

        folders.requestComeForward();

        assertEquals(List.of(COME_FORWARD), folders.recorder.awaitReceived(1));
        assertEquals(2, tries.get());
    }

    @Test
    void aRequestThatAnotherTookFirstIsNotReported() throws Exception {
        // Another process (a second instance of the application) removes the request
        // between this one's look and its removal: the removal reports nothing removed.
        AtomicBoolean takenElsewhere = new AtomicBoolean(true);
        Files.createDirectories(folders.incoming);
        folders.start(
                folders.settings()
                        .withRemoval(
                                file -> {
                                    if (file.equals(folders.request) && takenElsewhere.get()) {
                                        Files.delete(file);
                                        return false;
                                    }
                                    return Files.deleteIfExists(file);
                                }));
        folders.awaitFirstPass();

        folders.requestComeForward();
        folders.awaitFreshPass();
        folders.awaitFreshPass();
        assertEquals(List.of(), folders.recorder.calls(), "reported a request another took");

        takenElsewhere.set(false);
        folders.requestComeForward();
        assertEquals(List.of(COME_FORWARD), folders.recorder.awaitReceived(1));
        assertFalse(Files.exists(folders.request));
    }

    @Test
    void anApplicationThatIgnoresRequestsLosesNothing() throws Exception {
        folders.write("before.txt", "waiting at start");
        folders.requestComeForward();
        folders.startForDocumentsOnly(folders.settings());
        assertEquals(List.of("before.txt=waiting at start"), folders.recorder.awaitReceived(1));

        folders.requestComeForward();
        folders.write("after.txt", "arrived with a request");

        assertEquals(
                List.of("before.txt=waiting at start", "after.txt=arrived with a request"),
                folders.recorder.awaitReceived(2));
        expectAllTakenOnce(2);
        assertFalse(Files.exists(folders.request));
    }
}
