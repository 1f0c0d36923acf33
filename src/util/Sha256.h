// SHA-256 of bytes and of a file's contents, in lower-case hex: the content
// hash by which a journal names the sequence it recorded.
#pragma once

#include <string>
#include <string_view>

namespace pelnor {

std::string Sha256Hex(std::string_view bytes);
// The hash of the file's bytes; "" when it cannot be read.
std::string Sha256OfFile(const std::string& path);

}  // namespace pelnor
