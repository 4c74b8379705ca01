package com.qel.corvane.incoming.reports;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.time.Instant;
import org.junit.jupiter.api.Test;

/** What a report says, and the short reason a dialog shows. */
class ReportTextTest {
    private static final ReportText.Process PROCESS = new ReportText.Process("Tiny Notes",
            "1.2.3.4", "17.0.15+6", "Eclipse Adoptium, OpenJDK 64-Bit Server VM",
            "Windows 11 10.0 amd64",
            "C:\\Program Files\\Tiny Notes\\jre\\bin\\javaw.exe -Xmx512m org.tiny.notes.TinyNotes");

    @Test
    void aReportOfAnUncaughtExceptionHoldsTheProcessAndTheTrace() {
        IllegalStateException failure = new IllegalStateException("the index is spoilt");
        failure.setStackTrace(new StackTraceElement[] {
            new StackTraceElement("org.tiny.notes.Index", "load", "Index.java", 42),
            new StackTraceElement("org.tiny.notes.TinyNotes", "main", "TinyNotes.java", 7),
        });
        assertEquals("Tiny Notes failure report\n"
                        + "An exception that no code caught\n\n"
                        + "Time: 2026-05-01T10:00:00.250Z\n"
                        + "Product: Tiny Notes 1.2.3.4\n"
                        + "Java: 17.0.15+6 (Eclipse Adoptium, OpenJDK 64-Bit Server VM)\n"
                        + "System: Windows 11 10.0 amd64\n"
                        + "Command line: C:\\Program Files\\Tiny Notes\\jre\\bin\\javaw.exe -Xmx512m"
                        + " org.tiny.notes.TinyNotes\n"
                        + "Thread: AWT-EventQueue-0\n\n"
                        + "java.lang.IllegalStateException: the index is spoilt\n"
                        + "\tat org.tiny.notes.Index.load(Index.java:42)\n"
                        + "\tat org.tiny.notes.TinyNotes.main(TinyNotes.java:7)\n",
                ReportText.uncaught(PROCESS, Instant.parse("2026-05-01T10:00:00.250Z"),
                        new Thread(() -> {}, "AWT-EventQueue-0"), failure));
    }

    @Test
    void theShortReasonIsTheClassAndTheMessagesFirstLineCutToADialogsLength() {
        assertEquals("java.lang.IllegalStateException: first line",
                ReportText.shortReason(new IllegalStateException("  first line\nsecond line")));
        assertEquals("java.lang.NullPointerException",
                ReportText.shortReason(new NullPointerException()));
        String reason = ReportText.shortReason(new RuntimeException("x".repeat(500)));
        assertEquals(ReportText.SHORT_REASON_LENGTH, reason.length());
        assertEquals("java.lang.RuntimeException: xxx", reason.substring(0, 31));
        assertEquals("x…", reason.substring(reason.length() - 2));
    }

    @Test
    void theCommandLineIsTheOneThisJvmWasStartedWith() {
        String line = ReportText.commandLine();
        assertEquals(true, line.contains("org.junit.platform.console.ConsoleLauncher")
                || line.contains("junit-platform-console-standalone.jar"), line);
    }
}
