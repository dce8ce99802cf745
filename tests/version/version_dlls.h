// Test DLLs written by mkpe into a scratch folder, named by what they carry:
// "3.1.0.5" (file version, product version the same), "3.1.0.5/9.0.0.0"
// (file/product), "none" (no version resource) or "missing" (no file).
#ifndef LSTINST_TEST_VERSION_DLLS_H
#define LSTINST_TEST_VERSION_DLLS_H

#include <string>

#include "pe_image.h"
#include "scratch_dir.h"

namespace version_dlls {

inline mkpe::DllOptions OptionsFor(const std::string& kind)
{
    mkpe::DllOptions options;
    if (kind == "none") {
        options.withVersion = false;
        return options;
    }
    const size_t slash = kind.find('/');
    mkpe::ParseVersion(kind.substr(0, slash).c_str(), &options.fileVersion);
    options.productVersion = options.fileVersion;
    if (slash != std::string::npos)
        mkpe::ParseVersion(kind.substr(slash + 1).c_str(), &options.productVersion);
    return options;
}

// Writes `name` as described by `kind` (nothing for "missing") and returns
// its Windows path.
inline std::string Place(const test_support::ScratchDir& dir, const std::string& name,
                         const std::string& kind)
{
    if (kind != "missing") {
        dir.Write(name, mkpe::BuildDll(OptionsFor(kind)));
    }
    return dir.Win(name);
}

}  // namespace version_dlls

#endif
