package com.qel.corvane;

import com.qel.corvane.incoming.Delivery;
import com.qel.corvane.incoming.IncomingDocument;
import com.qel.corvane.incoming.IncomingDocuments;
import java.io.IOException;
import java.io.InputStream;
import java.io.Writer;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.security.MessageDigest;
import java.security.NoSuchAlgorithmException;
import java.time.Duration;
import java.util.Map;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;

/**
 * The application without a window, for tests: it writes a report of its start and of every
 * document it receives, line by line as things happen, and ends after the expected number.
 *
 * <pre>
 * started
 * max-heap=134217728
 * argument=-Xmx128m                  (every runtime option)
 * property=name=value                (every -D option, as the runtime parsed it)
 * class-path=...
 * loaded-from=...                    (the jar of this class)
 * library-from=...                   (the jar of the library)
 * incoming=...
 * document=name TAB size TAB sha-256 (one per document, in order)
 * come-forward                       (one per request to come forward, among the documents)
 * ended=N  or  timed-out=N
 * </pre>
 */
final class HeadlessRun {
    static final int TIMED_OUT = 3;

    private final Path reportFile;
    private final StartInfo start;
    private Writer report;

    HeadlessRun(Path reportFile, StartInfo start) {
        this.reportFile = reportFile;
        this.start = start;
    }

    int run(IncomingDocuments documents, int expected, Duration timeout) throws Exception {
        // Appended to, so that a second start of the application would show.
        try (Writer writer =
                Files.newBufferedWriter(
                        reportFile,
                        StandardCharsets.UTF_8,
                        StandardOpenOption.CREATE,
                        StandardOpenOption.APPEND)) {
            report = writer;
            writeStart(documents);
            CountDownLatch done = new CountDownLatch(expected);
            Delivery delivery =
                    documents.start(
                            document -> {
                                line("document=" + describe(document));
                                done.countDown();
                            },
                            () -> line("come-forward"));
            boolean complete = done.await(timeout.toMillis(), TimeUnit.MILLISECONDS);
            delivery.stop();
            long received = expected - done.getCount();
            line((complete ? "ended=" : "timed-out=") + received);
            return complete ? 0 : TIMED_OUT;
        }
    }

    private void writeStart(IncomingDocuments documents) throws IOException {
        line("started");
        line("max-heap=" + start.maxHeapBytes);
        for (String argument : start.arguments) {
            line("argument=" + argument);
        }
        for (Map.Entry<String, String> property : start.properties.entrySet()) {
            line("property=" + property.getKey() + "=" + property.getValue());
        }
        line("class-path=" + start.classPath);
        line("loaded-from=" + StartInfo.loadedFrom(Corvane.class));
        line("library-from=" + StartInfo.loadedFrom(IncomingDocuments.class));
        line("incoming=" + documents.folder());
    }

    private synchronized void line(String text) throws IOException {
        report.write(text);
        report.write('\n');
        report.flush();
    }

    private static String describe(IncomingDocument document)
            throws IOException, NoSuchAlgorithmException {
        MessageDigest sha256 = MessageDigest.getInstance("SHA-256");
        byte[] buffer = new byte[64 * 1024];
        try (InputStream in = Files.newInputStream(document.path())) {
            for (int read = in.read(buffer); read >= 0; read = in.read(buffer)) {
                sha256.update(buffer, 0, read);
            }
        }
        StringBuilder hex = new StringBuilder();
        for (byte b : sha256.digest()) {
            hex.append(String.format("%02x", b));
        }
        return document.name() + "\t" + document.size() + "\t" + hex;
    }
}
