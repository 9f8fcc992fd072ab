/*
 * Writes vault entries as a KeePass 2 XML document and reads entries back from one, with pugixml
 * holding the tree in wiped memory. Writing builds a declaration, a Meta block and one root group,
 * adds an entry per vault entry converted by ToKeePass, then streams the text into SecretBytes
 * through SecretWriter. Reading indexes the line feeds first, because parsing in place rewrites
 * the buffer. It then parses the buffer, looks up the recycle bin, and lets Walker visit the
 * groups iteratively; each entry goes through ReadEntry and FromKeePass. Every fault becomes an
 * ImportError carrying a line number. Both public functions call UseWipingMemory before creating
 * any pugixml document.
 */
#include "interop/keepass_xml.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <pugixml.hpp>
#include <vector>

#include "common/base64.h"
#include "common/secret.h"
#include "interop/entry_json.h"
#include "interop/import_error.h"
#include "interop/keepass_time.h"
#include "interop/wiping_malloc.h"

namespace pivra::interop {
namespace {

// The parsed document holds passwords: its memory is wiped when released.
void UseWipingMemory() {
  // The static's initialiser runs once per process, on the first call, and installs the wiping
  // functions as pugixml's global allocator. The comma expression runs the setter and still gives
  // the static a value.
  static const bool once = (pugi::set_memory_management_functions(WipingMalloc, WipingFree), true);
  (void)once;
}

// --- writing -------------------------------------------------------------

std::string RandomUuid() {
  unsigned char bytes[16];
  std::size_t done = 0;
  // getrandom may return fewer bytes than asked, so the loop continues from `done`. An interrupted
  // call is retried, and any other error throws.
  while (done < sizeof bytes) {
    ssize_t n = ::getrandom(bytes + done, sizeof bytes - done, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::runtime_error("no se pudo obtener un identificador aleatorio");
    done += static_cast<std::size_t>(n);
  }
  return Base64Encode(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

void AddText(pugi::xml_node parent, const char* name, const std::string& text) {
  parent.append_child(name).text().set(text.c_str());
}

void AddMeta(pugi::xml_node file) {
  pugi::xml_node meta = file.append_child("Meta");
  AddText(meta, "Generator", "Pivra");
  pugi::xml_node protection = meta.append_child("MemoryProtection");
  // Only Password is marked "True"; the other four fields get "False".
  for (const char* field : {"Title", "UserName", "Password", "URL", "Notes"}) {
    AddText(protection, (std::string("Protect") + field).c_str(),
            std::string(field) == "Password" ? "True" : "False");
  }
}

void AddEntry(pugi::xml_node group, const KeePassEntry& entry, int64_t now) {
  pugi::xml_node node = group.append_child("Entry");
  AddText(node, "UUID", RandomUuid());
  pugi::xml_node times = node.append_child("Times");
  // An entry without its own creation time is stamped with `now`, while the modification time is
  // always `now`.
  AddText(times, "CreationTime", IsoTime(entry.created.value_or(now)));
  AddText(times, "LastModificationTime", IsoTime(now));
  for (const KeePassString& s : entry.strings) {
    pugi::xml_node string = node.append_child("String");
    AddText(string, "Key", s.key);
    pugi::xml_node value = string.append_child("Value");
    // "Protected" would mean a value enciphered for a KDBX file; a plain
    // document marks secrets with ProtectInMemory.
    if (s.protect) value.append_attribute("ProtectInMemory").set_value("True");
    value.text().set(s.value.c_str());
  }
}

// Collects the document in wiped memory.
class SecretWriter : public pugi::xml_writer {
 public:
  // pugixml may call this several times per save, so each chunk is appended to SecretBytes and
  // never passes through an ordinary string.
  void write(const void* data, std::size_t size) override {
    const auto* bytes = static_cast<const unsigned char*>(data);
    text_.insert(text_.end(), bytes, bytes + size);
  }
  SecretBytes& text() { return text_; }

 private:
  SecretBytes text_;
};

// --- reading -------------------------------------------------------------

// Line numbers of byte offsets, taken before parsing changes the text.
class LineIndex {
 public:
  // This must run before load_buffer_inplace, because offsets are only meaningful against the
  // untouched text.
  explicit LineIndex(std::span<const unsigned char> text) {
    for (std::size_t k = 0; k < text.size(); ++k) {
      if (text[k] == '\n') line_feeds_.push_back(k);
    }
  }
  std::size_t LineOf(std::ptrdiff_t offset) const {
    if (offset < 0) return 0;
    auto before =
        std::lower_bound(line_feeds_.begin(), line_feeds_.end(), static_cast<std::size_t>(offset));
    return static_cast<std::size_t>(before - line_feeds_.begin()) + 1;
  }
  std::size_t LineOf(pugi::xml_node node) const { return LineOf(node.offset_debug()); }

 private:
  std::vector<std::size_t> line_feeds_;
};

bool IsCharacterData(pugi::xml_node node) {
  return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

// The character data of an element, CDATA sections included, in a string
// sized once: it may be a password.
std::string Text(pugi::xml_node node) {
  // The first pass only measures, so the reserve below is exact and the string never reallocates,
  // which would leave a copy behind. A null node has no children and yields "".
  std::size_t size = 0;
  for (pugi::xml_node child : node.children()) {
    if (IsCharacterData(child)) size += std::char_traits<char>::length(child.value());
  }
  std::string text;
  text.reserve(size);
  for (pugi::xml_node child : node.children()) {
    if (IsCharacterData(child)) text += child.value();
  }
  return text;
}

bool IsTrue(pugi::xml_attribute attribute) {
  return std::string_view(attribute.value()) == "True";
}

void ReadString(pugi::xml_node node, KeePassEntry& out, const LineIndex& lines) {
  pugi::xml_node key = node.child("Key");
  pugi::xml_node value = node.child("Value");
  if (!key) throw ImportError(lines.LineOf(node), "un campo <String> no tiene <Key>");
  std::string text = Text(value);
  // An empty Protected value is accepted. A non-empty one is wiped before the throw, so the error
  // path leaves no copy behind.
  if (IsTrue(value.attribute("Protected")) && !text.empty()) {
    WipeString(text);
    throw ImportError(lines.LineOf(value),
                      "el campo \"" + Text(key) +
                          "\" está cifrado (Protected=\"True\"); hace falta una exportación XML "
                          "sin cifrar");
  }
  // A missing <Value> reads as an empty text with no ProtectInMemory flag.
  out.strings.emplace_back(Text(key), std::move(text), IsTrue(value.attribute("ProtectInMemory")));
}

void ReadTimes(pugi::xml_node node, KeePassEntry& out, const LineIndex& lines) {
  pugi::xml_node created = node.child("CreationTime");
  // Without a CreationTime element, `out.created` is left as it was.
  if (!created) return;
  std::string text = Text(created);
  out.created = ParseKeePassTime(text);
  if (!out.created) {
    throw ImportError(lines.LineOf(created), "fecha de creación ilegible: \"" + text + "\"");
  }
}

KeePassEntry ReadEntry(pugi::xml_node node, const LineIndex& lines) {
  KeePassEntry out;
  // Only direct children are read, and unknown elements are ignored. A second Times element
  // overwrites the first's creation time.
  for (pugi::xml_node child : node.children()) {
    std::string_view name = child.name();
    if (name == "String") {
      ReadString(child, out, lines);
    } else if (name == "Times") {
      ReadTimes(child, out, lines);
    } else if (name == "Binary") {
      out.has_attachments = true;
    } else if (name == "History") {
      // A History element counts only when it holds an Entry, and the || keeps a true found in an
      // earlier History element.
      out.has_history = out.has_history || child.child("Entry");
    }
  }
  return out;
}

// The recycle bin's UUID, or "" when the database has none.
std::string RecycleBin(pugi::xml_node file) {
  std::string uuid = Text(file.child("Meta").child("RecycleBinUUID"));
  std::string bytes = Base64Decode(uuid);
  // An empty or missing RecycleBinUUID decodes to no bytes, and all_of over no bytes is true, so
  // it also yields "" as an unset bin.
  bool unset = std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0; });
  return unset ? std::string() : uuid;
}

class Walker {
 public:
  Walker(const LineIndex& lines, const std::string& today, std::string recycle_bin)
      : lines_(lines), today_(today), recycle_bin_(std::move(recycle_bin)) {}

  // Walks the groups below `root` in document order, without recursion: the
  // nesting depth is the file's to choose.
  ImportedEntries Walk(pugi::xml_node root) {
    out_.format = Format::kKeePassXml;
    std::vector<OpenGroup> open;
    pugi::xml_node node = root.first_child();
    // `open` replaces recursion. When a group's children run out, the walk pops that group and
    // resumes at its next sibling.
    while (node || !open.empty()) {
      if (!node) {
        node = open.back().node.next_sibling();
        open.pop_back();
        continue;
      }
      // Recycling is inherited, so a group inside the bin counts as recycled even when its own
      // UUID differs.
      bool recycled = !open.empty() && open.back().recycled;
      std::string_view name = node.name();
      if (name == "Group") {
        recycled = recycled || (!recycle_bin_.empty() && Text(node.child("UUID")) == recycle_bin_);
        // The path comes from the parent's entry in `open`, so it is computed before this group is
        // pushed.
        open.push_back({node, recycled, PathBelow(open, Text(node.child("Name")))});
        node = node.first_child();
        continue;
      }
      // Entries directly under Root, outside any group, are skipped. Other children of a group,
      // such as Name or Times, fall through to the next sibling, so the walk never descends into
      // an Entry or its History.
      if (name == "Entry" && !open.empty()) Take(node, open.back());
      node = node.next_sibling();
    }
    return std::move(out_);
  }

 private:
  struct OpenGroup {
    pugi::xml_node node;
    bool recycled;     // inside the recycle bin
    std::string path;  // below the root group: the root itself is the database
  };

  static std::string PathBelow(const std::vector<OpenGroup>& open, const std::string& name) {
    // An empty stack means this is the root group itself, whose path is ""; below it, "Web" then
    // "Mail" give "Web/Mail".
    if (open.empty()) return {};
    const std::string& parent = open.back().path;
    return parent.empty() ? name : parent + "/" + name;
  }

  void Take(pugi::xml_node node, const OpenGroup& group) {
    // Recycled entries are only counted; their fields are never read.
    if (group.recycled) {
      ++out_.counts.recycled;
      return;
    }
    KeePassEntry entry = ReadEntry(node, lines_);
    entry.group = group.path;
    try {
      out_.entries.push_back(FromKeePass(entry, today_, out_.counts));
    } catch (const BadEntry& e) {
      // Conversion faults are re-thrown with the line of the entry's start tag.
      throw ImportError(lines_.LineOf(node), e.what());
    }
  }

  // lines_ and today_ are references, so a Walker must not outlive the arguments it was built
  // from.
  const LineIndex& lines_;
  const std::string& today_;
  std::string recycle_bin_;
  ImportedEntries out_;
};

}  // namespace

SecretBytes KeePassXmlDocument(const EntryList& list) {
  UseWipingMemory();
  // One `now` stamps every entry of the document.
  const int64_t now = std::time(nullptr);
  pugi::xml_document doc;
  pugi::xml_node declaration = doc.append_child(pugi::node_declaration);
  declaration.append_attribute("version").set_value("1.0");
  declaration.append_attribute("encoding").set_value("UTF-8");
  declaration.append_attribute("standalone").set_value("yes");
  pugi::xml_node file = doc.append_child("KeePassFile");
  AddMeta(file);
  pugi::xml_node group = file.append_child("Root").append_child("Group");
  AddText(group, "UUID", RandomUuid());
  AddText(group, "Name", "Pivra");
  for (std::size_t i = 0; i < list.size(); ++i) AddEntry(group, ToKeePass(list.entry(i), now), now);
  SecretWriter writer;
  doc.save(writer, "\t", pugi::format_default, pugi::encoding_utf8);
  // Resetting frees the tree through WipingFree before the text is returned.
  doc.reset();
  return std::move(writer.text());
}

ImportedEntries ParseKeePassXml(std::span<unsigned char> document, const std::string& today) {
  UseWipingMemory();
  const LineIndex lines(document);
  pugi::xml_document doc;
  // parse_ws_pcdata_single keeps whitespace-only text that has no sibling, so a value made only of
  // spaces is not lost.
  pugi::xml_parse_result parsed = doc.load_buffer_inplace(
      document.data(), document.size(), pugi::parse_default | pugi::parse_ws_pcdata_single);
  if (!parsed) {
    // parsed.offset points at the fault in the original text, which LineIndex turns into a line.
    throw ImportError(lines.LineOf(parsed.offset),
                      std::string("el XML está mal formado (") + parsed.description() + ")");
  }
  pugi::xml_node file = doc.child("KeePassFile");
  pugi::xml_node root = file.child("Root");
  if (!root) throw ImportError(1, "no es un documento KeePass 2 XML (falta <KeePassFile><Root>)");
  return Walker(lines, today, RecycleBin(file)).Walk(root);
}

}  // namespace pivra::interop
