package com.qel.corvane.incoming;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.io.OutputStream;
import java.io.UncheckedIOException;
import java.nio.ByteBuffer;
import java.nio.channels.FileChannel;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.FileTime;
import java.time.Duration;
import java.time.Instant;
import java.util.List;
import java.util.Set;
import java.util.concurrent.ConcurrentHashMap;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.EnumSource;

/**
 * When a document counts as complete. Time moves only on the test's cue, so a settle time
 * passes exactly when the test says, however slowly the machine runs.
 */
class SettlingTest extends WithFolders {
    private static final Duration SETTLE = Duration.ofMillis(200);
    private static final Duration LESS_THAN_SETTLE = Duration.ofMillis(150);
    private static final Duration MILLISECOND = Duration.ofMillis(1);

    private final ManualClock clock = new ManualClock();

    @BeforeEach
    void makeIncomingFolder() throws Exception {
        Files.createDirectories(folders.incoming);
    }

    /** How the thread learns of changes: both ways must see every one. */
    enum Watching {
        NOTIFIED,
        RESCANS_ONLY
    }

    private IncomingDocuments settings() {
        return folders.settings().withSettleTime(SETTLE).withClock(clock);
    }

    private IncomingDocuments settings(Watching watching) {
        return watching == Watching.NOTIFIED ? settings() : settings().withoutChangeNotification();
    }

    /** Lets time pass and waits until the thread has looked at the folder afterwards. */
    private void pass(Duration time) throws InterruptedException {
        clock.advance(time);
        folders.awaitFreshPass();
    }

    @ParameterizedTest
    @EnumSource(Watching.class)
    void aDocumentWrittenInPiecesIsDeliveredOnlyWhenComplete(Watching watching) throws Exception {
        folders.start(settings(watching));
        String[] pieces = {"first piece, ", "second piece, ", "third piece, ", "last piece"};
        try (OutputStream out = Files.newOutputStream(folders.incoming.resolve("slow.txt"))) {
            for (String piece : pieces) {
                out.write(piece.getBytes(StandardCharsets.UTF_8));
                out.flush();
                folders.awaitFreshPass();
                // Four of these add up to more than the settle time, each one does not.
                pass(LESS_THAN_SETTLE);
            }
        }
        assertEquals(List.of(), folders.recorder.calls());

        clock.advance(SETTLE);

        assertEquals(
                List.of("slow.txt=first piece, second piece, third piece, last piece"),
                folders.recorder.awaitReceived(1));
    }

    @ParameterizedTest(name = "{0}, {3}")
    @CsvSource({
        "by a longer copy, first copy, second and longer copy, NOTIFIED",
        "by a copy of the same size, first copy, other copy, NOTIFIED",
        "by a longer copy, first copy, second and longer copy, RESCANS_ONLY",
        "by a copy of the same size, first copy, other copy, RESCANS_ONLY",
    })
    void aDocumentReplacedWhileSettlingIsDeliveredOnceWithTheNewestContent(
            String replaced, String first, String second, Watching watching) throws Exception {
        folders.start(settings(watching));
        folders.write("same.txt", first);
        folders.awaitFreshPass();
        clock.advance(LESS_THAN_SETTLE);
        folders.write("same.txt", second);
        folders.awaitFreshPass();

        // The first copy would have settled by now; the second has not.
        pass(LESS_THAN_SETTLE);
        assertEquals(List.of(), folders.recorder.calls());

        clock.advance(SETTLE);
        assertEquals(List.of("same.txt=" + second), folders.recorder.awaitReceived(1));
        pass(SETTLE);
        assertEquals(List.of("same.txt#1=" + second), folders.recorder.calls());
    }

    @Test
    void documentsComeInTheOrderInWhichTheyBecameComplete() throws Exception {
        Delivery delivery = folders.start(settings());
        // File times as a copy keeps them from its source: neither names nor times give
        // the order in which the copies ended.
        String[][] documents = {
            {"c.txt", "2024-01-01T10:00:02Z"}, {"a.txt", "2024-01-01T10:00:01Z"},
            {"b.txt", "2024-01-01T10:00:00Z"},
        };
        Path elsewhere = Files.createDirectories(temporary.resolve("elsewhere"));
        folders.awaitFirstPass(); // from then on it watches the folder
        for (String[] document : documents) {
            // Written and dated elsewhere, then moved in whole: it is reported once, and that
            // report has started its settle time before the clock moves on. (Written in
            // place, its several reports can reach the thread late on a loaded machine and
            // start the settle time after the next document's.)
            Path file = Folders.write(elsewhere, document[0], document[0]);
            Files.setLastModifiedTime(file, FileTime.from(Instant.parse(document[1])));
            long noticed = delivery.noticedChanges();
            Files.move(file, folders.incoming.resolve(document[0]), StandardCopyOption.ATOMIC_MOVE);
            assertTrue(delivery.awaitNoticedChanges(noticed + 1, Recorder.BOUND), "not noticed");
            folders.awaitFreshPass();
            clock.advance(Duration.ofMillis(10));
        }

        clock.advance(SETTLE);

        assertEquals(
                List.of("c.txt=c.txt", "a.txt=a.txt", "b.txt=b.txt"),
                folders.recorder.awaitReceived(3));
    }

