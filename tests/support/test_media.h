// Files for a test medium, kept in memory: DLLs with a version (from mkpe,
// so only programs linked with mkpe_image include this), packed copies, and
// the temporary files a run may leave in a host folder.
#ifndef LSTINST_TEST_MEDIA_H
#define LSTINST_TEST_MEDIA_H

#include <algorithm>
#include <string>
#include <vector>

#include "host_files.h"
#include "memory_stream.h"
#include "pe_image.h"

namespace test_support {

// A DLL whose file and product versions are `version` ("3.1.0.0").
inline std::string DllWithVersion(const char* version)
{
    mkpe::DllOptions options;
    mkpe::ParseVersion(version, &options.fileVersion);
    options.productVersion = options.fileVersion;
    std::vector<uint8_t> bytes = mkpe::BuildDll(options);
    return std::string(bytes.begin(), bytes.end());
}

// `data` as COMPRESS.EXE packs it (SZDD).
inline std::string Packed(const std::string& data)
{
    Bytes bytes = SzddCompress((const uint8_t*)data.data(), data.size(), 'T');
    return std::string(bytes.begin(), bytes.end());
}

// The names in a host folder that the run's temporary files have
// (LST*.TMP, LSZ*.TMP, in any letter case).
inline std::vector<std::string> TemporaryFiles(const fs::path& folder)
{
    std::vector<std::string> found;
    for (const std::string& name : HostFolderNames(folder)) {
        std::string upper = name;
        std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
        if ((upper.rfind("LST", 0) == 0 || upper.rfind("LSZ", 0) == 0) && upper.size() > 4 &&
            upper.compare(upper.size() - 4, 4, ".TMP") == 0)
            found.push_back(name);
    }
    return found;
}

}  // namespace test_support

#endif
