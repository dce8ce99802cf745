// Linked into the native lstinst alone: its core and the extractor library
// it loads reach the system only through the layer's calls, so the folder
// index may rely on the layer's count of them (DeclareOnlyLayerCalls), and
// LZInit on it for the header a ReadFile has just read (TakeHeadersFromReads).
#include "platform/posix/layer.h"

namespace {

[[maybe_unused]] const bool g_declared =
    (layer::DeclareOnlyLayerCalls(true), layer::TakeHeadersFromReads(true), true);

}  // namespace
