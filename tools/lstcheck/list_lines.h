// The list file line by line: the lines the tool's reader delivers, each with
// the number of the file line it came from, and what the reader hides (a
// last line it drops, a line it cuts, a Ctrl-Z or a NUL that ends text early).
#ifndef LSTCHECK_LIST_LINES_H
#define LSTCHECK_LIST_LINES_H

#include <string>
#include <vector>

#include "findings.h"
#include "platform/platform.h"

// One line as ReadListLine delivers it, and the file line (from 1) it is part
// of: a file line over 259 characters gives several.
struct ListPiece {
    int line;
    std::string text;
};

// Reads `listPath` with the tool's own reader into `pieces`, and adds the
// findings about the file's lines. False when the file does not open.
bool ReadListPieces(LPCSTR listPath, std::vector<ListPiece>& pieces, Findings& findings);

#endif
