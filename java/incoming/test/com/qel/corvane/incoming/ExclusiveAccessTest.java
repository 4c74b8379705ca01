package com.qel.corvane.incoming;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.io.IOException;
import java.nio.file.AccessDeniedException;
import java.nio.file.FileSystemException;
import java.nio.file.NoSuchFileException;
import java.nio.file.OpenOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.function.Predicate;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.ValueSource;

/**
 * The check that another process has a file open, for Windows and elsewhere, with the
 * system's answer to the exclusive open played by the test: the tests run on Linux, where
 * no open is ever refused for sharing.
 */
class ExclusiveAccessTest {
    private static final Path FILE = Paths.get("incoming", "report.corvanedoc");

    /** What the system answers to the exclusive open. */
    enum Answer {
        OPENS(null),
        // What the JDK throws on Windows for ERROR_SHARING_VIOLATION.
        SHARING_VIOLATION(
                new FileSystemException(
                        FILE.toString(),
                        null,
                        "The process cannot access the file because it is being used by"
                                + " another process")),
        ACCESS_DENIED(new AccessDeniedException(FILE.toString())),
        GONE(new NoSuchFileException(FILE.toString())),
        OTHER_FAILURE(new IOException("The device is not ready"));

        final IOException thrown;

        Answer(IOException thrown) {
            this.thrown = thrown;
        }
    }

    /** Records each open and answers as told. */
    private static final class PlayedSystem implements ExclusiveAccess.Opening {
        final List<String> opens = new ArrayList<>();
        private final Answer answer;

        PlayedSystem(Answer answer) {
            this.answer = answer;
        }

        @Override
        public void openAndClose(Path file, OpenOption... options) throws IOException {
            List<String> names = new ArrayList<>();
            for (OpenOption option : options) {
                names.add(option.toString());
            }
            opens.add(file + " " + names);
            if (answer.thrown != null) {
                throw answer.thrown;
            }
        }
    }

    @ParameterizedTest(name = "{0}, {1}: open elsewhere {2}")
    @CsvSource({
        "Windows 10, OPENS, false",
        "Windows 10, SHARING_VIOLATION, true",
        "Windows 10, ACCESS_DENIED, true",
        "Windows 10, OTHER_FAILURE, true",
        "Windows 10, GONE, false",
        "Windows Server 2022, SHARING_VIOLATION, true",
    })
    void onWindowsTheExclusiveOpenSaysWhetherTheFileIsOpenElsewhere(
            String osName, Answer answer, boolean openElsewhere) {
        PlayedSystem system = new PlayedSystem(answer);
        Predicate<Path> inUse = ExclusiveAccess.forSystem(osName, system);

        assertEquals(openElsewhere, inUse.test(FILE));
        assertEquals(
                List.of(FILE + " [NOSHARE_READ, NOSHARE_WRITE, NOSHARE_DELETE, READ]"),
                system.opens);
    }

    @ParameterizedTest
    @ValueSource(strings = {"Linux", "Mac OS X", "FreeBSD", ""})
    void elsewhereNothingIsOpenedAndTheSettleTimeAloneDecides(String osName) {
        PlayedSystem system = new PlayedSystem(Answer.SHARING_VIOLATION);

        assertEquals(false, ExclusiveAccess.forSystem(osName, system).test(FILE));
        assertEquals(List.of(), system.opens);
    }
}
