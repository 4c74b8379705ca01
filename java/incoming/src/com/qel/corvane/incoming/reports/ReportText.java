package com.qel.corvane.incoming.reports;

import java.io.PrintWriter;
import java.io.StringWriter;
import java.lang.management.ManagementFactory;
import java.time.Instant;
import java.util.ArrayList;
import java.util.List;

/** The words of a report and of the dialog's short reason. */
final class ReportText {
    /** A short reason longer than this is cut: the dialog shows it, the report holds it whole. */
    static final int SHORT_REASON_LENGTH = 200;

    private ReportText() {}

    /** What a report says about the process it comes from. */
    static final class Process {
        final String product;
        final String version;
        final String javaVersion;
        final String javaVendor;
        final String os;
        final String commandLine;

        Process(String product, String version, String javaVersion, String javaVendor, String os,
                String commandLine) {
            this.product = product;
            this.version = version;
            this.javaVersion = javaVersion;
            this.javaVendor = javaVendor;
            this.os = os;
            this.commandLine = commandLine;
        }

        static Process current(String product, String version) {
            return new Process(product, version,
                    System.getProperty("java.runtime.version", System.getProperty("java.version")),
                    System.getProperty("java.vendor") + ", " + System.getProperty("java.vm.name"),
                    System.getProperty("os.name") + " " + System.getProperty("os.version") + " "
                            + System.getProperty("os.arch"),
                    commandLine());
        }
    }

    /**
     * The command line as the JVM saw it: the system's record of it where the system gives
     * one (not on Windows), else the program, the JVM's options and the main class with its
     * arguments.
     */
    static String commandLine() {
        return ProcessHandle.current().info().commandLine().orElseGet(() -> {
            List<String> words = new ArrayList<>();
            words.add(ProcessHandle.current().info().command()
                    .orElse(System.getProperty("java.home") + "/bin/java"));
            words.addAll(ManagementFactory.getRuntimeMXBean().getInputArguments());
            words.add(System.getProperty("sun.java.command", ""));
            return String.join(" ", words).trim();
        });
    }

    static String uncaught(Process process, Instant time, Thread thread, Throwable failure) {
        StringWriter trace = new StringWriter();
        failure.printStackTrace(new PrintWriter(trace));
        return header(process, "An exception that no code caught", time)
                + "Thread: " + thread.getName() + "\n\n"
                + trace.toString().replace(System.lineSeparator(), "\n");
    }

    static String crash(Process process, Instant time, String crashFile, String contents) {
        return header(process, "A crash of the Java runtime, found at the next start", time)
                + "Crash file: " + crashFile + "\n\n"
                + contents;
    }

    private static String header(Process process, String what, Instant time) {
        return process.product + " failure report\n"
                + what + "\n\n"
                + "Time: " + time + "\n"
                + "Product: " + process.product + " " + process.version + "\n"
                + "Java: " + process.javaVersion + " (" + process.javaVendor + ")\n"
                + "System: " + process.os + "\n"
                + "Command line: " + process.commandLine + "\n";
    }

    /** The exception's class and the first line of its message, cut to a dialog's length. */
    static String shortReason(Throwable failure) {
        String message = failure.getMessage();
        String reason = failure.getClass().getName();
        if (message != null && !message.isBlank()) {
            reason += ": " + message.strip().lines().findFirst().orElse("");
        }
        return cut(reason);
    }

    /**
     * The crash file's own summary: its first lines after "A fatal error has been detected",
     * without the '#' of the JVM's frame, up to the first empty one, as "Internal Error
     * (...)" and "fatal error: OutOfMemory encountered: Java heap space".
     */
    static String crashReason(String contents) {
        List<String> lines = new ArrayList<>();
        boolean started = false;
        for (String line : (Iterable<String>) contents.lines()::iterator) {
            if (!line.startsWith("#")) {
                if (started) break;
                continue;
            }
            String text = line.substring(1).strip();
            if (text.startsWith("A fatal error has been detected")) {
                started = true;
                continue;
            }
            if (!started) continue;
            if (text.isEmpty()) {
                if (lines.isEmpty()) continue;
                break;
            }
            lines.add(text);
        }
        return cut(lines.isEmpty() ? "The Java runtime crashed." : String.join(" ", lines));
    }

    private static String cut(String text) {
        return text.length() <= SHORT_REASON_LENGTH
                ? text : text.substring(0, SHORT_REASON_LENGTH - 1) + "…";
    }
}
