#include "pe_image.h"

#include <stdlib.h>

#include "whole_file.h"

namespace mkpe {
namespace {

typedef std::vector<uint8_t> Bytes;

void Put16(Bytes& b, size_t at, uint32_t v)
{
    b[at] = (uint8_t)v;
    b[at + 1] = (uint8_t)(v >> 8);
}
void Put32(Bytes& b, size_t at, uint32_t v)
{
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}
void Put64(Bytes& b, size_t at, uint64_t v)
{
    Put32(b, at, (uint32_t)v);
    Put32(b, at + 4, (uint32_t)(v >> 32));
}
void Append16(Bytes& b, uint32_t v)
{
    b.push_back((uint8_t)v);
    b.push_back((uint8_t)(v >> 8));
}
void Append32(Bytes& b, uint32_t v)
{
    Append16(b, v & 0xFFFF);
    Append16(b, v >> 16);
}
void Align4(Bytes& b)
{
    while (b.size() % 4 != 0)
        b.push_back(0);
}
uint32_t AlignUp(uint32_t v, uint32_t to)
{
    return (v + to - 1) / to * to;
}

// UTF-16LE of ASCII text with its NUL.
Bytes Wide(const std::string& text)
{
    Bytes out;
    for (char c : text)
        Append16(out, (uint8_t)c);
    Append16(out, 0);
    return out;
}

// One node of a version resource: wLength, wValueLength, wType, the key,
// padding, the value, then the children, each on a 32-bit boundary.
// `valueLength` is in bytes for binary values and in characters for text.
Bytes Node(const std::string& key, uint16_t type, const Bytes& value, uint16_t valueLength,
           const std::vector<Bytes>& children)
{
    Bytes out(6, 0);
    Bytes wideKey = Wide(key);
    out.insert(out.end(), wideKey.begin(), wideKey.end());
    Align4(out);
    out.insert(out.end(), value.begin(), value.end());
    for (const Bytes& child : children) {
        Align4(out);
        out.insert(out.end(), child.begin(), child.end());
    }
    Put16(out, 0, (uint32_t)out.size());
    Put16(out, 2, valueLength);
    Put16(out, 4, type);
    return out;
}

Bytes Text(const std::string& key, const std::string& value)
{
    Bytes wide = Wide(value);
    return Node(key, 1, wide, (uint16_t)(wide.size() / 2), {});
}

std::string Dotted(const FourPartVersion& v)
{
    return std::to_string(v.part[0]) + "." + std::to_string(v.part[1]) + "." +
           std::to_string(v.part[2]) + "." + std::to_string(v.part[3]);
}

Bytes FixedInfo(const FourPartVersion& file, const FourPartVersion& product)
{
    Bytes out;
    Append32(out, 0xFEEF04BD);  // signature
    Append32(out, 0x00010000);  // structure version 1.0
    Append32(out, file.Ms());
    Append32(out, file.Ls());
    Append32(out, product.Ms());
    Append32(out, product.Ls());
    Append32(out, 0x3F);        // VS_FFI_FILEFLAGSMASK
    Append32(out, 0);           // no flags
    Append32(out, 0x00040004);  // VOS_NT_WINDOWS32
    Append32(out, 2);           // VFT_DLL
    Append32(out, 0);           // no subtype
    Append32(out, 0);           // no date
    Append32(out, 0);
    return out;
}

// The resource tree of one version resource (type 16, name 1, language
// 0x409), laid out as mkpe::layout gives it, followed by the data.
Bytes ResourceSection(const Bytes& versionInfo)
{
    Bytes out(layout::kVersionInfo, 0);
    const uint32_t subdirectory = 0x80000000u;
    // Each directory: 16 bytes of header (one id entry), then its entry.
    Put16(out, layout::kTypeDirectory + 14, 1);
    Put32(out, layout::kTypeDirectory + 16, 16);
    Put32(out, layout::kTypeDirectory + 20, subdirectory | layout::kNameDirectory);
    Put16(out, layout::kNameDirectory + 14, 1);
    Put32(out, layout::kNameDirectory + 16, 1);
    Put32(out, layout::kNameDirectory + 20, subdirectory | layout::kLanguageDirectory);
    Put16(out, layout::kLanguageDirectory + 14, 1);
    Put32(out, layout::kLanguageDirectory + 16, 0x409);
    Put32(out, layout::kLanguageDirectory + 20, layout::kDataEntry);
    Put32(out, layout::kDataEntry, layout::kSectionRva + layout::kVersionInfo);
    Put32(out, layout::kDataEntry + 4, (uint32_t)versionInfo.size());
    out.insert(out.end(), versionInfo.begin(), versionInfo.end());
    return out;
}

}  // namespace

Bytes BuildVersionInfo(const FourPartVersion& file, const FourPartVersion& product)
{
    Bytes table =
        Node("040904B0", 1, {}, 0,
             {Text("FileVersion", Dotted(file)), Text("ProductVersion", Dotted(product))});
    Bytes strings = Node("StringFileInfo", 1, {}, 0, {table});
    Bytes translation;
    Append16(translation, 0x0409);
    Append16(translation, 0x04B0);
    Bytes vars = Node("VarFileInfo", 1, {}, 0, {Node("Translation", 0, translation, 4, {})});
    return Node("VS_VERSION_INFO", 0, FixedInfo(file, product), 52, {strings, vars});
}

Bytes BuildDll(const DllOptions& options)
{
    using namespace layout;
    const bool wide = options.pe32plus;
    Bytes section =
        options.withVersion
            ? ResourceSection(BuildVersionInfo(options.fileVersion, options.productVersion))
            : Bytes(16, 0);
    const uint32_t sectionSize = (uint32_t)section.size();
    const uint32_t rawSize = AlignUp(sectionSize, 0x200);
    const uint32_t optionalSize = wide ? 240 : 224;

    Bytes image(kSectionFileOffset + rawSize, 0);
    // DOS header: the magic and where the PE header is.
    image[0] = 'M';
    image[1] = 'Z';
    Put32(image, 0x3C, kPeHeader);

    // COFF header.
    Put32(image, kPeHeader, 0x00004550);
    Put16(image, kPeHeader + 4, wide ? 0x8664 : 0x14C);
    Put16(image, kPeHeader + 6, 1);  // one section
    Put16(image, kPeHeader + 20, optionalSize);
    Put16(image, kPeHeader + 22, 0x2002 | (wide ? 0x20 : 0x100));  // DLL, executable

    // Optional header; the fields after ImageBase are at the same place in
    // both forms up to the stack sizes, which are 8 bytes wide in PE32+.
    const size_t o = kOptionalHeader;
    Put16(image, o, wide ? 0x20B : 0x10B);
    image[o + 2] = 2;                                        // linker version 2.0
    Put32(image, o + 8, options.withVersion ? rawSize : 0);  // initialised data
    Put32(image, o + 20, kSectionRva);                       // base of code
    if (wide) {
        Put64(image, o + 24, 0x180000000ull);
    } else {
        Put32(image, o + 24, kSectionRva);  // base of data
        Put32(image, o + 28, 0x10000000);
    }
    Put32(image, o + 32, 0x1000);                                      // section alignment
    Put32(image, o + 36, 0x200);                                       // file alignment
    Put16(image, o + 40, 4);                                           // OS 4.0
    Put16(image, o + 48, 4);                                           // subsystem 4.0
    Put32(image, o + 56, kSectionRva + AlignUp(sectionSize, 0x1000));  // size of image
    Put32(image, o + 60, kSectionFileOffset);                          // size of headers
    Put16(image, o + 68, 2);                                           // Windows GUI
    const size_t sizes = o + 72;
    const uint32_t step = wide ? 8 : 4;
    Put32(image, sizes, 0x100000);              // stack reserve
    Put32(image, sizes + step, 0x1000);         // stack commit
    Put32(image, sizes + 2 * step, 0x100000);   // heap reserve
    Put32(image, sizes + 3 * step, 0x1000);     // heap commit
    const size_t count = sizes + 4 * step + 4;  // after the loader flags
    Put32(image, count, 16);
    if (options.withVersion) {
        Put32(image, count + 4 + 2 * 8, kSectionRva);  // resource directory
        Put32(image, count + 4 + 2 * 8 + 4, sectionSize);
    }

    // The one section.
    const size_t s = SectionTable(wide);
    const char* name = options.withVersion ? ".rsrc" : ".data";
    for (int i = 0; name[i] != '\0'; i++)
        image[s + i] = (uint8_t)name[i];
    Put32(image, s + 8, sectionSize);
    Put32(image, s + 12, kSectionRva);
    Put32(image, s + 16, rawSize);
    Put32(image, s + 20, kSectionFileOffset);
    Put32(image, s + 36, 0xC0000040);  // initialised data, read, write

    std::copy(section.begin(), section.end(), image.begin() + kSectionFileOffset);
    return image;
}

bool WriteDll(const std::string& hostPath, const DllOptions& options)
{
    Bytes image = BuildDll(options);
    return WriteWholeFile(hostPath, image.data(), image.size());
}

bool ParseVersion(const char* text, FourPartVersion* version)
{
    FourPartVersion parsed;
    int parts = 0;
    const char* p = text;
    while (true) {
        if (parts == 4 || *p < '0' || *p > '9')
            return false;
        unsigned long value = 0;
        while (*p >= '0' && *p <= '9') {
            value = value * 10 + (unsigned long)(*p++ - '0');
            if (value > 0xFFFF)
                return false;
        }
        parsed.part[parts++] = (uint16_t)value;
        if (*p == '\0')
            break;
        if (*p++ != '.')
            return false;
    }
    *version = parsed;
    return true;
}

}  // namespace mkpe
