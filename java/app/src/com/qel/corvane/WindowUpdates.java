package com.qel.corvane;

import javax.swing.JComponent;
import javax.swing.JFrame;
import javax.swing.JMenuItem;

/**
 * The window's part of updates, in a jar of its own (corvane-app-updates.jar, Java 17, with
 * the updater library) that a product with an updater installs beside the application's:
 * without it, or on an older Java, the window has no updates and runs as before.
 */
interface WindowUpdates {
    /** @return the installed version, or empty when this start has no updater */
    String installedVersion();

    /** @return what the updates are doing, for the window's report to tests */
    String state();

    /** @return "Check for updates…" for the Help menu */
    JMenuItem menuItem();

    /** @return the notice shown in the window when a new version is ready */
    JComponent notice();

    /** The quiet check at start. */
    void quietCheck();

    /** The updates of this window, or null when their jar or the updater library is missing. */
    static WindowUpdates of(JFrame frame, Runnable quit, Runnable changed) {
        try {
            return (WindowUpdates)
                    Class.forName("com.qel.corvane.UpdateUi")
                            .getDeclaredConstructor(JFrame.class, Runnable.class, Runnable.class)
                            .newInstance(frame, quit, changed);
        } catch (ReflectiveOperationException | LinkageError e) {
            return null;
        }
    }
}
