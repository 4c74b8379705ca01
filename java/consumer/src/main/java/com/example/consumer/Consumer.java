package com.example.consumer;

import com.qel.corvane.incoming.IncomingDocuments;

/** Prints the incoming folder that the application would take documents from. */
public final class Consumer {
    private Consumer() {}

    public static void main(String[] args) {
        System.out.println(IncomingDocuments.ofCurrentUser().folder());
    }
}
