// The documents as plain text, for a reader whose output is a file or a pipe rather than a terminal:
// each as it would be printed (the HyperText viewer drops its bars), in the characters of the locale.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "core/exe_layout.h"
#include "viewer/viewer_types.h"

namespace scv::viewer {

// Turns the documents' PC characters into the locale's encoding: UTF-8 where the locale uses it or names
// no character set of its own (the C locale), else the locale's own set, a character it lacks written as
// its nearest form or "?".
class TextEncoder {
 public:
  TextEncoder();  // from the environment's locale
  explicit TextEncoder(const char* charset);
  ~TextEncoder();
  TextEncoder(const TextEncoder&) = delete;
  TextEncoder& operator=(const TextEncoder&) = delete;

  std::string Encode(std::string_view cp437) const;

 private:
  void* converter_ = nullptr;  // none: UTF-8
};

// What was asked on the command line: every document, or only document `only` (1-based).
struct TextRequest {
  Variant variant = Variant::kPlain;
  uint32_t own_image_length = 0;
  int only = 0;  // 0: all of them
};

// Writes the documents of the own file (its integrity checked first) to `out`, each of several under a
// line with its pick; errors go to `err` as one line each. Gives the exit code: 0 when everything asked
// for was written; 1 when a document's author forbade copying it, the number asked for is not there, or
// the output failed; and the codes of a failed check and a damaged file.
int WriteDocumentsAsText(const std::string& own_path, core::IntegrityCheck& integrity, const TextRequest& request,
                         const TextEncoder& encoder, std::FILE* out, std::FILE* err);

// The document number after --text: a whole number from 1 on; nothing for anything else.
std::optional<int> ParseDocumentNumber(std::string_view text);

}  // namespace scv::viewer

namespace scv::viewer {

// WriteDocumentsAsText on stdout and stderr, with the encoder of the environment's locale; an input or
// output error on the own file ends it with its text on stderr and exit code 1.
int RunTextOutput(const std::string& own_path, core::IntegrityCheck& integrity, const TextRequest& request);

}  // namespace scv::viewer
