package com.qel.corvane;

import com.qel.corvane.incoming.Delivery;
import com.qel.corvane.incoming.IncomingDocuments;
import java.awt.BorderLayout;
import java.awt.Color;
import java.awt.Dimension;
import java.awt.Font;
import java.awt.Frame;
import java.awt.GraphicsDevice;
import java.awt.GraphicsEnvironment;
import java.awt.GridBagConstraints;
import java.awt.GridBagLayout;
import java.awt.Insets;
import java.awt.Rectangle;
import java.awt.Window;
import java.awt.event.KeyEvent;
import java.awt.event.WindowAdapter;
import java.awt.event.WindowEvent;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.time.LocalTime;
import java.time.format.DateTimeFormatter;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import javax.swing.BorderFactory;
import javax.swing.JComponent;
import javax.swing.JFrame;
import javax.swing.JLabel;
import javax.swing.JMenu;
import javax.swing.JMenuBar;
import javax.swing.JMenuItem;
import javax.swing.JPanel;
import javax.swing.JScrollPane;
import javax.swing.JTable;
import javax.swing.KeyStroke;
import javax.swing.SwingConstants;
import javax.swing.SwingUtilities;
import javax.swing.UIManager;
import javax.swing.UnsupportedLookAndFeelException;
import javax.swing.WindowConstants;
import javax.swing.table.AbstractTableModel;
import javax.swing.table.DefaultTableCellRenderer;
import javax.swing.table.DefaultTableModel;
import javax.swing.table.TableModel;

/** The window: the documents received so far, and what the application was started with. */
final class CorvaneWindow {
    private static final DateTimeFormatter ARRIVAL = DateTimeFormatter.ofPattern("HH:mm:ss");
    private static final Color MUTED = new Color(0x5f, 0x66, 0x70);

    /** Documents that arrive this close to one another were handed over together. */
    private static final long TOGETHER_NANOS = 2_000_000_000L;

    private final StartInfo start;
    private final IncomingDocuments documents;
    private final Path shownFile;
    private final boolean unseen;
    private final ReceivedDocuments received = new ReceivedDocuments();
    private final JFrame frame = new JFrame("Corvane");
    private final JLabel news = new JLabel("Nothing received yet.");
    private final List<String> arrivedTogether = new ArrayList<>();
    private JTable receivedTable;
    /** Updates, when their jar and the updater library are installed and the window is seen. */
    private WindowUpdates updates;
    private long lastArrival;
    private Delivery delivery;

    private CorvaneWindow(
            StartInfo start, IncomingDocuments documents, Path shownFile, boolean unseen) {
        this.start = start;
        this.documents = documents;
        this.shownFile = shownFile;
        this.unseen = unseen;
    }

    /**
     * @param shownFile where to write what the window shows after every change (for tests),
     *     or null
     */
    static void open(StartInfo start, IncomingDocuments documents, Path shownFile) {
        SwingUtilities.invokeLater(
                () -> new CorvaneWindow(start, documents, shownFile, false).show());
    }

    /**
     * The same window, built, shown and painted as always, but where nobody sees it: off every
     * screen, without a taskbar button, not taking the focus. For the training start, which
     * runs while the setup is on the screen.
     */
    static void openUnseen(StartInfo start, IncomingDocuments documents) {
        SwingUtilities.invokeLater(() -> new CorvaneWindow(start, documents, null, true).show());
    }

