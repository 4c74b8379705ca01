package com.qel.corvane;

import com.qel.corvane.incoming.IncomingDocuments;
import java.awt.AWTEvent;
import java.awt.Toolkit;
import java.awt.event.WindowEvent;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Comparator;
import java.util.stream.Stream;
import javax.swing.JFrame;
import javax.swing.JRootPane;
import javax.swing.SwingUtilities;

/**
 * A start that ends by itself, for recording the classes a start touches: the setup runs
 * it once so that the Java runtime can keep them in a class-data archive.
 *
 * <p>It is the normal start, window and library included, with three differences: the library
 * watches an empty folder of its own, so that no document of the user who runs it is taken;
 * the window is shown off every screen, so that the user, who is looking at the setup, sees
 * nothing of it; and once it is shown and painted, it is closed the way a user closes it. The
 * folder is removed as the process ends. A start that hangs ends after {@link #LIMIT_MILLIS}
 * with {@link #TOO_LONG}.
 */
final class TrainingRun {
    static final int TOO_LONG = 4;
    static final long LIMIT_MILLIS = 30_000;

    private TrainingRun() {}

    static void start(StartInfo start) throws IOException {
        Path folder = Files.createTempDirectory("corvane-training-");
        Runtime.getRuntime().addShutdownHook(new Thread(() -> removeTree(folder)));
        Path incoming = Files.createDirectory(folder.resolve("incoming"));
        endAfterLimit();
        Toolkit.getDefaultToolkit()
                .addAWTEventListener(TrainingRun::closeOncePainted, AWTEvent.WINDOW_EVENT_MASK);
        CorvaneWindow.openUnseen(start, IncomingDocuments.in(incoming));
    }

    private static void closeOncePainted(AWTEvent event) {
        if (event.getID() != WindowEvent.WINDOW_OPENED || !(event.getSource() instanceof JFrame)) {
            return;
        }
        JFrame frame = (JFrame) event.getSource();
        // Behind whatever the opening queued; then the whole window is painted at once,
        // so that the painting classes are among those recorded.
        SwingUtilities.invokeLater(
                () -> {
                    JRootPane root = frame.getRootPane();
                    root.paintImmediately(0, 0, root.getWidth(), root.getHeight());
                    frame.dispatchEvent(new WindowEvent(frame, WindowEvent.WINDOW_CLOSING));
                });
    }

    private static void endAfterLimit() {
        Thread limit =
                new Thread(
                        () -> {
                            try {
                                Thread.sleep(LIMIT_MILLIS);
                            } catch (InterruptedException e) {
                                return;
                            }
                            System.exit(TOO_LONG);
                        },
                        "corvane-training-limit");
        limit.setDaemon(true);
        limit.start();
    }

    private static void removeTree(Path folder) {
        try (Stream<Path> paths = Files.walk(folder)) {
            paths.sorted(Comparator.reverseOrder()).forEach(TrainingRun::removeQuietly);
        } catch (IOException e) {
            // Nothing more can be done while the process ends.
        }
    }

    private static void removeQuietly(Path path) {
        try {
            Files.deleteIfExists(path);
        } catch (IOException e) {
            // As above.
        }
    }
}
