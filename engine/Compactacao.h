#pragma once

// gzip compression of message texts (the synchronous reception sends the manifest compressed).

#include <string>
#include <string_view>

namespace varmet::engine {

// The bytes in gzip format; raises EMotorDFeException when zlib fails.
std::string CompactarGZip(std::string_view dados);
// The bytes of a gzip (or zlib) stream; raises EMotorDFeException on a damaged stream.
std::string DescompactarGZip(std::string_view dados);

} // namespace varmet::engine
