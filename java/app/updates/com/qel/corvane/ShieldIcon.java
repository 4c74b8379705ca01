package com.qel.corvane;

import java.awt.Color;
import java.awt.Component;
import java.awt.Graphics;
import java.awt.Graphics2D;
import java.awt.RenderingHints;
import java.awt.geom.Path2D;
import javax.swing.Icon;

/**
 * The shield on a button whose action needs administrator rights: quartered blue and yellow,
 * as the system draws it; painted here, since Swing has none.
 */
final class ShieldIcon implements Icon {
    private static final Color BLUE = new Color(0x1f, 0x5f, 0xbf);
    private static final Color YELLOW = new Color(0xf2, 0xc2, 0x1b);
    private final int size;

    ShieldIcon(int size) {
        this.size = size;
    }

    @Override
    public void paintIcon(Component component, Graphics graphics, int x, int y) {
        Graphics2D g = (Graphics2D) graphics.create();
        g.setRenderingHint(RenderingHints.KEY_ANTIALIASING, RenderingHints.VALUE_ANTIALIAS_ON);
        g.translate(x, y);
        double s = size;
        Path2D shield = new Path2D.Double();
        shield.moveTo(s * 0.5, 0);
        shield.lineTo(s * 0.94, s * 0.16);
        shield.curveTo(s * 0.94, s * 0.62, s * 0.78, s * 0.84, s * 0.5, s);
        shield.curveTo(s * 0.22, s * 0.84, s * 0.06, s * 0.62, s * 0.06, s * 0.16);
        shield.closePath();
        g.setClip(shield);
        int half = size / 2;
        g.setColor(BLUE);
        g.fillRect(0, 0, half, half);
        g.fillRect(half, half, size - half, size - half);
        g.setColor(YELLOW);
        g.fillRect(half, 0, size - half, half);
        g.fillRect(0, half, half, size - half);
        g.setClip(null);
        g.setColor(BLUE.darker());
        g.draw(shield);
        g.dispose();
    }

    @Override
    public int getIconWidth() {
        return size;
    }

    @Override
    public int getIconHeight() {
        return size;
    }
}
