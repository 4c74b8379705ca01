// What tells one product built from this launcher from another: the names that
// decide which running instance a start belongs to, and where its documents go.
// The Windows entry fills it from the build's product values.
#pragma once

namespace corvane {

struct ProductIdentity {
    // A GUID in capitals without braces: the launcher's mutexes are named after it.
    const wchar_t* instanceGuid;
    // The user's folder under the application-data folder (".corvane"), which
    // holds "system\incoming".
    const wchar_t* dataFolder;
    // Appended to the Java options so that the application finds the same
    // folder: empty when the application's default (".corvane") is the folder.
    const wchar_t* javaOptions;
};

// The identity the launcher was built with (product_identity.cpp.in).
extern const ProductIdentity kBuiltProduct;

}  // namespace corvane
