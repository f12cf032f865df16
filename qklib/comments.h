#pragma once

#include "qklib/export.h"
#include "qklib/qkd_file.h"

#include <cstdint>
#include <span>
#include <string_view>

// The comments block of a test: 22 lines of 240 bytes, kept in a QKD file's comments section or,
// for the test being prepared, in comments.txt in the active "System" folder.
namespace qklib {

// The comments block held by a comments.txt file's bytes: 22 pieces of 240 bytes, a piece
// that ends in Ctrl+Z losing that byte and a short (or missing) piece padded with zeros.
void commentsFromText(std::string_view fileBytes, std::span<char, CommentsBlockSize> block);

} // namespace qklib

// With a QKD path: 0 read; 1 cannot open; 2 not readable or the comments section is not inside
// the file; 3 not a QKD file; 4 unrecognised QKD version. With a null path, comments.txt: 0 read,
// 5 cannot open (also when the "System" folder is not set).
QK_EXPORT std::int32_t QKReadComments(const char *path, char *block);

// With a QKD path the file is rewritten with the new block at its comments offset: 0 written;
// 1 cannot open (also read-only); 2 not readable or the comments section is not inside the file
// before the data; 3 not a QKD file; 4 unrecognised version; 5 the new file could not be written
// (the old one is then unchanged). With a null path, comments.txt, which must exist, gets the
// block as its first 5280 bytes: 0 written, 6 cannot open, 7 the write failed.
QK_EXPORT std::int32_t QKWriteComments(const char *path, const char *block);
