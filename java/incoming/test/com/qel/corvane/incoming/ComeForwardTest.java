package com.qel.corvane.incoming;

import static com.qel.corvane.incoming.Recorder.COME_FORWARD;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;

import java.nio.file.Files;
import java.nio.file.Path;
import java.time.Duration;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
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
    @ValueSource(strings = {"while it runs", "before it starts"})
    void aRequestThatCameWithDocumentsIsReportedAfterThem(String when) throws Exception {
        Files.createDirectories(folders.incoming);
        if (when.equals("while it runs")) {
            folders.start(onCue());
            folders.awaitFirstPass();
        }
        folders.write("a.txt", "first");
        folders.write("b.txt", "second");
        if (when.equals("while it runs")) {
            folders.awaitFreshPass();
        }
        folders.requestComeForward();
        if (when.equals("before it starts")) {
            folders.start(onCue());
        }
        folders.awaitFreshPass();
        assertEquals(List.of(), folders.recorder.calls());

        clock.advance(SETTLE);

        assertEquals(
                List.of("a.txt=first", "b.txt=second", COME_FORWARD),
                folders.recorder.awaitReceived(3));
        expectAllTakenOnce(3);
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
    void aListenerThatThrowsIsNotCalledAgainForThatRequestAndDocumentsGoOn() throws Exception {
        folders.recorder.behave(
                document -> {
                    if (document == null) {
                        throw new IllegalStateException("no window to bring forward");
                    }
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
