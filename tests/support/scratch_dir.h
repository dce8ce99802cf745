// Scratch folders named by Windows paths on both builds, one root per test
// program, removed when it ends.
//
// Windows build: the root is a folder in the user's temporary directory; its
// path is already a Windows path.
// Native build: the root holds a prefix of the program's own ($WINEPREFIX,
// set before main, as the layer reads it once at its first call) whose drive
// M: links to a host folder, so the code under test sees short paths such as
// M:\S1\A.TXT. LSTINST_ANSWERS is cleared and LSTINST_BOXLOG names a log of
// the root's, so the user's settings never reach a test.
#ifndef LSTINST_TEST_SCRATCH_DIR_H
#define LSTINST_TEST_SCRATCH_DIR_H

#include <string>
#include <vector>

#include "host_files.h"

namespace test_support {

// One empty folder, removed with everything in it afterwards. Without a
// name it is S1, S2, ...; a name of its own (say, the running test's) has
// every / turned into _.
class ScratchDir {
public:
    ScratchDir();
    explicit ScratchDir(const std::string& name);
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // Windows path of the folder (no trailing backslash) or of a name in it,
    // taken as it stands.
    std::string Win() const;
    std::string Win(const std::string& name) const;

    fs::path Host() const;
    fs::path Host(const std::string& name) const;

    void Write(const std::string& name, const std::string& text) const;
    void Write(const std::string& name, const Bytes& data) const;
    std::string Read(const std::string& name) const;
    bool Exists(const std::string& name) const;
    void MakeSubdir(const std::string& name) const;
    void SetReadOnly(const std::string& name, bool readOnly) const;

private:
    std::string name_;
};

// The native layer's prefix of this program (native build only).
fs::path NativePrefix();

// The message boxes shown since the last call, as the native layer logs them
// (one JSON line each). The Windows build keeps no such log:
// BoxLogAvailable() is false there and TakeBoxLog() gives nothing.
bool BoxLogAvailable();
std::vector<std::string> TakeBoxLog();

}  // namespace test_support

#endif
