package org.tiny.notes;

/** The main class of "Tiny Notes", the product of its own that the tests build. */
public final class TinyNotes {
    private TinyNotes() {}

    public static void main(String[] arguments) {
        System.out.println("Tiny Notes");
    }
}
