// A generator of minimal, valid PE DLL files (32-bit PE32 or 64-bit PE32+)
// with or without a version resource: one section, no code, no imports and
// no entry point, which every PE loader and version reader accepts. Test
// DLLs and the demo's stand-in DLLs come from here.
#ifndef MKPE_PE_IMAGE_H
#define MKPE_PE_IMAGE_H

#include <stdint.h>

#include <string>
#include <vector>

namespace mkpe {

// Four 16-bit numbers, most significant first, as in 3.1.0.5.
struct FourPartVersion {
    uint16_t part[4] = {0, 0, 0, 0};

    uint32_t Ms() const { return (uint32_t)part[0] << 16 | part[1]; }
    uint32_t Ls() const { return (uint32_t)part[2] << 16 | part[3]; }
};

struct DllOptions {
    bool pe32plus = false;    // 64-bit image (x86-64) instead of 32-bit (i386)
    bool withVersion = true;  // a VS_VERSION_INFO resource, else no resource at all
    FourPartVersion fileVersion;
    FourPartVersion productVersion;
};

// Where the generated image keeps its parts (file offsets), for tests that
// damage one of them on purpose.
namespace layout {
const uint32_t kPeHeader = 0x40;  // "PE\0\0", then the COFF header
const uint32_t kOptionalHeader = kPeHeader + 24;
const uint32_t kSectionRva = 0x1000;
const uint32_t kSectionFileOffset = 0x200;
// Inside the resource section (add kSectionFileOffset for the file offset):
const uint32_t kTypeDirectory = 0;              // one entry: type 16
const uint32_t kNameDirectory = 24;             // one entry: name 1
const uint32_t kLanguageDirectory = 48;         // one entry: language 0x409
const uint32_t kDataEntry = 72;                 // RVA, size, code page, reserved
const uint32_t kVersionInfo = 88;               // the VS_VERSION_INFO block
const uint32_t kFixedInfo = kVersionInfo + 40;  // its VS_FIXEDFILEINFO

// File offset of the section table.
inline uint32_t SectionTable(bool pe32plus)
{
    return kOptionalHeader + (pe32plus ? 240 : 224);
}
}  // namespace layout

// The VS_VERSION_INFO block alone: fixed record, a StringFileInfo for
// US English/Unicode with FileVersion and ProductVersion, and a VarFileInfo.
std::vector<uint8_t> BuildVersionInfo(const FourPartVersion& file, const FourPartVersion& product);

// The whole DLL file.
std::vector<uint8_t> BuildDll(const DllOptions& options);

// Writes BuildDll's bytes to a host path; false when the file cannot be written.
bool WriteDll(const std::string& hostPath, const DllOptions& options);

// "3.1.0.5" (one to four numbers, each 0..65535; missing ones are 0).
bool ParseVersion(const char* text, FourPartVersion* version);

}  // namespace mkpe

#endif
