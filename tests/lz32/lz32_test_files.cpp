/*
 * Gives the tests a private tree under /tmp, whole-file reads and writes in it, and repeatable
 * data. The global environment makes the root and sets the variables before the tests start;
 * ScratchDir then numbers folders below that root, so it must not be called earlier. TearDown
 * removes the whole tree at once.
 */
#include "lz32_test_files.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

std::string MakeTemp(const char* pattern)
{
    std::string path = std::string("/tmp/") + pattern;
    // mkdtemp replaces the six X's in place, hence the writable string.
    if (mkdtemp(&path[0]) == nullptr)
        abort();
    return path;
}

// The layer reads WINEPREFIX once, so it is set before any test runs.
class ScratchEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        root_ = MakeTemp("lz32-tests.XXXXXX");
        setenv("WINEPREFIX", (root_ + "/prefix").c_str(), 1);
        // Answers or a log path inherited from the shell would otherwise reach the tests.
        unsetenv("LSTINST_ANSWERS");
        unsetenv("LSTINST_BOXLOG");
    }
    void TearDown() override
    {
        std::string command = "rm -rf '" + root_ + "'";
        if (system(command.c_str()) != 0)
            fprintf(stderr, "could not remove %s\n", root_.c_str());
    }
    static std::string root_;
};
std::string ScratchEnvironment::root_;

::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new ScratchEnvironment);

}  // namespace

std::string ScratchDir()
{
    static int counter = 0;
    std::string dir = ScratchEnvironment::root_ + "/t" + std::to_string(++counter);
    mkdir(dir.c_str(), 0755);
    return dir;
}

std::string WinPath(const std::string& host)
{
    // "/tmp/a" becomes "Z:\tmp\a".
    std::string win = "Z:" + host;
    for (char& c : win)
        if (c == '/')
            c = '\\';
    return win;
}

void WriteBytes(const std::string& host, const Bytes& data)
{
    FILE* file = fopen(host.c_str(), "wb");
    // A fatal assertion returns from this function only; the calling test records the failure and
    // goes on.
    ASSERT_NE(file, nullptr) << host;
    if (!data.empty()) {
        ASSERT_EQ(fwrite(data.data(), 1, data.size(), file), data.size());
    }
    fclose(file);
}

// A file that cannot be opened reads as empty; Exists tells the two apart.
Bytes ReadBytes(const std::string& host)
{
    Bytes data;
    FILE* file = fopen(host.c_str(), "rb");
    if (file == nullptr)
        return data;
    // An int keeps EOF distinct from the byte 0xFF.
    int c;
    while ((c = fgetc(file)) != EOF)
        data.push_back((uint8_t)c);
    fclose(file);
    return data;
}

bool Exists(const std::string& host)
{
    return access(host.c_str(), F_OK) == 0;
}

Bytes TextLike(size_t size)
{
    static const char* words[] = {"setup ", "install ", "the ",       "file ", "MFC30.DLL ",
                                  "\r\n",   "[Files] ", "directory ", "    "};
    Bytes out;
    uint32_t state = 12345;
    while (out.size() < size) {
        state = state * 1103515245u + 12345u;
        // The higher bits are used because the low bits of such a generator repeat quickly.
        const char* word = words[(state >> 16) % 9];
        out.insert(out.end(), word, word + strlen(word));
    }
    out.resize(size);
    return out;
}

Bytes Noise(size_t size, uint32_t seed)
{
    Bytes out(size);
    for (auto& b : out) {
        seed = seed * 1664525u + 1013904223u;
        b = (uint8_t)(seed >> 24);
    }
    return out;
}
