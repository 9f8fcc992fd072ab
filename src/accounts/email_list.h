// emails.txt: the user's own e-mail addresses offered by the add and edit
// dialogs. One address per line; read with CR, LF or CRLF line ends, written
// with LF only. Shared by every user of the installation.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pivra {

// Lines of the file. Text after the last line end is a line of its own; a
// line end at the very end adds no empty line; empty lines in the middle stay;
// nothing is trimmed and a byte-order mark stays part of the first line.
std::vector<std::string> ParseEmailList(std::string_view bytes);
// Every line followed by one LF; an empty list is zero bytes.
std::string SerializeEmailList(const std::vector<std::string>& lines);

// Reads `path`. A missing file is an empty list (the program never creates it
// except by saving); any other failure throws fileio::FileError.
std::vector<std::string> LoadEmailList(const std::string& path);
// Replaces `path` atomically. Throws fileio::FileError.
void SaveEmailList(const std::string& path, const std::vector<std::string>& lines);

}  // namespace pivra
