// Which texts an XML 1.0 document carries byte for byte, and how the others
// are shown to a program that reads the document.
#pragma once

#include <string>
#include <string_view>

namespace pivra::interop {

// True when the text comes back unchanged from an XML document: valid UTF-8,
// only characters XML 1.0 allows without discouraging them (no control
// characters but tab and line feed, no noncharacters), and no carriage
// return (XML readers turn it into a line feed).
bool IsXmlSafe(std::string_view text);

// The text with every byte or character that XML cannot carry replaced by
// U+FFFD, so the document stays well-formed. Carriage returns are kept.
std::string XmlDisplayText(std::string_view text);

}  // namespace pivra::interop
