package com.qel.corvane;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.awt.Rectangle;
import java.util.List;
import org.junit.jupiter.api.Test;

/**
 * Where the training start's window goes: left of every screen, also of one that lies left of
 * the main screen (negative x, as Windows places it), whatever the order the system lists them.
 */
class UnseenPlacementTest {
    private static final Rectangle MAIN = new Rectangle(0, 0, 1920, 1080);
    private static final Rectangle LEFT = new Rectangle(-1280, 56, 1280, 1024);
    private static final Rectangle RIGHT = new Rectangle(1920, 0, 2560, 1440);

    @Test
    void endsLeftOfTheLeftmostScreen() {
        // {screens, x for a window 760 wide}
        Object[][] cases = {
            {List.of(MAIN), -860},
            {List.of(MAIN, LEFT), -2140},
            {List.of(LEFT, MAIN, RIGHT), -2140},
            {List.of(RIGHT, MAIN), -860},
        };
        for (Object[] c : cases) {
            @SuppressWarnings("unchecked")
            List<Rectangle> screens = (List<Rectangle>) c[0];
            assertEquals(c[1], CorvaneWindow.leftOf(screens, 760), screens.toString());
        }
    }
}
