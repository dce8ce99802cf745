// How the run log, the box log and lstcheck write Windows-1252 text in JSON:
// plain ASCII, every other byte as the \u escape of its Unicode character,
// so that a reader needs no code page to read the names back.
#ifndef LSTINST_JSON_ESCAPE_H
#define LSTINST_JSON_ESCAPE_H

// The longest escaped form of one byte: \u and four hex digits.
#define JSON_ESCAPE_MAX 6

// Writes the escaped form of byte `c` of a JSON string literal into
// `escaped`, unterminated; answers its length, 1 to JSON_ESCAPE_MAX.
int JsonEscapeWindows1252(unsigned char c, char (&escaped)[JSON_ESCAPE_MAX]);

#endif
