package com.qel.corvane.update;

import java.util.Arrays;

/** A version of one to four numbers (2.0.0.1), compared number by number, missing ones 0. */
final class Version implements Comparable<Version> {
    private final int[] numbers;
    private final String text;

    private Version(int[] numbers, String text) {
        this.numbers = numbers;
        this.text = text;
    }

    /** The version, or null when the text is not one (the setup's numbers fit in 16 bits). */
    static Version parse(String text) {
        if (text == null || !text.matches("[0-9]{1,5}(\\.[0-9]{1,5}){0,3}")) {
            return null;
        }
        String[] parts = text.split("\\.");
        int[] numbers = new int[4];
        for (int i = 0; i < parts.length; i++) {
            numbers[i] = Integer.parseInt(parts[i]);
            if (numbers[i] > 65535) {
                return null;
            }
        }
        return new Version(numbers, text);
    }

    @Override
    public int compareTo(Version other) {
        return Arrays.compare(numbers, other.numbers);
    }

    @Override
    public boolean equals(Object other) {
        return other instanceof Version && compareTo((Version) other) == 0;
    }

    @Override
    public int hashCode() {
        return Arrays.hashCode(numbers);
    }

    @Override
    public String toString() {
        return text;
    }
}
