// Linked into the native lstinst alone: its core and the extractor library
// it loads reach the system only through the layer's calls, so the folder
// index and LZInit may rely on the layer's count of them
// (DeclareOnlyLayerCalls).
#include "platform/posix/layer.h"

namespace {

[[maybe_unused]] const bool g_declared = (layer::DeclareOnlyLayerCalls(true), true);

}  // namespace
