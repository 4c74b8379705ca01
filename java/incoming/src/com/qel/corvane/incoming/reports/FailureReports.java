package com.qel.corvane.incoming.reports;

import com.qel.corvane.incoming.IncomingDocuments;
import java.awt.EventQueue;
import java.awt.GraphicsEnvironment;
import java.io.IOException;
import java.lang.reflect.InvocationTargetException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.time.Clock;
import java.time.Instant;
import java.util.Arrays;
import java.util.List;
import java.util.Objects;
import java.util.Optional;
import java.util.concurrent.atomic.AtomicBoolean;

/**
 * Reports of failures that no code handled, for the user to read and send: see the package
 * description for what a report holds and where it lies.
 *
 * <p>Instances are immutable: every option gives a new one; {@link #install} puts it to work.
 */
public final class FailureReports {
    /** How many reports are kept, unless changed: the newest; older ones are removed. */
    public static final int DEFAULT_KEPT = 10;

    private final String product;
    private final String version;
    private final int kept;
    private final boolean exitAfterUncaught;
    private final int exitStatus;
    private final boolean dialogs;

    private FailureReports(String product, String version, int kept, boolean exitAfterUncaught,
            int exitStatus, boolean dialogs) {
        this.product = product;
        this.version = version;
        this.kept = kept;
        this.exitAfterUncaught = exitAfterUncaught;
        this.exitStatus = exitStatus;
        this.dialogs = dialogs;
    }

    /**
     * Reports for this product: its name as the user knows it and its version. After an
     * uncaught exception the application goes on, unless {@link #exitAfterUncaught} says.
     */
    public static FailureReports forProduct(String product, String version) {
        return new FailureReports(Objects.requireNonNull(product, "product"),
                Objects.requireNonNull(version, "version"), DEFAULT_KEPT, false, 0, true);
    }

    /** Keeps the newest {@code count} reports (at least one). */
    public FailureReports keeping(int count) {
        if (count < 1) {
            throw new IllegalArgumentException("at least one report is kept: " + count);
        }
        return new FailureReports(product, version, count, exitAfterUncaught, exitStatus, dialogs);
    }

    /**
     * Ends the application with this exit status once the user has closed the dialog of an
     * uncaught exception: for an application whose state cannot be trusted after one.
     */
    public FailureReports exitAfterUncaught(int status) {
        return new FailureReports(product, version, kept, true, status, dialogs);
    }

    /** Writes the reports without showing a dialog (an application without windows). */
    public FailureReports withoutDialogs() {
        return new FailureReports(product, version, kept, exitAfterUncaught, exitStatus, false);
    }

    /**
     * Handles every exception that no code catches, in any thread, from now on, and offers a
     * crash of the JVM since the last start, if there was one. Call it first thing in {@code
     * main}. A folder that cannot be written does not stop the application: the dialog then
     * says so and still offers the details.
     *
     * @return the reports folder's path (it may not be writable), or null when this user has
     *     none (Windows without LOCALAPPDATA)
     */
    public Path install() {
        Clock clock = Clock.systemUTC();
        Optional<ReportFolder> folder = reportFolder();
        ReportText.Process process = ReportText.Process.current(product, version);
        Handler handler = new Handler(folder, process, clock);
        Thread.setDefaultUncaughtExceptionHandler(handler);
        folder.ifPresent(f -> offerCrashSinceLastStart(f, process, clock.instant()));
        return folder.map(ReportFolder::folder).orElse(null);
    }

    private Optional<ReportFolder> reportFolder() {
        try {
            String data = System.getProperty(IncomingDocuments.DATA_FOLDER_PROPERTY);
            return Optional.of(new ReportFolder(ReportFolder.locate(System.getenv(),
                    System.getProperty("os.name", ""), System.getProperty("user.home"),
                    data == null || data.isEmpty() ? IncomingDocuments.DEFAULT_DATA_FOLDER : data),
                    kept));
        } catch (IOException none) {
            System.err.println(product + ": no folder for failure reports: " + none.getMessage());
            return Optional.empty();
        }
    }

    /** The folders the JVM writes its crash file into: its working folder, else the temporary one. */
    static List<Path> crashFolders() {
        return Arrays.asList(Paths.get(System.getProperty("user.dir")).toAbsolutePath(),
                Paths.get(System.getProperty("java.io.tmpdir")).toAbsolutePath());
    }

    /** The main class as the JVM was given it: what the crash file's java_command starts with. */
    static String mainClass() {
        String command = System.getProperty("sun.java.command", "").strip();
        int blank = command.indexOf(' ');
        return blank < 0 ? command : command.substring(0, blank);
    }

