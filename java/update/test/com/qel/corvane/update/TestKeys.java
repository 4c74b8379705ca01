package com.qel.corvane.update;

import java.nio.charset.StandardCharsets;
import java.security.GeneralSecurityException;
import java.security.KeyFactory;
import java.security.PrivateKey;
import java.security.Signature;
import java.security.spec.PKCS8EncodedKeySpec;
import java.util.Base64;

/**
 * Two Ed25519 keys made once with {@code openssl genpkey -algorithm ed25519}, for tests only:
 * the shipper's (also test/fixtures/test-shipper-key.pem) and a stranger's.
 */
final class TestKeys {
    static final String SHIPPER_PUBLIC = "MCowBQYDK2VwAyEAcuLYAkieTLkSr1g7CBZOJGRpGEHPcZBQLQAc09nv1Iw=";
    static final String SHIPPER_PRIVATE = "MC4CAQAwBQYDK2VwBCIEIFxx3Z3n/bIRTS63yIF5hImgQonSzVWqL0lRJFVHZb33";
    static final String OTHER_PRIVATE = "MC4CAQAwBQYDK2VwBCIEIDP5C3zhEJqu9hG746ufPQ0W9zojb6AEAt5nMorzk510";

    static final String PRODUCT = "6F1D2A94-3C7B-4E58-A0D2-9B4C71E3F5A8";

    private TestKeys() {}

    /** The feed's body followed by its signature line, signed with the given private key. */
    static byte[] signed(String body, String privateKey) {
        try {
            PrivateKey key =
                    KeyFactory.getInstance("Ed25519")
                            .generatePrivate(new PKCS8EncodedKeySpec(Base64.getDecoder().decode(privateKey)));
            Signature signer = Signature.getInstance("Ed25519");
            signer.initSign(key);
            byte[] bytes = body.getBytes(StandardCharsets.UTF_8);
            signer.update(bytes);
            String line = "signature: " + Base64.getEncoder().encodeToString(signer.sign()) + "\n";
            return (body + line).getBytes(StandardCharsets.UTF_8);
        } catch (GeneralSecurityException e) {
            throw new IllegalStateException(e);
        }
    }
}
