package com.qel.corvane.incoming;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.io.IOException;
import java.time.Duration;
import java.util.List;
import java.util.concurrent.atomic.AtomicInteger;
import org.junit.jupiter.api.Test;

/** A listener that throws loses no document and stops no delivery. */
class ListenerFailureTest extends WithFolders {
    /** The listener throws on every offer of "bad.txt" whose content says "broken". */
    private void failOnBrokenCopies() {
        folders.recorder.behave(
                document -> {
                    if (Folders.read(document.path()).contains("broken")) {
                        throw new IllegalStateException("cannot open " + document);
                    }
                });
    }

    @Test
    void aFailedDocumentIsOfferedAgainAfterGrowingDelaysWhileOthersGoOn() throws Exception {
        ManualClock clock = new ManualClock();
        AtomicInteger failuresLeft = new AtomicInteger(2);
        folders.recorder.behave(
                document -> {
                    if (document.name().equals("flaky.txt") && failuresLeft.getAndDecrement() > 0) {
                        throw new IOException("disk busy");
                    }
                });
        Duration settle = Duration.ofMillis(200);
        folders.start(
                folders.settings()
                        .withClock(clock)
                        .withSettleTime(settle)
                        .withRetryDelays(Duration.ofSeconds(1), Duration.ofSeconds(2)));
        folders.write("flaky.txt", "fails twice");
        folders.awaitFreshPass();
        clock.advance(settle);
        folders.recorder.awaitCalls(1);
        folders.awaitFreshPass(); // the failure is handled at the time it happened

        folders.write("good.txt", "fine");
        folders.awaitFreshPass();
        clock.advance(settle);
        assertEquals(List.of("good.txt=fine"), folders.recorder.awaitReceived(1));
        clock.advance(Duration.ofMillis(800));
        folders.recorder.awaitCalls(3);
        folders.awaitFreshPass();
        clock.advance(Duration.ofSeconds(2));

        assertEquals(
                List.of("good.txt=fine", "flaky.txt=fails twice"),
                folders.recorder.awaitReceived(2));
        assertEquals(
                List.of(
                        "flaky.txt#1=fails twice",
                        "good.txt#1=fine",
                        "flaky.txt#2=fails twice",
                        "flaky.txt#3=fails twice"),
                folders.recorder.calls());
        expectAllTakenOnce(2);
    }

    @Test
    void asShippedRetriesComeOneFiveAndThirtySecondsAfterEachFailureAndNoSooner()
            throws Exception {
        ManualClock clock = new ManualClock();
        failOnBrokenCopies();
        folders.start(
                IncomingDocuments.in(folders.incoming)
                        .withClock(clock)
                        .withRescanInterval(Duration.ofMillis(100)));
        folders.write("bad.txt", "broken copy");
        folders.awaitFreshPass();
        clock.advance(Duration.ofMillis(500)); // the settle time as shipped
        folders.recorder.awaitCalls(1);

        int calls = 1;
        Duration[] delays = {Duration.ofSeconds(1), Duration.ofSeconds(5), Duration.ofSeconds(30)};
        for (Duration delay : delays) {
            folders.awaitFreshPass(); // the failure is handled at the time it happened
            clock.advance(delay.minusMillis(1));
            folders.awaitFreshPass();
            assertEquals(calls, folders.recorder.calls().size(), "offered before " + delay);
            clock.advance(Duration.ofMillis(1));
            calls++;
            folders.recorder.awaitCalls(calls);
        }
        assertEquals(
                List.of(
                        "bad.txt#1=broken copy",
                        "bad.txt#2=broken copy",
                        "bad.txt#3=broken copy",
                        "bad.txt#4=broken copy"),
                folders.recorder.calls());
    }

    @Test
    void afterTheLastRetryTheDocumentIsKeptUntilANewerCopyArrives() throws Exception {
        failOnBrokenCopies();
        folders.start();
        folders.write("bad.txt", "broken copy");
        assertEquals(
                List.of("bad.txt#1=broken copy", "bad.txt#2=broken copy", "bad.txt#3=broken copy"),
                folders.recorder.awaitCalls(3));
        folders.awaitFreshPass();
        folders.awaitFreshPass();
        assertEquals(3, folders.recorder.calls().size(), "offered after the last retry");
        assertEquals(List.of("bad.txt"), Folders.names(folders.claimed));

        folders.write("bad.txt", "repaired copy");

        assertEquals(List.of("bad.txt=repaired copy"), folders.recorder.awaitReceived(1));
        assertEquals("bad.txt#1=repaired copy", folders.recorder.calls().get(3));
        expectAllTakenOnce(1);
    }

    @Test
    void aKeptDocumentComesFirstAtTheNextStart() throws Exception {
        failOnBrokenCopies();
        folders.start();
        folders.write("bad.txt", "broken until the next start");
        folders.recorder.awaitCalls(3);
        folders.close();
        folders.write("new.txt", "arrived while the application was closed");

        Folders next = new Folders(temporary);
        try (next) {
            next.start();
            assertEquals(
                    List.of(
                            "bad.txt=broken until the next start",
                            "new.txt=arrived while the application was closed"),
                    next.recorder.awaitReceived(2));
        }
    }
}
