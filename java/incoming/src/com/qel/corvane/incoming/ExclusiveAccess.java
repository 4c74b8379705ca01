package com.qel.corvane.incoming;

import java.io.IOException;
import java.nio.channels.FileChannel;
import java.nio.file.FileSystemException;
import java.nio.file.NoSuchFileException;
import java.nio.file.OpenOption;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.util.ArrayList;
import java.util.List;
import java.util.function.Predicate;

/**
 * Whether another process still has a file open. On Windows a file that the launcher is
 * still copying cannot be opened without sharing; elsewhere nothing says so, and the
 * settle time alone decides.
 */
final class ExclusiveAccess {
    /** Opens the file with the given options and closes it again; throws what the open threw. */
    interface Opening {
        void openAndClose(Path file, OpenOption... options) throws IOException;
    }

    private ExclusiveAccess() {}

    static Predicate<Path> forThisSystem() {
        return forSystem(
                System.getProperty("os.name", ""),
                (file, options) -> FileChannel.open(file, options).close());
    }

    /** The check for the system of that name, opening files with {@code open}. */
    static Predicate<Path> forSystem(String osName, Opening open) {
        if (!osName.startsWith("Windows")) {
            return file -> false;
        }
        List<OpenOption> options = noSharing();
        if (options.isEmpty()) {
            return file -> false;
        }
        options.add(StandardOpenOption.READ);
        OpenOption[] exclusive = options.toArray(new OpenOption[0]);
        return file -> openedByAnother(file, open, exclusive);
    }

    private static boolean openedByAnother(Path file, Opening open, OpenOption[] exclusive) {
        try {
            open.openAndClose(file, exclusive);
            return false;
        } catch (NoSuchFileException gone) {
            return false;
        } catch (FileSystemException sharingViolation) {
            return true;
        } catch (IOException other) {
            return true;
        }
    }

    // The options live in the JDK's jdk.unsupported module: looked up by name so that the
    // library also runs on a trimmed runtime without it (then the rename is the only lock).
    private static List<OpenOption> noSharing() {
        List<OpenOption> options = new ArrayList<>();
        try {
            Class<?> extended = Class.forName("com.sun.nio.file.ExtendedOpenOption");
            for (String name : new String[] {"NOSHARE_READ", "NOSHARE_WRITE", "NOSHARE_DELETE"}) {
                options.add((OpenOption) extended.getField(name).get(null));
            }
        } catch (ReflectiveOperationException | LinkageError unavailable) {
            options.clear();
        }
        return options;
    }
}
