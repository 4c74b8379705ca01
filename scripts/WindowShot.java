// Saves the sample application's window, the only window on an X display without a window
// manager, as a PNG, then closes it with Ctrl+Q. Run as: java WindowShot.java <file.png>
// (the JDK runs a single source file directly). Used by demo.sh under Xvfb.
import java.awt.AWTException;
import java.awt.Rectangle;
import java.awt.Robot;
import java.awt.Toolkit;
import java.awt.event.InputEvent;
import java.awt.event.KeyEvent;
import java.awt.image.BufferedImage;
import java.io.File;
import java.io.IOException;
import javax.imageio.ImageIO;

public class WindowShot {
    private static final long BOUND_MILLIS = 60_000;

    public static void main(String[] args) throws AWTException, IOException, InterruptedException {
        Robot robot = new Robot();
        Rectangle screen = new Rectangle(Toolkit.getDefaultToolkit().getScreenSize());
        long deadline = System.currentTimeMillis() + BOUND_MILLIS;
        BufferedImage previous = null;
        Rectangle window = null;
        // The window is drawn in steps: take it once two looks a moment apart agree.
        while (System.currentTimeMillis() < deadline) {
            BufferedImage shot = robot.createScreenCapture(screen);
            Rectangle found = windowIn(shot);
            boolean settled = found != null && found.equals(window);
            if (settled && same(shot, previous, found)) {
                break;
            }
            previous = shot;
            window = found;
            Thread.sleep(250);
        }
        if (window == null) {
            System.err.println("no window appeared on the display");
            System.exit(1);
        }
        ImageIO.write(previous.getSubimage(window.x, window.y, window.width, window.height), "png",
                new File(args[0]));

        robot.mouseMove(window.x + window.width / 2, window.y + window.height / 2);
        robot.mousePress(InputEvent.BUTTON1_DOWN_MASK);
        robot.mouseRelease(InputEvent.BUTTON1_DOWN_MASK);
        robot.keyPress(KeyEvent.VK_CONTROL);
        robot.keyPress(KeyEvent.VK_Q);
        robot.keyRelease(KeyEvent.VK_Q);
        robot.keyRelease(KeyEvent.VK_CONTROL);
    }

    /** The smallest rectangle holding every pixel that differs from the empty screen's. */
    private static Rectangle windowIn(BufferedImage shot) {
        int background = shot.getRGB(0, 0);
        int left = shot.getWidth(), top = shot.getHeight(), right = -1, bottom = -1;
        for (int y = 0; y < shot.getHeight(); y++) {
            for (int x = 0; x < shot.getWidth(); x++) {
                if (shot.getRGB(x, y) != background) {
                    left = Math.min(left, x);
                    right = Math.max(right, x);
                    top = Math.min(top, y);
                    bottom = Math.max(bottom, y);
                }
            }
        }
        return right < 0 ? null : new Rectangle(left, top, right - left + 1, bottom - top + 1);
    }

    private static boolean same(BufferedImage a, BufferedImage b, Rectangle area) {
        for (int y = area.y; y < area.y + area.height; y++) {
            for (int x = area.x; x < area.x + area.width; x++) {
                if (a.getRGB(x, y) != b.getRGB(x, y)) {
                    return false;
                }
            }
        }
        return true;
    }
}
