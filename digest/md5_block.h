// The block function, private to the engine.
#pragma once

#include "digest/md5.h"

namespace digest {

// Compresses the full block in Context.Buffer into Context.State, then empties the buffer.
void MD5Transform(TMD5Context &Context);

} // namespace digest
