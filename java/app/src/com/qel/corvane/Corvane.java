package com.qel.corvane;

import com.qel.corvane.incoming.IncomingDocuments;
import com.qel.corvane.incoming.reports.FailureReports;
import java.nio.file.Paths;
import java.time.Duration;

/**
 * The sample application that the launcher starts: a window listing the documents handed
 * over to it, or, with {@code -Dcorvane.report=<file>}, a headless run for tests.
 *
 * <p>System properties:
 *
 * <ul>
 *   <li>{@code corvane.report}: run without a window and write what was received to this
 *       file (relative paths are taken from the working directory, the installation);
 *   <li>{@code corvane.expect}: with a report, end after this many documents (default 1);
 *   <li>{@code corvane.timeout}: with a report, give up after this many seconds (default
 *       120) and end with exit code 3;
 *   <li>{@code corvane.settle}: the settle time in milliseconds (default the library's);
 *   <li>{@code corvane.shown}: with a window, write what it shows to this file after every
 *       change (for tests; relative paths as for the report).
 *   <li>{@code corvane.look}: {@code default} for Swing's default look instead of Nimbus, which
 *       costs the start more (for measuring).
 *   <li>{@code corvane.training}: {@code true} for a start that ends by itself once its window
 *       is painted, taking no documents (see {@link TrainingRun}).
 *   <li>{@code corvane.fail}: with a window, a failure on demand (see {@link FailureDrill}).
 * </ul>
 */
public final class Corvane {
    private Corvane() {}

    public static void main(String[] args) throws Exception {
        // The product and version come from the jar's manifest, which the build writes.
        Package product = Corvane.class.getPackage();
        FailureReports.forProduct(
                        orElse(product.getImplementationTitle(), "Corvane"),
                        orElse(product.getImplementationVersion(), "development"))
                .install();
        StartInfo start = StartInfo.ofThisProcess();
        if (Boolean.getBoolean("corvane.training")) {
            TrainingRun.start(start);
            return;
        }
        IncomingDocuments documents = IncomingDocuments.ofCurrentUser();
        String settle = System.getProperty("corvane.settle");
        if (settle != null) {
            documents = documents.withSettleTime(Duration.ofMillis(Long.parseLong(settle)));
        }
        String report = System.getProperty("corvane.report");
        if (report != null) {
            int expected = Integer.getInteger("corvane.expect", 1);
            Duration timeout = Duration.ofSeconds(Integer.getInteger("corvane.timeout", 120));
            System.exit(
                    new HeadlessRun(Paths.get(report), start).run(documents, expected, timeout));
        }
        String shown = System.getProperty("corvane.shown");
        CorvaneWindow.open(start, documents, shown == null ? null : Paths.get(shown));
        FailureDrill.startIfAsked();
    }

    private static String orElse(String value, String otherwise) {
        return value == null || value.isEmpty() ? otherwise : value;
    }
}
