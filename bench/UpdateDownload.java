// The updater's verified download, timed from inside the JVM (its start is not the
// download's): checks the feed named by the update.properties given, then downloads and
// verifies the setup, and prints the milliseconds of the download and verification.
// Run as: java -cp corvane-update.jar bench/UpdateDownload.java <update.properties>
import com.qel.corvane.update.Update;
import com.qel.corvane.update.Updater;

public class UpdateDownload {
    public static void main(String[] args) throws Exception {
        System.setProperty(Updater.PROPERTY, args[0]);
        Updater updater = Updater.ofThisInstallation();
        Update update = updater.check().orElseThrow();
        long start = System.nanoTime();
        updater.download(update, (received, total) -> {}, () -> false);
        System.out.println((System.nanoTime() - start) / 1_000_000.0);
    }
}
