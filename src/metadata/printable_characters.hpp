#pragma once
// Which characters a quoted text shows as they are.

namespace photocap::metadata {

// A character counts as printable when it is a letter, mark, number, punctuation or symbol
// (Unicode general categories L, M, N, P, S) or the plain space U+0020. Other space separators,
// control and format characters, surrogates, private-use and unassigned code points are not:
// in a failure text they would be invisible or ambiguous, so they get escaped.
bool isPrintable(char32_t codePoint);

}  // namespace photocap::metadata
