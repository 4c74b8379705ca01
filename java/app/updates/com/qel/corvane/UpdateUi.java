package com.qel.corvane;

import com.qel.corvane.update.Update;
import com.qel.corvane.update.UpdateException;
import com.qel.corvane.update.Updater;
import com.qel.corvane.update.VerifiedSetup;
import java.awt.BorderLayout;
import java.awt.Color;
import java.awt.Dimension;
import java.awt.FlowLayout;
import java.awt.Font;
import java.awt.event.KeyEvent;
import java.time.Duration;
import java.util.Optional;
import java.util.concurrent.atomic.AtomicBoolean;
import javax.swing.BorderFactory;
import javax.swing.JButton;
import javax.swing.JComponent;
import javax.swing.JDialog;
import javax.swing.JFrame;
import javax.swing.JLabel;
import javax.swing.JMenuItem;
import javax.swing.JPanel;
import javax.swing.JProgressBar;
import javax.swing.JScrollPane;
import javax.swing.JTextArea;
import javax.swing.KeyStroke;
import javax.swing.SwingUtilities;

/**
 * The window's part of updates: "Help → Check for updates…" with the new version, its notes, a
 * progress bar and "Restart to update"; the quiet check at start, at most once a day, which
 * downloads a new version and then shows a notice in the window.
 */
final class UpdateUi implements WindowUpdates {
    /** For tests: check at start whatever the last check was, and install what is ready. */
    static final String UPDATE_AT_START = "corvane.updateAtStart";

    private static final Color NOTICE = new Color(0xe6, 0xf0, 0xfb);

    private final Updater updater = Updater.ofThisInstallation();
    private final JFrame frame;
    private final Runnable quit;
    private final Runnable changed;
    private final JPanel notice = new JPanel(new BorderLayout(12, 0));
    private final JLabel noticeText = new JLabel();
    /** Set by the dialog's Cancel; a new download clears it. */
    private final AtomicBoolean cancel = new AtomicBoolean();

    // Event thread only.
    private Update found;
    private VerifiedSetup ready;
    private boolean downloading;
    private String state = "idle";
    private Dialog dialog;

    /** Made by {@link WindowUpdates#of}. */
    public UpdateUi(JFrame frame, Runnable quit, Runnable changed) {
        this.frame = frame;
        this.quit = quit;
        this.changed = changed;
    }

    @Override
    public String installedVersion() {
        return updater.installedVersion();
    }

    @Override
    public String state() {
        return state;
    }

    @Override
    public JMenuItem menuItem() {
        JMenuItem item = new JMenuItem("Check for updates\u2026");
        item.setMnemonic(KeyEvent.VK_C);
        item.addActionListener(e -> openDialog());
        return item;
    }

    @Override
    public JComponent notice() {
        notice.setBackground(NOTICE);
        notice.setBorder(BorderFactory.createCompoundBorder(
                BorderFactory.createLineBorder(NOTICE.darker()), BorderFactory.createEmptyBorder(6, 10, 6, 6)));
        notice.add(noticeText, BorderLayout.CENTER);
        JButton restart = restartButton();
        notice.add(restart, BorderLayout.EAST);
        notice.setVisible(false);
        return notice;
    }

    /** Quietly, at most once a day; a failure only leaves the notice away. */
    @Override
    public void quietCheck() {
        if (!updater.isAvailable()) {
            return;
        }
        boolean now = Boolean.getBoolean(UPDATE_AT_START);
        background("corvane-update-check", () -> {
            Optional<Update> update =
                    now ? updater.check() : updater.checkAtMostEvery(Duration.ofDays(1));
            SwingUtilities.invokeLater(() -> {
                update.ifPresent(this::found);
                if (update.isPresent() && updater.canInstall()) {
                    download();
                } else {
                    setState(update.map(u -> "available " + u.version()).orElse("current"));
                }
            });
        }, failure -> setState("failed: " + failure));
    }

    private void found(Update update) {
        found = update;
    }

    private void download() {
        if (downloading || ready != null) {
            return;
        }
        downloading = true;
        cancel.set(false);
        setState("downloading " + found.version());
        Update update = found;
        background("corvane-update-download", () -> {
            VerifiedSetup setup = updater.download(update, (received, total) ->
                    SwingUtilities.invokeLater(() -> {
                        if (dialog != null) {
                            dialog.progress(received, total);
                        }
                    }), cancel::get);
            SwingUtilities.invokeLater(() -> {
                downloading = false;
                ready = setup;
                setState("ready " + update.version());
                noticeText.setText("Corvane " + update.version() + " is ready to install.");
                notice.setVisible(true);
                frame.getContentPane().revalidate();
                if (dialog != null) {
                    dialog.show();
                }
                if (Boolean.getBoolean(UPDATE_AT_START)) {
                    install();
                }
            });
        }, failure -> {
            downloading = false;
            setState("failed: " + failure);
            if (dialog != null) {
                dialog.show();
            }
        });
    }

    private void install() {
        setState("installing " + ready.update().version());
        try {
            updater.install(ready);
            quit.run();
        } catch (UpdateException e) {
            ready = null;
            notice.setVisible(false);
            setState("failed: " + e.getMessage());
            if (dialog != null) {
                dialog.show();
            }
        }
    }

    private JButton restartButton() {
        JButton restart = new JButton("Restart to update");
        if (updater.needsAdministrator()) {
            restart.setIcon(new ShieldIcon(16));
            restart.setToolTipText("Needs administrator rights: the installation is for every user.");
        }
        restart.addActionListener(e -> install());
        return restart;
    }

