// The executable text file: a viewer image, then the documents' header, their compressed streams, their
// descriptions, an optional HyperText database, and the integrity trailer (156, then CRC-32 of all the
// bytes before it).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/nibble_codec.h"
#include "core/report.h"
#include "platform/cells.h"
#include "platform/files.h"

namespace scv::core {

inline constexpr int kDocEntrySize = 67;
inline constexpr int kMenuHeaderSize = 66;
inline constexpr int kMaxDocuments = 250;
inline constexpr uint8_t kTrailerMarker = 156;
inline constexpr int kTrailerSize = 5;

// The four colours a document is shown in: its text on its background, and the information bar's
// text on the bar's background (colour numbers, foregrounds 0-15, backgrounds 0-7).
struct DocumentColors {
  uint8_t text = 0, background = 0, bar_text = 0, bar_background = 0;
  uint8_t text_attr() const { return platform::Attr(text, background); }
  uint8_t bar_attr() const { return platform::Attr(bar_text, bar_background); }
  friend bool operator==(const DocumentColors&, const DocumentColors&) = default;
};
// What the compile forms offer first: yellow on blue, the bar black on light grey.
inline constexpr DocumentColors kFormDocumentColors{14, 1, 0, 7};

struct DocEntry {
  std::string menu_pick;  // up to 40 characters
  CodeTable table{};
  uint32_t offset = 0;
  uint16_t length = 0;
  uint8_t print_flag = 0;
  DocumentColors colors;
  friend bool operator==(const DocEntry&, const DocEntry&) = default;
};

struct MenuHeader {
  std::string title;  // up to 60 characters
  uint8_t title_color = 0, title_background = 0;
  uint8_t fill_color = 0, fill_background = 0, fill_char = 0;
  friend bool operator==(const MenuHeader&, const MenuHeader&) = default;
};

std::array<uint8_t, kDocEntrySize> EncodeDocEntry(const DocEntry& entry);
DocEntry DecodeDocEntry(const uint8_t* bytes);  // reads 67 bytes
std::array<uint8_t, kMenuHeaderSize> EncodeMenuHeader(const MenuHeader& header);
MenuHeader DecodeMenuHeader(const uint8_t* bytes);  // reads 66 bytes

// What the compilers put into a file.
struct DocumentSource {
  std::string text_path;
  DocEntry entry;  // menu pick, print flag and colours; table, offset and length are filled in writing
};
struct ExeTextInput {
  std::span<const uint8_t> viewer_image;  // PlainViewer, or HyperTextViewer when hypertext_path is set
  std::vector<DocumentSource> documents;  // 1 to 250
  MenuHeader menu;                        // used when there are 2 or more documents
  std::string hypertext_path;             // empty: none
  // Told before each document is loaded (done: the documents written so far) and once all are.
  std::function<void(int done, int total)> progress;
};

// Writes the whole file in the order of the layout (code tables, image, header, streams, entries,
// database, trailer), with the execute bits set, in place of `out_path` only once complete. A document
// whose stream would exceed 50000 bytes is reported (text name + " is too large to compress.") and
// nothing is written; so is a text of more than 790 lines (TooManyLinesMessage). I/O errors raise
// IoError. Returns the DocEntries as written.
std::optional<std::vector<DocEntry>> WriteExeTextFile(const std::string& out_path, const ExeTextInput& input,
                                                      const Report& report);
// The same into `out`, an empty file open for reading and writing, which the caller then takes where it
// belongs (scvc's standard output); a refusal leaves in it what was written so far.
std::optional<std::vector<DocEntry>> WriteExeTextFile(platform::File& out, const ExeTextInput& input,
                                                      const Report& report);

// The refusal of a document whose stream would exceed 50000 bytes.
std::string TooLargeMessage(const std::string& text_name);

// What a reader finds behind a viewer image.
struct ExeTextContents {
  int doc_count = 0;
  bool has_hypertext = false;
  uint32_t hypertext_offset = 0;  // only with has_hypertext
  uint32_t doc_table_offset = 0;  // only with 2 or more documents
  MenuHeader menu;                // only with 2 or more documents
  std::vector<DocEntry> docs;
};

// Reads the header at own_image_length; hypertext_variant says whether the 4-byte HyperText offset
// follows the count (it is the HyperTextViewer reading). Every count, offset and length is checked
// against the file: a damaged file gives nothing and `error` says why.
std::optional<ExeTextContents> ReadExeText(platform::File& file, uint32_t own_image_length, bool hypertext_variant,
                                           std::string* error = nullptr);
// The same from `whole`, the whole file's bytes.
std::optional<ExeTextContents> ReadExeText(std::span<const uint8_t> whole, uint32_t own_image_length,
                                           bool hypertext_variant, std::string* error = nullptr);
// Reads one document's stream (at most 50000 bytes, inside the file); nothing when it lies outside.
std::optional<std::vector<uint8_t>> ReadDocumentStream(platform::File& file, const DocEntry& entry);
// The same stream where it lies in `whole`, the whole file's bytes.
std::optional<std::span<const uint8_t>> DocumentStreamIn(std::span<const uint8_t> whole, const DocEntry& entry);

// CRC-32 of the file's bytes before its last 5; true when the file ends in 156 and that value.
bool CheckIntegrity(const std::string& path);
bool CheckIntegrity(platform::File& file);

// CheckIntegrity(path) with the file opened at once and its result taken later, so that the program
// reads on in the file it checked. Nothing is raised before Passed, which raises what CheckIntegrity
// would.
class IntegrityCheck {
 public:
  explicit IntegrityCheck(std::string path);
  // The check of a file already opened under that name (where it is not open, as where opening failed).
  IntegrityCheck(std::string path, platform::File file);
  IntegrityCheck(const IntegrityCheck&) = delete;
  IntegrityCheck& operator=(const IntegrityCheck&) = delete;
  bool Passed();
  // The file that was checked, still open, for the program to read on; not open where the check had to
  // open it again.
  platform::File TakeFile();
  // The whole file as it passed, where it was small enough to be checked mapped (else nothing): the
  // viewer takes its first document from these pages, already in place, rather than reading it into
  // new ones before its first screen.
  std::unique_ptr<platform::FileView> TakeContents();

 private:
  std::string path_;
  platform::File file_;  // not open where opening failed: Passed tries again, and raises
  std::unique_ptr<platform::FileView> contents_;
};
// The 5 trailer bytes for contents whose CRC-32 is crc.
std::array<uint8_t, kTrailerSize> MakeTrailer(uint32_t crc);

}  // namespace scv::core
