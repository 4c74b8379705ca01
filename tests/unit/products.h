// The product identities the launcher's rules are tried with: the default
// product's, and a second product built from the same launcher.
#pragma once

#include "launcher/product_identity.h"

namespace corvane {

inline const ProductIdentity kCorvane{L"6F1D2A94-3C7B-4E58-A0D2-9B4C71E3F5A8", L".corvane", L""};
inline const ProductIdentity kTinyNotes{L"0C8E5B71-2D94-4A36-B1F0-7E29C4D85A13", L".tinynotes",
                                        L" -Dcorvane.dataFolder=.tinynotes"};

}  // namespace corvane