    private void setState(String state) {
        this.state = state;
        changed.run();
    }

    private void openDialog() {
        if (dialog == null) {
            dialog = new Dialog();
        }
        dialog.window.setVisible(true);
        if (!updater.isAvailable()) {
            dialog.say(updater.unavailableReason(), "");
        } else if (found == null || (!downloading && ready == null)) {
            dialog.say("Checking for updates\u2026", "");
            background("corvane-update-check", () -> {
                Optional<Update> update = updater.check();
                SwingUtilities.invokeLater(() -> {
                    found = update.orElse(null);
                    setState(update.map(u -> "available " + u.version()).orElse("current"));
                    dialog.show();
                });
            }, failure -> {
                setState("failed: " + failure);
                dialog.say("The check for updates failed.", failure);
            });
        } else {
            dialog.show();
        }
    }

    /** Work that blocks, off the event thread; its failure's message on the event thread. */
    private static void background(String name, Work work, java.util.function.Consumer<String> failed) {
        Thread thread = new Thread(() -> {
            try {
                work.run();
            } catch (UpdateException e) {
                SwingUtilities.invokeLater(() -> failed.accept(e.getMessage()));
            }
        }, name);
        thread.setDaemon(true);
        thread.start();
    }

    private interface Work {
        void run() throws UpdateException;
    }

    /** The dialog of "Check for updates…". */
    private final class Dialog {
        final JDialog window = new JDialog(frame, "Check for updates", false);
        private final JLabel headline = new JLabel();
        private final JTextArea notes = new JTextArea(7, 44);
        private final JScrollPane notesScroll = new JScrollPane(notes);
        private final JProgressBar progress = new JProgressBar();
        private final JButton download = new JButton("Download");
        private final JButton restart = restartButton();
        private final JButton cancelButton = new JButton("Cancel");
        private final JButton close = new JButton("Close");

        Dialog() {
            headline.setFont(headline.getFont().deriveFont(Font.BOLD, 14f));
            notes.setEditable(false);
            notes.setFocusable(false);
            notes.setLineWrap(true);
            notes.setWrapStyleWord(true);
            progress.setStringPainted(true);
            JPanel buttons = new JPanel(new FlowLayout(FlowLayout.RIGHT, 8, 0));
            buttons.add(download);
            buttons.add(restart);
            buttons.add(cancelButton);
            buttons.add(close);
            download.addActionListener(e -> {
                download();
                show();
            });
            cancelButton.addActionListener(e -> cancel.set(true));
            close.addActionListener(e -> window.setVisible(false));
            JPanel middle = new JPanel(new BorderLayout(0, 8));
            middle.add(notesScroll, BorderLayout.CENTER);
            middle.add(progress, BorderLayout.SOUTH);
            JPanel content = new JPanel(new BorderLayout(0, 10));
            content.setBorder(BorderFactory.createEmptyBorder(14, 16, 14, 16));
            content.add(headline, BorderLayout.NORTH);
            content.add(middle, BorderLayout.CENTER);
            content.add(buttons, BorderLayout.SOUTH);
            window.setContentPane(content);
            window.setMinimumSize(new Dimension(480, 200));
            window.getRootPane().registerKeyboardAction(e -> window.setVisible(false),
                    KeyStroke.getKeyStroke(KeyEvent.VK_ESCAPE, 0), JComponent.WHEN_IN_FOCUSED_WINDOW);
        }

        /** Shows what the updates are doing now. */
        void show() {
            String installed = updater.installedVersion();
            if (ready != null) {
                headline.setText("Corvane " + ready.update().version() + " is ready to install.");
                notes(ready.update().notes());
                progress.setVisible(false);
                buttons(false, true, false);
            } else if (downloading) {
                headline.setText("Downloading Corvane " + found.version() + "\u2026");
                notes(found.notes());
                progress.setVisible(true);
                buttons(false, false, true);
            } else if (found != null) {
                headline.setText("Corvane " + found.version() + " is available (you have " + installed + ").");
                notes(found.notes().isEmpty() ? "" : "What is new:\n" + found.notes());
                progress.setVisible(false);
                download.setText("Download (" + StartInfo.bytes(found.size()) + ")");
                boolean allowed = updater.canInstall();
                buttons(allowed, false, false);
                if (!allowed) {
                    notes("Your administrator installs updates of this installation for every user.");
                }
                if (state.startsWith("failed: ")) {
                    notes(state.substring("failed: ".length()));
                }
            } else {
                say("Corvane " + installed + " is the newest version.", "");
            }
            window.pack();
            window.setLocationRelativeTo(frame);
        }

        void say(String text, String detail) {
            headline.setText(text);
            notes(detail);
            progress.setVisible(false);
            buttons(false, false, false);
            window.pack();
            window.setLocationRelativeTo(frame);
        }

        void progress(long received, long total) {
            progress.setMaximum(1000);
            progress.setValue((int) (received * 1000 / Math.max(1, total)));
            progress.setString(StartInfo.bytes(received) + " of " + StartInfo.bytes(total));
        }

        private void notes(String text) {
            notes.setText(text);
            notes.setCaretPosition(0);
            notesScroll.setVisible(!text.isEmpty());
        }

        private void buttons(boolean canDownload, boolean canRestart, boolean canCancel) {
            JButton primary = canDownload ? download : canRestart ? restart : canCancel ? cancelButton : close;
            download.setVisible(canDownload);
            restart.setVisible(canRestart);
            cancelButton.setVisible(canCancel);
            close.setVisible(!canCancel);
            window.getRootPane().setDefaultButton(primary);
            primary.requestFocusInWindow();
        }
    }
}
