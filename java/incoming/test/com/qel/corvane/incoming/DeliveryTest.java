package com.qel.corvane.incoming;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.lang.management.ManagementFactory;
import java.lang.management.ThreadMXBean;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.FileTime;
import java.time.Duration;
import java.time.Instant;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;

/** Delivery on the real file system and the real clock. */
class DeliveryTest extends WithFolders {

    @Test
    void documentsFoundAtStartComeAfterTheClaimedOnesLeftOver() throws Exception {
        Folders.write(folders.claimed, "left over.txt", "claimed by the last run");
        Path older = folders.write("b.txt", "second");
        Path newer = folders.write("a.txt", "third");
        Files.setLastModifiedTime(older, FileTime.from(Instant.parse("2024-01-01T10:00:00Z")));
        Files.setLastModifiedTime(newer, FileTime.from(Instant.parse("2024-01-01T10:00:01Z")));

        folders.start();

        assertEquals(
                List.of("left over.txt=claimed by the last run", "b.txt=second", "a.txt=third"),
                folders.recorder.awaitReceived(3));
        expectAllTakenOnce(3);
    }

    @Test
    void aBurstOfAHundredArrivesOnceEachInOrder() throws Exception {
        Files.createDirectories(folders.incoming);
        folders.start();
        List<String> expected = new ArrayList<>();
        for (int i = 0; i < 100; i++) {
            String name = String.format("doc-%03d.txt", i);
            String content = "document number " + i + "\n".repeat(i);
            folders.write(name, content);
            expected.add(name + "=" + content);
        }

        assertEquals(expected, folders.recorder.awaitReceived(100));
        expectAllTakenOnce(100);
    }

    @ParameterizedTest(name = "missing from {0} down")
    @ValueSource(strings = {"incoming", ".corvane"})
    void aFolderCreatedAfterStartIsPickedUpWithoutWaitingForARescan(String missingFrom)
            throws Exception {
        Path existing = missingFrom.equals("incoming") ? folders.incoming.getParent() : temporary;
        Files.createDirectories(existing);
        // A rescan would come only after an hour: the creation itself must wake the thread.
        folders.start(folders.settings().withRescanInterval(Duration.ofHours(1)));
        folders.awaitFirstPass();

        folders.write("first.txt", "created the folder");

        assertEquals(List.of("first.txt=created the folder"), folders.recorder.awaitReceived(1));
    }

    @ParameterizedTest(name = "{0}")
    @ValueSource(strings = {"while the thread waits", "while the listener runs"})
    void aFolderRemovedAndMadeAgainIsWatchedAgainWithoutWaitingForARescan(String when)
            throws Exception {
        CountDownLatch listening = new CountDownLatch(1);
        CountDownLatch release = new CountDownLatch(1);
        folders.recorder.behave(
                document -> {
                    if (document.name().equals("first.txt")) {
                        listening.countDown();
                        release.await();
                    }
                });
        Files.createDirectories(folders.incoming);
        // A rescan would come only after an hour: only the watch can wake the thread.
        Delivery delivery =
                folders.start(folders.settings().withRescanInterval(Duration.ofHours(1)));
        folders.awaitFirstPass();

        List<String> expected = new ArrayList<>();
        if (when.equals("while the thread waits")) {
            long passes = delivery.passes();
            Files.delete(folders.incoming);
            assertTrue(delivery.awaitPasses(passes + 1, Recorder.BOUND), "the removal went unseen");
            Files.createDirectories(folders.incoming);
        } else {
            folders.write("first.txt", "taken before the folder went");
            expected.add("first.txt=taken before the folder went");
            assertTrue(listening.await(20, TimeUnit.SECONDS));
            long passes = delivery.passes();
            Files.delete(folders.incoming);
            Files.createDirectories(folders.incoming);
            release.countDown();
            // This pass, and the one the removal and the creation woke.
            assertTrue(delivery.awaitPasses(passes + 2, Recorder.BOUND), "the thread stalled");
        }
        release.countDown();
        folders.write("again.txt", "in the folder made again");
        expected.add("again.txt=in the folder made again");

        assertEquals(expected, folders.recorder.awaitReceived(expected.size()));
    }

    @Test
    void aNewerCopyWrittenWhileTheListenerRunsIsDeliveredNextAndNotRemovedUnseen()
            throws Exception {
        CountDownLatch listening = new CountDownLatch(1);
        CountDownLatch release = new CountDownLatch(1);
        folders.recorder.behave(
                document -> {
                    if (document.name().equals("same.txt") && listening.getCount() > 0) {
                        listening.countDown();
                        release.await();
                    }
                });
        folders.start();
        folders.write("same.txt", "old copy");
        assertTrue(listening.await(20, TimeUnit.SECONDS));

        folders.write("same.txt", "newer copy, written meanwhile");
        release.countDown();

        assertEquals(
                List.of("same.txt=old copy", "same.txt=newer copy, written meanwhile"),
                folders.recorder.awaitReceived(2));
        expectAllTakenOnce(2);
    }

    @Test
    void stopFromTheListenerEndsTheDeliveryAfterItReturned() throws Exception {
        folders.recorder.behave(document -> folders.delivery().stop());
        Delivery delivery = folders.start();
        folders.write("last.txt", "the last one");

        assertEquals(List.of("last.txt=the last one"), folders.recorder.awaitReceived(1));
        delivery.stop();
        assertFalse(delivery.isRunning());
        assertEquals(List.of(), Folders.names(folders.claimed));
    }

    @Test
    void anIdleDeliveryUsesNoMeasurableCpuAndStopsAtOnce() throws Exception {
        Files.createDirectories(folders.incoming);
        // Rescans as shipped, so that only the waiting between them is measured.
        Delivery delivery =
                folders.start(IncomingDocuments.in(folders.incoming).withRescanInterval(
                        IncomingDocuments.DEFAULT_RESCAN_INTERVAL));
        folders.awaitFirstPass();
        ThreadMXBean threads = ManagementFactory.getThreadMXBean();
        long cpuBefore = threads.getThreadCpuTime(delivery.thread().getId());
        Thread.sleep(1000); // the measured idle second, not a wait for anything
        long cpuNanos = threads.getThreadCpuTime(delivery.thread().getId()) - cpuBefore;

        long stopStarted = System.nanoTime();
        delivery.stop();
        long stopNanos = System.nanoTime() - stopStarted;

        assertTrue(cpuNanos < 20_000_000, "idle second cost " + cpuNanos / 1000 + " µs of CPU");
        assertFalse(delivery.isRunning());
        // Well below the rescan interval: stop wakes the thread instead of waiting for it.
        assertTrue(stopNanos < 2_000_000_000L, "stop took " + stopNanos / 1_000_000 + " ms");
    }
}
