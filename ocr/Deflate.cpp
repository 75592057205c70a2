/*
 * Compresses a whole buffer in one zlib call, into space sized for the worst case and cut to the
 * real length afterwards.
 */
#include "ocr/Deflate.h"

#include "ocr/Errors.h"

#include <zlib.h>

namespace glyphon {

std::string deflate(std::string_view data, int level) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
                  level) != Z_OK)
        throw OutputError("cannot compress a PDF stream");
    // compress2 has replaced the bound in `size` with the bytes written.
    out.resize(size);
    return out;
}

} // namespace glyphon
