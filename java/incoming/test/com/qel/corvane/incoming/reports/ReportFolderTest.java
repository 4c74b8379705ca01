package com.qel.corvane.incoming.reports;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.attribute.PosixFilePermissions;
import java.time.Instant;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.Optional;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/** Where the reports lie, which of them are kept, and what the folder remembers between starts. */
class ReportFolderTest {
    @TempDir Path scratch;

    @ParameterizedTest(name = "{0}: LOCALAPPDATA={1}, XDG_STATE_HOME={2}")
    @CsvSource(
            nullValues = "none",
            value = {
                "Windows 11, /users/ada/AppData/Local, none, /users/ada/AppData/Local/.tinynotes/reports",
                // The bridge to a Linux JVM hands over the Windows folder, translated.
                "Linux,      /wine/users/ada/AppData/Local, /state, /wine/users/ada/AppData/Local/.tinynotes/reports",
                "Linux,      none, none,  /home/ada/.local/state/.tinynotes/reports",
                "Linux,      '',   '',    /home/ada/.local/state/.tinynotes/reports",
                "Linux,      none, /state, /state/.tinynotes/reports",
                "Linux,      none, state,  /home/ada/.local/state/.tinynotes/reports",
                // A Windows path that reached a Linux JVM untranslated is no folder there.
                "Linux,      'C:\\users\\ada\\AppData\\Local', none, /home/ada/.local/state/.tinynotes/reports",
            })
    void liesInTheUsersLocalData(String system, String local, String state, String expected)
            throws IOException {
        Map<String, String> environment = new HashMap<>();
        environment.put("LOCALAPPDATA", local);
        environment.put("XDG_STATE_HOME", state);
        assertEquals(Paths.get(expected),
                ReportFolder.locate(environment, system, "/home/ada", ".tinynotes"));
    }

    @Test
    void onWindowsWithoutLocalAppDataThereIsNoFolder() {
        IOException refused = assertThrows(IOException.class,
                () -> ReportFolder.locate(new HashMap<>(), "Windows 10", "/home/ada", ".corvane"));
        assertEquals("LOCALAPPDATA is not set: no folder for reports", refused.getMessage());
    }

    @Test
    void keepsTheNewestReportsOfEitherKind() throws IOException {
        ReportFolder folder = new ReportFolder(scratch.resolve("reports"), 3);
        String[] times = {"2026-05-01T10:00:00Z", "2026-05-02T10:00:00Z", "2026-05-03T10:00:00Z",
            "2026-05-04T10:00:00Z", "2026-05-05T10:00:00Z"};
        for (int i = 0; i < times.length; i++) {
            folder.write(i == 2 ? ReportFolder.CRASH_PREFIX : ReportFolder.REPORT_PREFIX,
                    Instant.parse(times[i]), "report " + i);
        }
        assertEquals(List.of("report-20260505-100000-000.txt", "report-20260504-100000-000.txt",
                        "crash-20260503-100000-000.txt"), names(folder.reports()));
        assertEquals("report 4", Files.readString(folder.reports().get(0)));
        // Nothing else is left in the folder: no half-written file.
        assertEquals(List.of("crash-20260503-100000-000.txt", "report-20260504-100000-000.txt",
                "report-20260505-100000-000.txt"), listing(folder.folder()));
    }

    @Test
    void twoReportsInOneMillisecondAreBothKept() throws IOException {
        ReportFolder folder = new ReportFolder(scratch.resolve("reports"), 10);
        Instant time = Instant.parse("2026-05-01T10:00:00.123Z");
        folder.write(ReportFolder.REPORT_PREFIX, time, "first");
        folder.write(ReportFolder.REPORT_PREFIX, time, "second");
        assertEquals(List.of("report-20260501-100000-123-2.txt", "report-20260501-100000-123.txt"),
                listing(folder.folder()));
    }

    @Test
    void onlyTheUserCanReadIt() throws IOException {
        ReportFolder folder = new ReportFolder(scratch.resolve("reports"), 10);
        Path report = folder.write(ReportFolder.REPORT_PREFIX, Instant.EPOCH, "private");
        assertEquals("rwx------",
                PosixFilePermissions.toString(Files.getPosixFilePermissions(folder.folder())));
        assertEquals("rw-------", PosixFilePermissions.toString(Files.getPosixFilePermissions(report)));
    }

    @Test
    void remembersTheLastStartAndWhatWasOffered() throws IOException {
        Path place = scratch.resolve("reports");
        Instant first = Instant.parse("2026-05-01T10:00:00Z");
        Instant second = Instant.parse("2026-05-01T11:00:00Z");
        assertEquals(Optional.empty(), new ReportFolder(place, 10).recordStart(first));
        // A later start reads what the earlier one wrote.
        assertEquals(Optional.of(first), new ReportFolder(place, 10).recordStart(second));

        ReportFolder folder = new ReportFolder(place, 10);
        assertEquals(false, folder.offered("/tmp/hs_err_pid7.log 1000"));
        folder.rememberOffered("/tmp/hs_err_pid7.log 1000");
        assertEquals(true, new ReportFolder(place, 10).offered("/tmp/hs_err_pid7.log 1000"));
        // The same name written again by a later crash is another file.
        assertEquals(false, new ReportFolder(place, 10).offered("/tmp/hs_err_pid7.log 2000"));
    }

    @Test
    void aSpoiltRecordOfTheLastStartCountsAsNone() throws IOException {
        Path place = scratch.resolve("reports");
        Files.createDirectories(place);
        Files.writeString(place.resolve("last-start"), "yesterday");
        assertEquals(Optional.empty(),
                new ReportFolder(place, 10).recordStart(Instant.parse("2026-05-01T10:00:00Z")));
    }

    private static List<String> names(List<Path> files) {
        List<String> names = new ArrayList<>();
        files.forEach(file -> names.add(file.getFileName().toString()));
        return names;
    }

    private static List<String> listing(Path folder) throws IOException {
        try (Stream<Path> entries = Files.list(folder)) {
            return entries.map(entry -> entry.getFileName().toString()).sorted()
                    .collect(Collectors.toList());
        }
    }
}
