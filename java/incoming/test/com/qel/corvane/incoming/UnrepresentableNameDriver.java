package com.qel.corvane.incoming;

import java.lang.management.ManagementFactory;
import java.lang.management.ThreadMXBean;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.time.Duration;
import java.util.List;

/**
 * Run by {@link DocumentFaultTest} in a JVM of its own, started in the C locale: there the
 * JVM reads file names as ASCII, and a name with a letter outside it, listed from the
 * folder, cannot be turned into a path again. Delivers from the folder given, writes one
 * more document once the first arrived, and reports on standard output what it received,
 * what was logged and what an idle second cost the delivery thread.
 */
public final class UnrepresentableNameDriver {
    private UnrepresentableNameDriver() {}

    public static void main(String[] args) throws Exception {
        Path incoming = Paths.get(args[0]);
        System.out.println("sun.jnu.encoding=" + System.getProperty("sun.jnu.encoding"));
        Recorder recorder = new Recorder();
        try (LogRecords logged = new LogRecords();
                Delivery delivery =
                        IncomingDocuments.in(incoming)
                                .withSettleTime(Duration.ofMillis(100))
                                .start(recorder)) {
            recorder.awaitReceived(1);
            Folders.write(incoming, "later.txt", "arrived while the other one failed");
            List<String> received = recorder.awaitReceived(2);

            ThreadMXBean threads = ManagementFactory.getThreadMXBean();
            long cpuBefore = threads.getThreadCpuTime(delivery.thread().getId());
            long passesBefore = delivery.passes();
            Thread.sleep(1000); // the measured idle second, not a wait for anything
            long cpuNanos = threads.getThreadCpuTime(delivery.thread().getId()) - cpuBefore;

            System.out.println("received=" + received);
            System.out.println("idle-cpu-micros=" + cpuNanos / 1000);
            System.out.println("idle-passes=" + (delivery.passes() - passesBefore));
            System.out.println("warnings=" + logged.about(""));
        }
    }
}
