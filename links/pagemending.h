#pragma once

#include "pagereferences.h"
#include "sitepath.h"

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <optional>
#include <vector>

namespace tarvolin {

// The names a reference's target is to be written with, one for each of its names; nothing
// where the reference stays as it is.
using NewNames = std::function<std::optional<std::vector<QByteArray>>(const SitePath &target)>;

// One reference of a page as it was written and as it is written now, in UTF-8.
struct PageChange
{
    int line = 0;
    QByteArray before;
    QByteArray after;
};

struct MendedPage
{
    enum class Outcome : unsigned char {
        Unchanged, // no reference is to be written anew
        Mended,
        // Some reference is to be written anew, but the page is in a character set that is not
        // written (UTF-16, or one of the many Qt reads): it stays as it is.
        CharsetNotWritten,
    };
    Outcome outcome = Outcome::Unchanged;
    QByteArray bytes; // Mended: the page's new bytes
    std::vector<PageChange> changes; // in the page's order
};

// The page (its bytes, of kind, in folder: its folder's names from the site's root) with every
// reference that newNames gives new names rewritten; every other byte stays as it was. Only the
// names of the reference's path that the reference writes itself are rewritten (one that comes
// from the page's folder moves with it; one from a <base href> with that), each in the form its
// old name was written: the other characters as they stood, a changed one percent-encoded where
// the old one was (in its hex digits' case), as a character reference or a CSS escape where the
// old one was one, else as itself in the page's character set, percent-encoded UTF-8 where that
// set cannot hold it. Query, fragment, "..", relative or from the root: all stay.
MendedPage mendPage(QByteArrayView bytes, PageKind kind, const std::vector<QByteArray> &folder,
    const NewNames &newNames);

} // namespace tarvolin
