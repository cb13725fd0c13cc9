#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>

// A list for a message box, one item a line: the first `shown` lines, then
// "… and 14,950 more". A box with every fault of a big damaged file grows
// taller than any screen and hides its own OK button.
inline constexpr int kListCutLines = 12;

// `uncounted`: items beyond `lines` that were only counted (a scan keeps the
// first thousand faults and counts the rest).
QString CutList(const QStringList& lines, std::size_t uncounted = 0, int shown = kListCutLines);