    private void offerCrashSinceLastStart(ReportFolder folder, ReportText.Process process,
            Instant now) {
        Optional<CrashFiles.Found> crash;
        Path report;
        try {
            Optional<Instant> lastStart = folder.recordStart(now);
            if (lastStart.isEmpty() || mainClass().isEmpty()) return;
            crash = CrashFiles.of(mainClass(), crashFolders(), lastStart.get()).stream()
                    .filter(found -> !offeredAlready(folder, found))
                    .reduce((older, newer) -> newer);
            if (crash.isEmpty()) return;
            report = folder.write(ReportFolder.CRASH_PREFIX, crash.get().written,
                    ReportText.crash(process, crash.get().written, crash.get().file.toString(),
                            crash.get().contents));
            folder.rememberOffered(crash.get().key());
        } catch (IOException unwritable) {
            System.err.println(product + ": the crash of the last run could not be recorded: "
                    + unwritable);
            return;
        }
        // The crash file holds memory contents: its copy lies in the private folder now.
        try {
            Files.deleteIfExists(crash.get().file);
        } catch (IOException kept) {
            // Not ours to remove after all (another user's folder): it stays where it is.
        }
        if (!dialogs || GraphicsEnvironment.isHeadless()) return;
        String details = readOrEmpty(report);
        EventQueue.invokeLater(() -> FailureDialog.show(new FailureDialog.Content(product,
                product + " stopped unexpectedly the last time",
                ReportText.crashReason(crash.get().contents), details, report, null, false)));
    }

    private static boolean offeredAlready(ReportFolder folder, CrashFiles.Found found) {
        try {
            return folder.offered(found.key());
        } catch (IOException unreadable) {
            return false;
        }
    }

    private static String readOrEmpty(Path file) {
        try {
            return new String(Files.readAllBytes(file), java.nio.charset.StandardCharsets.UTF_8);
        } catch (IOException gone) {
            return "";
        }
    }

    /** Writes the report, then shows it; one at a time, and never for its own failure. */
    private final class Handler implements Thread.UncaughtExceptionHandler {
        private final Optional<ReportFolder> folder;
        private final ReportText.Process process;
        private final Clock clock;
        private final Object oneAtATime = new Object();
        private final AtomicBoolean reporting = new AtomicBoolean();

        Handler(Optional<ReportFolder> folder, ReportText.Process process, Clock clock) {
            this.folder = folder;
            this.process = process;
            this.clock = clock;
        }

        @Override
        public void uncaughtException(Thread thread, Throwable failure) {
            if (!reporting.compareAndSet(false, true)) {
                // Thrown while a report is shown (by the dialog itself, or a second thread):
                // written, not shown, so that one failure cannot bury the user in dialogs.
                write(thread, failure);
                return;
            }
            try {
                synchronized (oneAtATime) {
                    Written written = write(thread, failure);
                    show(written, failure);
                }
            } finally {
                reporting.set(false);
            }
            if (exitAfterUncaught) {
                System.exit(exitStatus);
            }
        }

        private Written write(Thread thread, Throwable failure) {
            String text = ReportText.uncaught(process, clock.instant(), thread, failure);
            System.err.print(text);
            if (folder.isEmpty()) {
                return new Written(text, null, "there is no folder for reports");
            }
            try {
                return new Written(text, folder.get().write(ReportFolder.REPORT_PREFIX,
                        clock.instant(), text), null);
            } catch (IOException | RuntimeException unwritable) {
                String why = folder.get().folder() + " cannot be written (" + unwritable + ")";
                System.err.println(product + ": the report was not saved: " + why);
                return new Written(text, null, why);
            }
        }

        private void show(Written written, Throwable failure) {
            if (!dialogs || GraphicsEnvironment.isHeadless()) return;
            FailureDialog.Content content = new FailureDialog.Content(product,
                    product + " ran into a problem", ReportText.shortReason(failure),
                    written.text, written.report, written.notWritten, exitAfterUncaught);
            if (EventQueue.isDispatchThread()) {
                FailureDialog.show(content);
                return;
            }
            try {
                EventQueue.invokeAndWait(() -> FailureDialog.show(content));
            } catch (InterruptedException interrupted) {
                Thread.currentThread().interrupt();
            } catch (InvocationTargetException dialogFailed) {
                System.err.println(product + ": the failure could not be shown: "
                        + dialogFailed.getCause());
            }
        }
    }

    private static final class Written {
        final String text;
        final Path report;
        final String notWritten;

        Written(String text, Path report, String notWritten) {
            this.text = text;
            this.report = report;
            this.notWritten = notWritten;
        }
    }
}
