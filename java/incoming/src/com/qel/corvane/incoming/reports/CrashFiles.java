package com.qel.corvane.incoming.reports;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.DirectoryStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.time.Instant;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.List;
import java.util.Optional;

/**
 * The JVM's crash files ({@code hs_err_pid<pid>.log}) of this application: in the folders
 * where the JVM writes them, newer than a time, whose {@code java_command:} line starts with
 * this application's main class (another Java program of the user's writes its own).
 */
final class CrashFiles {
    static final String PATTERN = "hs_err_pid*.log";
    private static final String COMMAND_LINE = "java_command: ";

    private CrashFiles() {}

    /** A crash file found: where, when it was written, and what it holds. */
    static final class Found {
        final Path file;
        final Instant written;
        final String contents;

        Found(Path file, Instant written, String contents) {
            this.file = file;
            this.written = written;
            this.contents = contents;
        }

        /** What names it among those offered: the path and the time, which a new one changes. */
        String key() {
            return file.toAbsolutePath() + " " + written.toEpochMilli();
        }
    }

    /** The crash files of the main class in the folders written after {@code since}, oldest first. */
    static List<Found> of(String mainClass, List<Path> folders, Instant since) {
        List<Found> found = new ArrayList<>();
        for (Path folder : folders) {
            if (!Files.isDirectory(folder)) continue;
            try (DirectoryStream<Path> entries = Files.newDirectoryStream(folder, PATTERN)) {
                for (Path entry : entries) {
                    read(entry, mainClass, since).ifPresent(found::add);
                }
            } catch (IOException unreadable) {
                // A folder that cannot be listed holds nothing we could offer.
            }
        }
        found.sort(Comparator.comparing(f -> f.written));
        return found;
    }

    private static Optional<Found> read(Path file, String mainClass, Instant since) {
        try {
            Instant written = Files.getLastModifiedTime(file).toInstant();
            if (!written.isAfter(since) || !ownedByThisUser(file)) return Optional.empty();
            String contents = new String(Files.readAllBytes(file), StandardCharsets.UTF_8);
            return isOf(contents, mainClass)
                    ? Optional.of(new Found(file, written, contents)) : Optional.empty();
        } catch (IOException gone) {
            return Optional.empty();
        }
    }

    // A shared temporary folder (/tmp) may hold another user's crash of the same program:
    // never taken. Windows gives each user a temporary folder of their own.
    private static boolean ownedByThisUser(Path file) throws IOException {
        if (!file.getFileSystem().supportedFileAttributeViews().contains("posix")) return true;
        return Files.getOwner(file).getName().equals(System.getProperty("user.name"));
    }

    static boolean isOf(String contents, String mainClass) {
        for (String line : (Iterable<String>) contents.lines()::iterator) {
            if (line.startsWith(COMMAND_LINE)) {
                String command = line.substring(COMMAND_LINE.length()).strip();
                return command.equals(mainClass) || command.startsWith(mainClass + " ");
            }
        }
        return false;
    }
}