    private void show() {
        useNimbus();
        if (!unseen) {
            updates = WindowUpdates.of(frame, this::quit, this::writeShown);
        }
        JPanel content = new JPanel(new BorderLayout(0, 12));
        content.setBorder(BorderFactory.createEmptyBorder(14, 16, 16, 16));
        content.add(header(), BorderLayout.NORTH);
        JPanel middle = new JPanel(new BorderLayout(0, 8));
        if (updates != null) {
            middle.add(updates.notice(), BorderLayout.NORTH);
        }
        middle.add(documentList(), BorderLayout.CENTER);
        content.add(middle, BorderLayout.CENTER);
        content.add(startedWith(), BorderLayout.SOUTH);
        frame.setContentPane(content);
        frame.setJMenuBar(menu());
        frame.setDefaultCloseOperation(WindowConstants.DO_NOTHING_ON_CLOSE);
        frame.addWindowListener(
                new WindowAdapter() {
                    @Override
                    public void windowClosing(WindowEvent e) {
                        quit();
                    }
                });
        frame.setSize(760, 540);
        if (unseen) {
            frame.setType(Window.Type.UTILITY);
            frame.setAutoRequestFocus(false);
            frame.setLocation(leftOfEveryScreen(frame.getWidth()), 0);
        } else {
            frame.setLocationRelativeTo(null);
        }
        frame.setVisible(true);
        writeShown();
        if (updates != null) {
            updates.quietCheck();
        }
        // Rows are added on the event thread before the library removes the file, so a
        // document that has left the folders is on the screen.
        delivery =
                documents.start(
                        document -> {
                            String name = document.name();
                            long size = document.size();
                            LocalTime now = LocalTime.now();
                            SwingUtilities.invokeAndWait(() -> arrived(name, size, now));
                        },
                        () -> SwingUtilities.invokeAndWait(this::startedAgain));
    }

    /** An x at which a window this wide ends left of every screen, with a margin for its shadow. */
    private static int leftOfEveryScreen(int width) {
        List<Rectangle> screens = new ArrayList<>();
        for (GraphicsDevice screen :
                GraphicsEnvironment.getLocalGraphicsEnvironment().getScreenDevices()) {
            screens.add(screen.getDefaultConfiguration().getBounds());
        }
        return leftOf(screens, width);
    }

    /** The x at which a window this wide ends 100 pixels left of the leftmost screen. */
    static int leftOf(List<Rectangle> screens, int width) {
        int left = 0;
        for (Rectangle bounds : screens) {
            left = Math.min(left, bounds.x);
        }
        return left - width - 100;
    }

    /** A document arrived: it joins the selection of those that came with it. */
    private void arrived(String name, long size, LocalTime at) {
        long now = System.nanoTime();
        if (arrivedTogether.isEmpty() || now - lastArrival > TOGETHER_NANOS) {
            arrivedTogether.clear();
            receivedTable.clearSelection();
        }
        lastArrival = now;
        arrivedTogether.add(name);
        int row = received.add(name, size, at);
        receivedTable.addRowSelectionInterval(row, row);
        receivedTable.scrollRectToVisible(receivedTable.getCellRect(row, 0, true));
        news.setText(
                arrivedTogether.size() == 1
                        ? "Received " + name + " at " + ARRIVAL.format(at) + "."
                        : "Received " + arrivedTogether.size() + " documents at "
                                + ARRIVAL.format(at) + ": " + String.join(", ", arrivedTogether)
                                + ".");
        comeForward();
    }

    /** The launcher was started again without documents: the user wants to see the window. */
    private void startedAgain() {
        news.setText(
                "Opened again at " + ARRIVAL.format(LocalTime.now()) + ", without documents.");
        comeForward();
    }

    /** To the front, restored when minimised; the launcher handed on the right to do so. */
    private void comeForward() {
        int state = frame.getExtendedState();
        if ((state & Frame.ICONIFIED) != 0) {
            frame.setExtendedState(state & ~Frame.ICONIFIED);
        }
        frame.toFront();
        frame.requestFocus();
        writeShown();
    }

