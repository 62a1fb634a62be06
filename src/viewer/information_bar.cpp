#include "viewer/information_bar.h"

namespace scv::viewer {

namespace {

// The four line-1 texts share their first 16 characters; the position text is written over the blanks.
constexpr char kTopArrows[] = " Top=        \x18 \x19";

constexpr char kHyperLine1[] = " PgDn PgUp -Scroll <H>yperT <Q>uit <F>ind <N>ext <G>oto F1-Help ";
constexpr char kHyperLine1Print[] = " PgDn PgUp  <H>yperTxt  <F>ind  <N>ext  <M>ore  <Q>uit  F1-Help ";
constexpr char kHyperLine2[] = " Top=          <G>oto# <P>rintScreen <Alt-P>rint All <Alt-D>isk <M>ore  F1-Help ";
constexpr char kPlainLine1[] = " PgDn PgUp Home End -Scroll <Q>uit <F>ind <N>ext <G>oto F1-Help ";
constexpr char kPlainLine1Print[] = " PgDn  PgUp -Scroll <Q>uit <F>ind <N>ext <G>oto <M>ore  F1-Help ";
constexpr char kPlainLine2[] = " Top=             <P>rint Screen  <Alt-P>rint All  <Alt-D>isk  <M>ore  F1-Help ";

}  // namespace

std::string InformationBarText(Variant variant, bool print_allowed, int bar_line) {
  const bool hyper = variant == Variant::kHyperText;
  // These texts bring their own " Top=", so they go back without the shared head.
  if (print_allowed && bar_line == 2) return hyper ? kHyperLine2 : kPlainLine2;
  std::string text = kTopArrows;
  if (hyper)
    text += print_allowed ? kHyperLine1Print : kHyperLine1;
  else
    text += print_allowed ? kPlainLine1Print : kPlainLine1;
  return text;
}

std::string PositionText(int top, int line_count) {
  std::string text = std::to_string(top) + "/" + std::to_string(line_count);
  // The cut takes digits off the end of the line count: "12345/1234567" becomes "12345/123456".
  if (text.size() > 12) text.resize(12);
  return text;
}

}  // namespace scv::viewer
