package com.qel.corvane.incoming;

import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;

/**
 * An application as a launcher starts it: it takes the current user's documents with the
 * library's defaults and prints the folder and the first document it gets, then ends (exit
 * code 1 when none came within half a minute).
 */
final class ProductApplication {
    private ProductApplication() {}

    public static void main(String[] arguments) throws Exception {
        IncomingDocuments documents = IncomingDocuments.ofCurrentUser();
        System.out.println("folder: " + documents.folder());
        CountDownLatch received = new CountDownLatch(1);
        Delivery delivery =
                documents.start(
                        document -> {
                            System.out.println("received: " + document.name());
                            received.countDown();
                        });
        boolean taken = received.await(30, TimeUnit.SECONDS);
        delivery.stop();
        System.exit(taken ? 0 : 1);
    }
}