    /**
     * What the window shows, for tests: the news line, every row's name and the selected
     * ones. Written whole under another name and moved into place, so a reader never sees
     * half of it.
     */
    private void writeShown() {
        if (shownFile == null) {
            return;
        }
        StringBuilder text = new StringBuilder("news=" + news.getText() + "\n");
        if (updates != null) {
            text.append("version=").append(updates.installedVersion()).append('\n');
            text.append("update=").append(updates.state()).append('\n');
        }
        for (int row = 0; row < received.getRowCount(); row++) {
            text.append(receivedTable.isRowSelected(row) ? "selected=" : "document=")
                    .append(received.getValueAt(row, 0))
                    .append('\n');
        }
        Path unfinished = shownFile.resolveSibling(shownFile.getFileName() + ".part");
        try {
            Files.write(unfinished, text.toString().getBytes(StandardCharsets.UTF_8));
            Files.move(
                    unfinished,
                    shownFile,
                    StandardCopyOption.ATOMIC_MOVE,
                    StandardCopyOption.REPLACE_EXISTING);
        } catch (IOException e) {
            System.err.println("cannot write " + shownFile + ": " + e);
        }
    }

    private void quit() {
        frame.dispose();
        // Not on the event thread: a listener may be waiting for it.
        Thread ending =
                new Thread(
                        () -> {
                            if (delivery != null) {
                                delivery.stop();
                            }
                            System.exit(0);
                        },
                        "corvane-quit");
        ending.start();
    }

    /**
     * Nimbus, unless {@code -Dcorvane.look=default} keeps Swing's default look: Nimbus costs the
     * start a good part of its time before the first frame (see the README's benchmarks).
     */
    private static void useNimbus() {
        if ("default".equals(System.getProperty("corvane.look"))) {
            return;
        }
        for (UIManager.LookAndFeelInfo look : UIManager.getInstalledLookAndFeels()) {
            if (look.getName().equals("Nimbus")) {
                try {
                    UIManager.setLookAndFeel(look.getClassName());
                } catch (ReflectiveOperationException | UnsupportedLookAndFeelException e) {
                    // The default look is fine too.
                }
                return;
            }
        }
    }

    private JMenuBar menu() {
        JMenuItem quit = new JMenuItem("Quit");
        quit.setAccelerator(KeyStroke.getKeyStroke(KeyEvent.VK_Q, KeyEvent.CTRL_DOWN_MASK));
        quit.addActionListener(e -> quit());
        JMenu file = new JMenu("File");
        file.setMnemonic(KeyEvent.VK_F);
        file.add(quit);
        JMenu help = new JMenu("Help");
        help.setMnemonic(KeyEvent.VK_H);
        if (updates != null) {
            help.add(updates.menuItem());
        } else {
            JMenuItem check = new JMenuItem("Check for updates\u2026");
            check.setEnabled(false);
            check.setToolTipText("This application was not started from an installation with updates.");
            help.add(check);
        }
        JMenuBar bar = new JMenuBar();
        bar.add(file);
        bar.add(help);
        return bar;
    }

    private JComponent header() {
        JLabel title = new JLabel("Received documents");
        title.setFont(title.getFont().deriveFont(Font.BOLD, 18f));
        JLabel where =
                muted("Documents opened with the launcher arrive here, also while it runs.");
        where.setToolTipText("Taken from " + documents.folder());
        news.setFont(news.getFont().deriveFont(Font.BOLD));
        JPanel titleRow = new JPanel(new BorderLayout(12, 0));
        titleRow.add(title, BorderLayout.WEST);
        String version = updates == null ? "" : updates.installedVersion();
        if (!version.isEmpty()) {
            titleRow.add(muted("Version " + version), BorderLayout.EAST);
        }
        JPanel header = new JPanel(new BorderLayout(0, 4));
        header.add(titleRow, BorderLayout.NORTH);
        header.add(where, BorderLayout.CENTER);
        header.add(news, BorderLayout.SOUTH);
        return header;
    }

    private JComponent documentList() {
        JTable table = table(received);
        receivedTable = table;
        table.getColumnModel().getColumn(0).setPreferredWidth(420);
        table.getColumnModel().getColumn(1).setCellRenderer(rightAligned());
        table.getColumnModel().getColumn(2).setCellRenderer(rightAligned());
        JScrollPane scroll = new JScrollPane(table);
        scroll.setPreferredSize(new Dimension(600, 180));
        return scroll;
    }

