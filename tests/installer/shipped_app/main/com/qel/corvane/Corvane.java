package com.qel.corvane;

import com.qel.corvane.incoming.Delivery;
import com.qel.corvane.incoming.IncomingDocuments;
import com.qel.ledger.Ledger;
import java.io.File;
import java.io.IOException;
import java.io.Writer;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.time.Duration;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;

/**
 * A shipper's own application, not the sample: it reports where its classes came from and
 * the name of each document it receives into the file given by {@code -Dledger.report}, and
 * ends after {@code -Dledger.expect} documents (or exits with 3 after a minute).
 */
public final class Corvane {
    private Corvane() {}

    public static void main(String[] args) throws Exception {
        int expected = Integer.getInteger("ledger.expect", 1);
        try (Writer report =
                Files.newBufferedWriter(
                        Paths.get(System.getProperty("ledger.report")), StandardCharsets.UTF_8)) {
            line(report, "started");
            for (String entry : System.getProperty("java.class.path").split(File.pathSeparator)) {
                line(report, "class-path=" + entry);
            }
            line(report, "main-from=" + Ledger.loadedFrom(Corvane.class));
            line(report, "ledger-from=" + Ledger.loadedFrom(Ledger.class));
            line(report, "library-from=" + Ledger.loadedFrom(IncomingDocuments.class));
            CountDownLatch done = new CountDownLatch(expected);
            Delivery delivery =
                    IncomingDocuments.ofCurrentUser()
                            .withSettleTime(Duration.ofMillis(200))
                            .start(
                                    document -> {
                                        line(report, "document=" + document.name());
                                        done.countDown();
                                    });
            boolean complete = done.await(1, TimeUnit.MINUTES);
            delivery.stop();
            line(report, complete ? "ended" : "timed-out");
            System.exit(complete ? 0 : 3);
        }
    }

    private static synchronized void line(Writer report, String text) throws IOException {
        report.write(text + "\n");
        report.flush();
    }
}
