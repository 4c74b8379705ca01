package com.qel.corvane.incoming.reports;

import java.awt.BorderLayout;
import java.awt.Desktop;
import java.awt.FlowLayout;
import java.awt.Toolkit;
import java.awt.datatransfer.StringSelection;
import java.awt.event.KeyEvent;
import java.io.IOException;
import java.nio.file.Path;
import javax.swing.BorderFactory;
import javax.swing.Box;
import javax.swing.BoxLayout;
import javax.swing.JButton;
import javax.swing.JComponent;
import javax.swing.JDialog;
import javax.swing.JLabel;
import javax.swing.JPanel;
import javax.swing.KeyStroke;
import javax.swing.UIManager;
import javax.swing.WindowConstants;

/** The dialog of a failure: the short reason, where the report lies, and what the user can do. */
final class FailureDialog {
    private FailureDialog() {}

    /** What one dialog shows. */
    static final class Content {
        final String product;
        final String headline;
        final String reason;
        final String details;
        final Path report;
        final String notWritten;
        final boolean exitsAfter;

        /**
         * @param report the report written, or null when it could not be ({@code notWritten} says why)
         * @param exitsAfter whether the application ends when the dialog closes
         */
        Content(String product, String headline, String reason, String details, Path report,
                String notWritten, boolean exitsAfter) {
            this.product = product;
            this.headline = headline;
            this.reason = reason;
            this.details = details;
            this.report = report;
            this.notWritten = notWritten;
            this.exitsAfter = exitsAfter;
        }
    }

    /** Shows the dialog and returns when the user has closed it; on the event thread. */
    static void show(Content content) {
        JDialog dialog = new JDialog((java.awt.Frame) null, content.product + " problem report", true);
        dialog.setDefaultCloseOperation(WindowConstants.DISPOSE_ON_CLOSE);

        JPanel text = new JPanel();
        text.setLayout(new BoxLayout(text, BoxLayout.Y_AXIS));
        text.setBorder(BorderFactory.createEmptyBorder(16, 16, 8, 16));
        JLabel headline = new JLabel(content.headline);
        headline.setFont(headline.getFont().deriveFont(java.awt.Font.BOLD));
        text.add(headline);
        text.add(Box.createVerticalStrut(8));
        text.add(wrapped(content.reason));
        text.add(Box.createVerticalStrut(8));
        text.add(wrapped(content.report != null
                ? "A report was saved as " + content.report + ". Nothing was sent anywhere."
                : "The report could not be saved: " + content.notWritten
                        + ". Copy the details to keep them."));
        if (content.exitsAfter) {
            text.add(Box.createVerticalStrut(8));
            text.add(wrapped(content.product + " closes when you close this message."));
        }

        JButton copy = button("Copy details", KeyEvent.VK_C);
        copy.addActionListener(event -> Toolkit.getDefaultToolkit().getSystemClipboard()
                .setContents(new StringSelection(content.details), null));
        JButton open = button("Open the folder", KeyEvent.VK_O);
        open.setEnabled(content.report != null);
        open.addActionListener(event -> openFolder(content.report));
        JButton close = content.exitsAfter ? button("Quit", KeyEvent.VK_Q) : button("Close", KeyEvent.VK_L);
        close.addActionListener(event -> dialog.dispose());

        JPanel buttons = new JPanel(new FlowLayout(FlowLayout.RIGHT));
        buttons.add(copy);
        buttons.add(open);
        buttons.add(close);
        dialog.getRootPane().setDefaultButton(close);
        dialog.getRootPane().registerKeyboardAction(event -> dialog.dispose(),
                KeyStroke.getKeyStroke(KeyEvent.VK_ESCAPE, 0), JComponent.WHEN_IN_FOCUSED_WINDOW);

        dialog.getContentPane().add(text, BorderLayout.CENTER);
        dialog.getContentPane().add(buttons, BorderLayout.SOUTH);
        dialog.pack();
        dialog.setLocationRelativeTo(null);
        dialog.setVisible(true);
    }

    private static JButton button(String label, int mnemonic) {
        JButton button = new JButton(label);
        button.setMnemonic(mnemonic);
        return button;
    }

    private static JLabel wrapped(String line) {
        // A label's HTML wraps at the width given; the text is escaped first.
        String escaped = line.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;");
        JLabel label = new JLabel("<html><body style='width: 360px'>" + escaped + "</body></html>");
        label.setFont(UIManager.getFont("Label.font"));
        return label;
    }

    /**
     * Explorer on Windows, with the report selected; elsewhere the desktop's opener of folders
     * (xdg-open), or the JDK's desktop support.
     */
    private static void openFolder(Path report) {
        try {
            if (System.getProperty("os.name", "").startsWith("Windows")) {
                // As Explorer reads it: /select, "<report>"
                new ProcessBuilder("explorer.exe", "/select,", report.toString()).start();
            } else if (Desktop.isDesktopSupported()
                    && Desktop.getDesktop().isSupported(Desktop.Action.OPEN)
                    && !onPath("xdg-open")) {
                Desktop.getDesktop().open(report.getParent().toFile());
            } else {
                new ProcessBuilder("xdg-open", report.getParent().toString()).start();
            }
        } catch (IOException | RuntimeException failed) {
            System.err.println("The folder could not be opened: " + failed);
        }
    }

    private static boolean onPath(String program) {
        String path = System.getenv("PATH");
        if (path == null) return false;
        for (String folder : path.split(java.io.File.pathSeparator)) {
            if (new java.io.File(folder, program).canExecute()) return true;
        }
        return false;
    }
}
