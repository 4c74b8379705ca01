package com.qel.corvane.training;

import java.awt.AWTEvent;
import java.awt.Dialog;
import java.awt.EventQueue;
import java.awt.Frame;
import java.awt.GraphicsDevice;
import java.awt.GraphicsEnvironment;
import java.awt.Rectangle;
import java.awt.Toolkit;
import java.awt.Window;
import java.awt.event.HierarchyEvent;
import java.io.IOException;
import java.lang.reflect.InvocationTargetException;
import java.net.URISyntaxException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import javax.swing.JComponent;
import javax.swing.RootPaneContainer;

/**
 * The training start of an application that has none of its own, as a Java agent: the
 * setup adds {@code -javaagent:<this jar>=<milliseconds>} to the one start with which it
 * records the class-data archive, and the application's own main class runs unchanged.
 *
 * <p>The agent waits until the application's first frame or dialog is showing, keeps every
 * window of the application off the screens, paints the windows whole, waits until the
 * event queue has been empty for a while, leaves the file {@link #DONE} beside its jar,
 * and then ends the JVM normally (exit code 0), so that the runtime writes the archive.
 * An application that shows no frame or dialog within the given time, or that ends by
 * itself before, ends with {@link #NO_WINDOW} and without that file: the setup keeps no
 * archive then.
 */
public final class FirstWindow {
    static final int NO_WINDOW = 4;
    static final String DONE = "first-window-painted";
    private static final long DEFAULT_LIMIT_MILLIS = 30_000;
    private static final long POLL_MILLIS = 20;
    // The queue counts as idle when it was empty at this many polls in a row.
    private static final int IDLE_POLLS = 25;
    private static final int OFF_SCREEN_MARGIN = 64;

    private static volatile boolean finished;

    private FirstWindow() {}

    public static void premain(String arguments) {
        long limit = limitMillis(arguments);
        // The application may end by itself (a tool without a window): that is no training.
        Runtime.getRuntime()
                .addShutdownHook(
                        new Thread(
                                () -> {
                                    if (!finished) Runtime.getRuntime().halt(NO_WINDOW);
                                },
                                "corvane-training-end"));
        Thread watcher = new Thread(() -> watch(limit), "corvane-training");
        watcher.setDaemon(true);
        watcher.start();
    }

    static long limitMillis(String arguments) {
        if (arguments == null || arguments.isEmpty()) return DEFAULT_LIMIT_MILLIS;
        try {
            long millis = Long.parseLong(arguments.trim());
            return millis > 0 ? millis : DEFAULT_LIMIT_MILLIS;
        } catch (NumberFormatException e) {
            return DEFAULT_LIMIT_MILLIS;
        }
    }

    private static void watch(long limitMillis) {
        long deadline = System.nanoTime() + limitMillis * 1_000_000L;
        try {
            // AWT is left alone until the application has started its event thread: touched
            // earlier, the toolkit would start before the application's main method has set
            // the properties it reads.
            while (!eventThreadRuns()) pause(deadline);
            // Hierarchy events come while the change happens, before the window is drawn:
            // when its peer is made, when it is shown, and when it is moved (to the
            // children, as long as nobody asks for component events, which come later).
            Toolkit.getDefaultToolkit()
                    .addAWTEventListener(
                            FirstWindow::keepOffScreen,
                            AWTEvent.HIERARCHY_EVENT_MASK | AWTEvent.HIERARCHY_BOUNDS_EVENT_MASK);
            EventQueue.invokeAndWait(FirstWindow::hideShowingWindows);
            while (!frameOrDialogShows()) pause(deadline);
            waitUntilIdle(deadline);
            EventQueue.invokeAndWait(FirstWindow::paintShowingWindows);
            waitUntilIdle(deadline);
        } catch (TimeoutException | InterruptedException | InvocationTargetException e) {
            Runtime.getRuntime().halt(NO_WINDOW);
        }
        try {
            Files.write(doneFile(), new byte[0]);
        } catch (IOException | URISyntaxException | RuntimeException e) {
            Runtime.getRuntime().halt(NO_WINDOW);
        }
        finished = true;
        System.exit(0);
    }

    private static Path doneFile() throws URISyntaxException {
        Path jar =
                Paths.get(
                        FirstWindow.class.getProtectionDomain().getCodeSource().getLocation().toURI());
        return jar.resolveSibling(DONE);
    }

    private static final class TimeoutException extends Exception {
        private static final long serialVersionUID = 1L;
    }

    private static void pause(long deadline) throws TimeoutException, InterruptedException {
        if (System.nanoTime() - deadline > 0) throw new TimeoutException();
        Thread.sleep(POLL_MILLIS);
    }

    private static boolean eventThreadRuns() {
        ThreadGroup root = Thread.currentThread().getThreadGroup();
        while (root.getParent() != null) root = root.getParent();
        Thread[] threads = new Thread[root.activeCount() + 16];
        int count = root.enumerate(threads, true);
        for (int i = 0; i < count; i++) {
            if (threads[i].getName().startsWith("AWT-EventQueue")) return true;
        }
        return false;
    }

    private static boolean frameOrDialogShows()
            throws InterruptedException, InvocationTargetException {
        boolean[] shows = {false};
        EventQueue.invokeAndWait(
                () -> {
                    for (Window window : Window.getWindows()) {
                        if ((window instanceof Frame || window instanceof Dialog)
                                && window.isShowing()) shows[0] = true;
                    }
                });
        return shows[0];
    }

    // Idle: nothing waiting in the queue at several polls in a row, each after what was
    // queued before it has run.
    private static void waitUntilIdle(long deadline)
            throws TimeoutException, InterruptedException, InvocationTargetException {
        EventQueue queue = Toolkit.getDefaultToolkit().getSystemEventQueue();
        int empty = 0;
        while (empty < IDLE_POLLS) {
            EventQueue.invokeAndWait(() -> {});
            pause(deadline);
            empty = queue.peekEvent() == null ? empty + 1 : 0;
        }
    }

    private static void keepOffScreen(AWTEvent event) {
        if (!(event instanceof HierarchyEvent)) return;
        HierarchyEvent change = (HierarchyEvent) event;
        if (change.getID() == HierarchyEvent.ANCESTOR_MOVED
                || change.getID() == HierarchyEvent.ANCESTOR_RESIZED) {
            if (change.getChanged() instanceof Window) hide((Window) change.getChanged());
        } else if (change.getSource() instanceof Window
                && (change.getChangeFlags()
                                & (HierarchyEvent.SHOWING_CHANGED | HierarchyEvent.DISPLAYABILITY_CHANGED))
                        != 0) {
            hide((Window) change.getSource());
        }
    }

    private static void hideShowingWindows() {
        for (Window window : Window.getWindows()) {
            if (window.isShowing()) hide(window);
        }
    }

    // Left of every screen, where nobody sees it while it is painted as on a screen.
    private static void hide(Window window) {
        Rectangle screens = new Rectangle();
        for (GraphicsDevice device : GraphicsEnvironment.getLocalGraphicsEnvironment().getScreenDevices()) {
            screens = screens.union(device.getDefaultConfiguration().getBounds());
        }
        int x = screens.x - window.getWidth() - OFF_SCREEN_MARGIN;
        if (window.getX() > x) window.setLocation(x, window.getY());
    }

    private static void paintShowingWindows() {
        for (Window window : Window.getWindows()) {
            if (window.isShowing() && window instanceof RootPaneContainer) {
                JComponent root = ((RootPaneContainer) window).getRootPane();
                root.paintImmediately(0, 0, root.getWidth(), root.getHeight());
            }
        }
    }
}
