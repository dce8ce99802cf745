// JSON text in a fixed buffer: plain ASCII, the Windows-1252 bytes of a
// string written as \u escapes of their Unicode characters.
#ifndef LSTINST_JSON_TEXT_H
#define LSTINST_JSON_TEXT_H

#include "platform/platform.h"

struct JsonText {
    LPSTR text;
    int length;
    int limit;  // nothing is written at or past this offset
};

void StartJsonText(JsonText& out, LPSTR buffer, int limit);

// Each Append returns whether it wrote its piece; 0 when it wrote nothing.

// Appends `raw` as it is, or nothing when it does not fit.
int AppendJsonRaw(JsonText& out, LPCSTR raw);

// Appends a string literal, quotes included. A string that does not fit is
// cut where the room ends; the closing quote always follows.
int AppendJsonString(JsonText& out, LPCSTR text);

// Appends the decimal digits, or nothing when they do not all fit.
int AppendJsonNumber(JsonText& out, DWORD value);

#endif
