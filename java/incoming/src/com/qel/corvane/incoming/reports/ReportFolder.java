package com.qel.corvane.incoming.reports;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.DirectoryStream;
import java.nio.file.FileSystems;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.PosixFilePermissions;
import java.time.Instant;
import java.time.ZoneOffset;
import java.time.format.DateTimeFormatter;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.Optional;

/**
 * The user's reports folder: where it lies, writing a report, keeping the last few, and the
 * record of the last start and of the crash files already offered.
 */
final class ReportFolder {
    static final String REPORT_PREFIX = "report-";
    static final String CRASH_PREFIX = "crash-";
    static final String SUFFIX = ".txt";
    private static final String LAST_START = "last-start";
    private static final String OFFERED = "offered-crash-files";
    /** The crash files remembered as offered: enough for any folder the JVM writes into. */
    private static final int OFFERED_REMEMBERED = 50;
    private static final DateTimeFormatter NAME_TIME =
            DateTimeFormatter.ofPattern("yyyyMMdd-HHmmss-SSS", Locale.ROOT).withZone(ZoneOffset.UTC);

    private final Path folder;
    private final int kept;

    ReportFolder(Path folder, int kept) {
        this.folder = folder;
        this.kept = kept;
    }

    /**
     * {@code <LOCALAPPDATA>\<data folder>\reports} on Windows; elsewhere the same below
     * {@code LOCALAPPDATA} when it is set, else below {@code $XDG_STATE_HOME} or {@code
     * ~/.local/state}.
     *
     * @throws IOException when there is no such folder for this user (Windows without
     *     LOCALAPPDATA)
     */
    static Path locate(Map<String, String> environment, String osName, String userHome,
            String dataFolder) throws IOException {
        // Only an absolute folder: a Windows path that reached a JVM elsewhere untranslated
        // would otherwise land in the working folder, the installation.
        String local = environment.get("LOCALAPPDATA");
        Path base;
        if (local != null && !local.isEmpty() && isAbsolute(local)) {
            base = Paths.get(local);
        } else if (osName.startsWith("Windows")) {
            throw new IOException("LOCALAPPDATA is not set: no folder for reports");
        } else {
            // A relative XDG_STATE_HOME is not to be used.
            String state = environment.get("XDG_STATE_HOME");
            base = state != null && !state.isEmpty() && Paths.get(state).isAbsolute()
                    ? Paths.get(state) : Paths.get(userHome, ".local", "state");
        }
        return base.resolve(dataFolder).resolve("reports").toAbsolutePath();
    }

    private static boolean isAbsolute(String path) {
        try {
            return Paths.get(path).isAbsolute();
        } catch (java.nio.file.InvalidPathException unusable) {
            return false;
        }
    }

    Path folder() {
        return folder;
    }

    /** Makes the folder, readable by the owner only where the file system has owners. */
    void create() throws IOException {
        Files.createDirectories(folder);
        if (FileSystems.getDefault().supportedFileAttributeViews().contains("posix")) {
            Files.setPosixFilePermissions(folder, PosixFilePermissions.fromString("rwx------"));
        }
    }

    /** Writes a new report, named after its time, then drops the oldest beyond those kept. */
    Path write(String prefix, Instant time, String text) throws IOException {
        create();
        Path report = folder.resolve(prefix + NAME_TIME.format(time) + SUFFIX);
        for (int n = 2; Files.exists(report); n++) {
            report = folder.resolve(prefix + NAME_TIME.format(time) + "-" + n + SUFFIX);
        }
        writePrivately(report, text);
        prune();
        return report;
    }

    /** The reports, newest first (their names sort by time). */
    List<Path> reports() throws IOException {
        List<Path> found = new ArrayList<>();
        if (!Files.isDirectory(folder)) {
            return found;
        }
        try (DirectoryStream<Path> entries = Files.newDirectoryStream(folder, "*" + SUFFIX)) {
            for (Path entry : entries) {
                String name = entry.getFileName().toString();
                if (name.startsWith(REPORT_PREFIX) || name.startsWith(CRASH_PREFIX)) {
                    found.add(entry);
                }
            }
        }
        found.sort(Comparator.comparing(ReportFolder::timeInName).reversed());
        return found;
    }

    private static String timeInName(Path report) {
        String name = report.getFileName().toString();
        return name.substring(name.indexOf('-') + 1);
    }

    private void prune() throws IOException {
        List<Path> reports = reports();
        for (Path old : reports.subList(Math.min(kept, reports.size()), reports.size())) {
            Files.deleteIfExists(old);
        }
    }

    /** The time of the start before this one, and records this one's. */
    Optional<Instant> recordStart(Instant now) throws IOException {
        Path record = folder.resolve(LAST_START);
        Optional<Instant> previous = Optional.empty();
        try {
            previous = Optional.of(Instant.parse(
                    new String(Files.readAllBytes(record), StandardCharsets.UTF_8).trim()));
        } catch (IOException | RuntimeException unreadable) {
            // The first start, or a record spoilt by hand: nothing to compare with.
        }
        create();
        writePrivately(record, now.toString());
        return previous;
    }

    /** Whether this crash file (its path and time) was offered already. */
    boolean offered(String crashFile) throws IOException {
        return offeredList().contains(crashFile);
    }

    void rememberOffered(String crashFile) throws IOException {
        List<String> offered = offeredList();
        offered.add(crashFile);
        List<String> recent = offered.subList(
                Math.max(0, offered.size() - OFFERED_REMEMBERED), offered.size());
        create();
        writePrivately(folder.resolve(OFFERED), String.join("\n", recent) + "\n");
    }

    private List<String> offeredList() throws IOException {
        Path record = folder.resolve(OFFERED);
        if (!Files.exists(record)) {
            return new ArrayList<>();
        }
        List<String> lines = new ArrayList<>(Files.readAllLines(record, StandardCharsets.UTF_8));
        lines.removeIf(String::isEmpty);
        return lines;
    }

    // Written whole beside its place, then moved over it: a reader never sees half of it.
    private static void writePrivately(Path file, String text) throws IOException {
        Path part = file.resolveSibling(file.getFileName() + ".part");
        Files.write(part, text.getBytes(StandardCharsets.UTF_8), StandardOpenOption.CREATE,
                StandardOpenOption.TRUNCATE_EXISTING, StandardOpenOption.WRITE);
        if (FileSystems.getDefault().supportedFileAttributeViews().contains("posix")) {
            Files.setPosixFilePermissions(part, PosixFilePermissions.fromString("rw-------"));
        }
        Files.move(part, file, StandardCopyOption.REPLACE_EXISTING, StandardCopyOption.ATOMIC_MOVE);
    }
}