    private JComponent startedWith() {
        JPanel panel = new JPanel(new GridBagLayout());
        panel.setBorder(
                BorderFactory.createCompoundBorder(
                        BorderFactory.createTitledBorder("Started with"),
                        BorderFactory.createEmptyBorder(4, 8, 8, 8)));
        GridBagConstraints at = new GridBagConstraints();
        at.anchor = GridBagConstraints.WEST;
        at.insets = new Insets(2, 0, 4, 16);
        String heap = StartInfo.bytes(start.maxHeapBytes);
        if (!start.heapOption.isEmpty()) {
            heap += "   (" + start.heapOption + ")";
        }
        row(panel, at, 0, "Maximum heap", heap);
        String java = System.getProperty("java.version") + "   " + System.getProperty("java.vm.name");
        row(panel, at, 1, "Java", java);

        at.gridx = 0;
        at.gridy = 2;
        at.gridwidth = 2;
        at.fill = GridBagConstraints.BOTH;
        at.weighty = 1;
        JTable properties = table(propertyModel(start.properties));
        JScrollPane scroll = new JScrollPane(properties);
        int rows = Math.max(3, Math.min(5, start.properties.size()));
        int header = properties.getTableHeader().getPreferredSize().height;
        scroll.setPreferredSize(new Dimension(600, header + rows * properties.getRowHeight() + 8));
        panel.add(scroll, at);
        return panel;
    }

    private static void row(JPanel panel, GridBagConstraints at, int y, String name, String value) {
        at.gridy = y;
        at.gridx = 0;
        at.weightx = 0;
        panel.add(muted(name), at);
        at.gridx = 1;
        at.weightx = 1;
        panel.add(new JLabel(value), at);
    }

    private static JLabel muted(String text) {
        JLabel label = new JLabel(text);
        label.setForeground(MUTED);
        return label;
    }

    private static JTable table(TableModel model) {
        JTable table = new JTable(model);
        table.setRowHeight(24);
        table.setFillsViewportHeight(true);
        table.setShowGrid(false);
        table.getTableHeader().setReorderingAllowed(false);
        return table;
    }

    private static DefaultTableCellRenderer rightAligned() {
        DefaultTableCellRenderer renderer = new DefaultTableCellRenderer();
        renderer.setHorizontalAlignment(SwingConstants.RIGHT);
        return renderer;
    }

    private static TableModel propertyModel(Map<String, String> properties) {
        DefaultTableModel model =
                new DefaultTableModel(new Object[] {"System property", "Value"}, 0) {
                    @Override
                    public boolean isCellEditable(int row, int column) {
                        return false;
                    }
                };
        properties.forEach((name, value) -> model.addRow(new Object[] {name, value}));
        return model;
    }

    /** The documents received so far, in the order of arrival. */
    private static final class ReceivedDocuments extends AbstractTableModel {
        private static final long serialVersionUID = 1L;
        private static final String[] COLUMNS = {"Name", "Size", "Arrived"};
        private final List<String[]> rows = new ArrayList<>();

        /** Adds a row at the end and gives its index. */
        int add(String name, long size, LocalTime arrived) {
            rows.add(new String[] {name, StartInfo.bytes(size), ARRIVAL.format(arrived)});
            int row = rows.size() - 1;
            fireTableRowsInserted(row, row);
            return row;
        }

        @Override
        public int getRowCount() {
            return rows.size();
        }

        @Override
        public int getColumnCount() {
            return COLUMNS.length;
        }

        @Override
        public String getColumnName(int column) {
            return COLUMNS[column];
        }

        @Override
        public Object getValueAt(int row, int column) {
            return rows.get(row)[column];
        }
    }
}
