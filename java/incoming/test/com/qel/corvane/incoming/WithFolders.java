package com.qel.corvane.incoming;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.nio.file.Path;
import java.util.List;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.io.TempDir;

/** Each test gets fresh folders under a temporary folder; its delivery is stopped after it. */
abstract class WithFolders {
    @TempDir Path temporary;
    Folders folders;

    @BeforeEach
    void makeFolders() {
        folders = new Folders(temporary);
    }

    @AfterEach
    void stopDelivery() {
        folders.close();
    }

    /**
     * After another pass nothing more was delivered, and both folders are empty: every
     * document was delivered once and removed.
     */
    void expectAllTakenOnce(int received) throws Exception {
        folders.awaitFreshPass();
        assertEquals(received, folders.recorder.received().size(), "delivered again");
        assertEquals(List.of(), Folders.names(folders.incoming));
        assertEquals(List.of(), Folders.names(folders.claimed));
    }
}
