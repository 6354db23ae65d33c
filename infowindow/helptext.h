#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace tarvolin {

// The info window's help text: five sections, each opened by its heading on a line of its own,
// lines of about 90 characters ending in "\r\n", an empty line between sections.
QString helpText();

// lines laid out for a box room wide, where width measures a line: a line that fits stays as
// it is; one that does not breaks at its last blank that lets it fit, and the rest goes in front
// of the next line of the same paragraph (paragraphs end at an empty line). Only a single word
// wider than the box is left wider.
QStringList linesForWidth(
    const QStringList &lines, qreal room, const std::function<qreal(const QString &)> &width);

} // namespace tarvolin
