package com.qel.corvane.incoming;

import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.time.Duration;
import java.util.ArrayList;
import java.util.List;
import java.util.stream.Stream;

/**
 * An incoming folder under a test's temporary folder, its working folder, and the delivery
 * running on it. Settle time and rescans are short, so that tests take a moment only.
 */
final class Folders implements AutoCloseable {
    final Path incoming;
    final Path claimed;
    final Path request;
    final Recorder recorder = new Recorder();
    private Delivery delivery;

    Folders(Path temporary) {
        incoming = temporary.resolve(".corvane").resolve("system").resolve("incoming");
        claimed = temporary.resolve(".corvane").resolve("system").resolve("incoming.claimed");
        request = temporary.resolve(".corvane").resolve("system").resolve("incoming.come-forward");
    }

    IncomingDocuments settings() {
        return IncomingDocuments.in(incoming)
                .withSettleTime(Duration.ofMillis(150))
                .withRescanInterval(Duration.ofMillis(100))
                .withRetryDelays(Duration.ofMillis(20), Duration.ofMillis(40));
    }

    Delivery start() {
        return start(settings());
    }

    Delivery start(IncomingDocuments settings) {
        delivery = settings.start(recorder, recorder);
        return delivery;
    }

    /** As an application written before requests to come forward existed. */
    Delivery startForDocumentsOnly(IncomingDocuments settings) {
        delivery = settings.start(recorder);
        return delivery;
    }

    /**
     * Asks to come forward as the launcher does: an empty file made under another name in the
     * same folder, then moved into place in one step, replacing a request not yet taken.
     */
    void requestComeForward() throws IOException {
        Files.createDirectories(request.getParent());
        Path unfinished = request.resolveSibling(request.getFileName() + ".part");
        Files.write(unfinished, new byte[0]);
        Files.move(
                unfinished,
                request,
                StandardCopyOption.ATOMIC_MOVE,
                StandardCopyOption.REPLACE_EXISTING);
    }

    Delivery delivery() {
        return delivery;
    }

    /** Writes a document as the launcher does: created or truncated, then written. */
    Path write(String name, String content) throws IOException {
        return write(incoming, name, content);
    }

    static Path write(Path folder, String name, String content) throws IOException {
        Files.createDirectories(folder);
        return Files.write(folder.resolve(name), content.getBytes(StandardCharsets.UTF_8));
    }

    /** Waits for a pass of the delivery thread that began after this call. */
    void awaitFreshPass() throws InterruptedException {
        // The pass under way may have looked before the caller's change; the next one not.
        long finished = delivery.passes();
        assertTrue(delivery.awaitPasses(finished + 2, Recorder.BOUND), "the thread stalled");
    }

    /** Waits until the thread has looked once: from then on it watches the folders. */
    void awaitFirstPass() throws InterruptedException {
        assertTrue(delivery.awaitPasses(1, Recorder.BOUND), "the thread stalled");
    }

    static List<String> names(Path folder) throws IOException {
        List<String> names = new ArrayList<>();
        if (Files.isDirectory(folder)) {
            try (Stream<Path> files = Files.list(folder)) {
                files.forEach(file -> names.add(file.getFileName().toString()));
            }
        }
        names.sort(null);
        return names;
    }

    static String read(Path file) throws IOException {
        return new String(Files.readAllBytes(file), StandardCharsets.UTF_8);
    }

    @Override
    public void close() {
        if (delivery != null) {
            delivery.stop();
        }
    }
}
