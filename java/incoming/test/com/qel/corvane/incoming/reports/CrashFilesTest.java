package com.qel.corvane.incoming.reports;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.FileTime;
import java.time.Instant;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/** Which of the JVM's crash files are this application's, and found since its last start. */
class CrashFilesTest {
    private static final String MAIN = "org.tiny.notes.TinyNotes";
    private static final Instant LAST_START = Instant.parse("2026-05-01T10:00:00Z");

    @TempDir Path scratch;

    /** The beginning of a crash file as Java 17 writes it, with this java_command line. */
    static String crashFile(String javaCommand) {
        return "#\n"
                + "# A fatal error has been detected by the Java Runtime Environment:\n"
                + "#\n"
                + "#  Internal Error (debug.cpp:362), pid=4242, tid=4260\n"
                + "#  fatal error: OutOfMemory encountered: Java heap space\n"
                + "#\n"
                + "# JRE version: OpenJDK Runtime Environment (17.0.15+6)\n"
                + "#\n\n"
                + "---------------  S U M M A R Y ------------\n\n"
                + "Command Line: -Xmx64m -XX:+CrashOnOutOfMemoryError " + javaCommand + "\n\n"
                + "---------------  P R O C E S S  ---------------\n\n"
                + (javaCommand == null ? "" : "java_command: " + javaCommand + "\n")
                + "java_class_path (initial): lib/tiny-notes.jar\n";
    }

    @ParameterizedTest(name = "java_command: {0} -> {1}")
    @CsvSource(
            nullValues = "none",
            value = {
                "org.tiny.notes.TinyNotes, true",
                "org.tiny.notes.TinyNotes --open a.tnote, true",
                // Another program of the user's, and one whose name only begins the same.
                "com.example.Other, false",
                "org.tiny.notes.TinyNotesHelper, false",
                "none, false",
            })
    void aCrashFileIsThisApplicationsByItsMainClass(String javaCommand, boolean ours) {
        assertEquals(ours, CrashFiles.isOf(crashFile(javaCommand), MAIN));
    }

    @Test
    void onlyThoseWrittenSinceTheLastStartInEitherFolderAreFound() throws IOException {
        Path working = Files.createDirectories(scratch.resolve("lib"));
        Path temporary = Files.createDirectories(scratch.resolve("temp"));
        write(working.resolve("hs_err_pid1.log"), crashFile(MAIN), "2026-05-01T09:59:59Z");
        write(working.resolve("hs_err_pid2.log"), crashFile(MAIN), "2026-05-01T10:30:00Z");
        write(temporary.resolve("hs_err_pid3.log"), crashFile(MAIN), "2026-05-01T10:10:00Z");
        write(temporary.resolve("hs_err_pid4.log"), crashFile("com.example.Other"),
                "2026-05-01T10:20:00Z");
        write(temporary.resolve("replay_pid3.log"), crashFile(MAIN), "2026-05-01T10:20:00Z");
        // Another user's crash of the same program in a shared temporary folder.
        Path othersCrash = temporary.resolve("hs_err_pid5.log");
        write(othersCrash, crashFile(MAIN), "2026-05-01T10:40:00Z");
        boolean anotherOwner = giveToAnotherUser(othersCrash);

        List<String> found = new ArrayList<>();
        for (CrashFiles.Found crash : CrashFiles.of(MAIN,
                List.of(working, temporary, scratch.resolve("missing")), LAST_START)) {
            found.add(scratch.relativize(crash.file) + " " + crash.written);
        }
        List<String> expected = new ArrayList<>(List.of("temp/hs_err_pid3.log 2026-05-01T10:10:00Z",
                "lib/hs_err_pid2.log 2026-05-01T10:30:00Z"));
        if (!anotherOwner) {
            // Not run as an administrator: the file stayed this user's, and counts.
            expected.add("temp/hs_err_pid5.log 2026-05-01T10:40:00Z");
        }
        assertEquals(expected, found);
    }

    /** Gives the file to the user "nobody" where this test may (run as root); whether it did. */
    private static boolean giveToAnotherUser(Path file) {
        try {
            Files.setOwner(file, file.getFileSystem().getUserPrincipalLookupService()
                    .lookupPrincipalByName("nobody"));
            return true;
        } catch (IOException | UnsupportedOperationException notAllowed) {
            return false;
        }
    }

    @Test
    void theDialogsReasonIsTheCrashFilesOwnSummary() {
        assertEquals("Internal Error (debug.cpp:362), pid=4242, tid=4260 "
                        + "fatal error: OutOfMemory encountered: Java heap space",
                ReportText.crashReason(crashFile(MAIN)));
        assertEquals("The Java runtime crashed.", ReportText.crashReason("not a crash file\n"));
    }

    private static void write(Path file, String contents, String time) throws IOException {
        Files.writeString(file, contents);
        Files.setLastModifiedTime(file, FileTime.from(Instant.parse(time)));
    }
}
