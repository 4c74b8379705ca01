package com.qel.corvane.incoming;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.FileTime;
import java.time.Instant;
import java.util.HashSet;
import java.util.Set;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/** What the folder watch reports: every change of a file, also one that leaves no trace. */
class FolderWatchTest {
    @TempDir Path folder;

    @Test
    void aRewriteOfTheSameSizeAndTimeIsReported() throws Exception {
        Path file = Folders.write(folder, "same.txt", "first copy");
        FileTime time = FileTime.from(Instant.parse("2024-01-01T10:00:00Z"));
        Files.setLastModifiedTime(file, time);
        try (FolderWatch watch = new FolderWatch(folder, true)) {
            watch.follow();

            Folders.write(folder, "same.txt", "other copy");
            Files.setLastModifiedTime(file, time);

            // Waits for the first report only: it comes at once.
            assertEquals(Set.of("same.txt"), watch.await(Recorder.BOUND.toNanos()));
        }
    }

    @Test
    void aFileMadeBesideTheFolderWakesTheWaitButIsNotReportedAsOneInIt() throws Exception {
        Path incoming = Files.createDirectories(folder.resolve("incoming"));
        try (FolderWatch watch = new FolderWatch(incoming, true)) {
            watch.follow();

            // The parent's report comes first: every wait until the folder's is counted.
            Files.write(folder.resolve("incoming.come-forward"), new byte[0]);
            Folders.write(incoming, "inside.txt", "a document");
            Set<String> reported = new HashSet<>();
            long deadline = System.nanoTime() + Recorder.BOUND.toNanos();
            while (!reported.contains("inside.txt") && deadline - System.nanoTime() > 0) {
                reported.addAll(watch.await(deadline - System.nanoTime()));
            }

            assertEquals(Set.of("inside.txt"), reported);
        }
    }
}
