// Ids of the tool's string table.
#ifndef LSTINST_STRING_IDS_H
#define LSTINST_STRING_IDS_H

enum StringId {
#define LSTINST_TEXT(id, name, text) name = id,
#include "strings.def"
#undef LSTINST_TEXT
};

#endif