    @Test
    void aDocumentAnotherProcessHoldsOpenWaitsUntilItIsClosedAndSettled() throws Exception {
        Set<String> open = ConcurrentHashMap.newKeySet();
        open.add("held.txt");
        folders.start(settings().withInUseCheck(file -> open.contains(file.getFileName() + "")));
        folders.write("held.txt", "still being copied");
        folders.write("free.txt", "copied");
        folders.awaitFreshPass();
        pass(SETTLE);
        assertEquals(List.of("free.txt=copied"), folders.recorder.awaitReceived(1));
        pass(SETTLE);
        assertEquals(List.of("held.txt"), Folders.names(folders.incoming));

        open.clear();
        pass(LESS_THAN_SETTLE);
        assertEquals(List.of("free.txt=copied"), folders.recorder.received());
        clock.advance(SETTLE);

        assertEquals(
                List.of("free.txt=copied", "held.txt=still being copied"),
                folders.recorder.awaitReceived(2));
    }

    /**
     * The launcher's copy goes on while the document is claimed: bytes written between the
     * last look and the move, and bytes written after it through the file still open, which
     * land in the working folder. The document must settle there before it goes out.
     */
    @Test
    void aDocumentStillBeingWrittenWhenClaimedSettlesAgainInTheWorkingFolder() throws Exception {
        Path file = folders.incoming.resolve("late.txt");
        try (FileChannel copy =
                FileChannel.open(file, StandardOpenOption.CREATE_NEW, StandardOpenOption.WRITE)) {
            append(copy, "first part, ");
            folders.start(
                    settings()
                            .withInUseCheck(
                                    checked -> {
                                        // Called just before the move; no one holds it exclusively.
                                        if (checked.getParent().equals(folders.incoming)) {
                                            append(copy, "written just before the move, ");
                                        }
                                        return false;
                                    }));
            folders.awaitFreshPass();
            pass(SETTLE);
            assertEquals(List.of(), Folders.names(folders.incoming));
            assertEquals(List.of("late.txt"), Folders.names(folders.claimed));
            assertEquals(List.of(), folders.recorder.calls(), "counted as settled before the move");

            append(copy, "written after the move");
        }
        pass(SETTLE);
        assertEquals(List.of(), folders.recorder.calls(), "changed in the working folder");

        clock.advance(SETTLE);

        assertEquals(
                List.of(
                        "late.txt=first part, written just before the move, written after the"
                                + " move"),
                folders.recorder.awaitReceived(1));
    }

    private static void append(FileChannel copy, String text) {
        try {
            copy.write(ByteBuffer.wrap(text.getBytes(StandardCharsets.UTF_8)));
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
    }

    /**
     * A rewrite can leave size and time as they were (the same length, the time set back, or
     * both within the file system's time resolution): then only the change notification says
     * that the document is being written again.
     */
    @Test
    void aChangeReportedWithoutAVisibleDifferenceStartsTheSettleTimeAgain() throws Exception {
        Path file = folders.write("same.txt", "first copy");
        FileTime time = FileTime.from(Instant.parse("2024-01-01T10:00:00Z"));
        Files.setLastModifiedTime(file, time);
        Delivery delivery = folders.start(settings());
        folders.awaitFirstPass();
        pass(LESS_THAN_SETTLE);

        long noticed = delivery.noticedChanges();
        Files.setLastModifiedTime(file, time);
        assertTrue(delivery.awaitNoticedChanges(noticed + 1, Recorder.BOUND), "no change noticed");
        folders.awaitFreshPass();
        pass(SETTLE.minus(LESS_THAN_SETTLE));
        pass(LESS_THAN_SETTLE.minus(MILLISECOND));
        assertEquals(List.of(), folders.recorder.calls(), "the settle time did not start again");

        clock.advance(MILLISECOND);

        assertEquals(List.of("same.txt=first copy"), folders.recorder.awaitReceived(1));
    }

    @Test
    void stopWhileADocumentSettlesLeavesItWhereItIs() throws Exception {
        Delivery delivery = folders.start(settings());
        folders.write("waiting.txt", "not settled yet");
        pass(LESS_THAN_SETTLE);

        delivery.stop();

        assertFalse(delivery.isRunning());
        clock.advance(SETTLE);
        assertEquals(List.of(), folders.recorder.calls());
        assertEquals(List.of("waiting.txt"), Folders.names(folders.incoming));
        assertEquals("not settled yet", Folders.read(folders.incoming.resolve("waiting.txt")));
    }
}
