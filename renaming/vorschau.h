#pragma once

#include "renameview.h"

#include "platform/failure.h"
#include "platform/nameindex.h"
#include "platform/storeprobe.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace tarvolin {

// What the run behind "&Go !" will do with one listed file.
enum class Ausgang : unsigned char {
    umbenannt, // gets neuername
    unverändert, // already in the chosen form
    vergeben, // neuername is taken by the entry imWeg
    unmöglich, // neuername cannot name a file: empty, "." or ".."
    zuLang, // neuername is longer than the store takes
    schreibgeschützt, // the folder's entries cannot be renamed
};

struct Vorhersage
{
    QByteArray neuername;
    Ausgang ausgang = Ausgang::unverändert;
    // For vergeben: the entry holding the name at that point of the run, and where that entry got
    // its name earlier in the same run, the name it is listed under.
    QByteArray imWeg;
    QByteArray imWegVorher;

    bool abgelehnt() const
    {
        return ausgang != Ausgang::umbenannt && ausgang != Ausgang::unverändert;
    }
};

// A folder as a run will meet it: the names of all its entries and how its store treats names.
struct Ordnerstand
{
    NameIndex einträge;
    StoreTraits datenträger;
};

// Probes the store of pfad, whose file list shows dateien and whose other entries (folders,
// hidden entries) are andere. Looks only: nothing on the disk changes.
Result<Ordnerstand> ordnerstand(const QByteArray &pfad, const std::vector<QByteArray> &dateien,
    const std::vector<QByteArray> &andere);

// What a run of mode over dateien, taken in this order as the run walks the file list, does with
// each of them. Uses the run's own rules and its own test of a taken name.
std::vector<Vorhersage> vorhersagen(
    RenameMode mode, const std::vector<QByteArray> &dateien, const Ordnerstand &stand);
// The same into result, whose storage is used again: for a large folder, fresh memory costs as
// much as the prediction itself.
void vorhersagen(RenameMode mode, const std::vector<QByteArray> &dateien, const Ordnerstand &stand,
    std::vector<Vorhersage> &result);

// Lists pfad as the file list does and predicts a run of mode over it.
struct Vorschau
{
    std::vector<QByteArray> dateien;
    std::vector<Vorhersage> vorhersagen;
};
Result<Vorschau> vorschau(const QByteArray &pfad, RenameMode mode);

// What becomes of the file, in words: the new name, "bleibt unverändert", or why not.
QString ausgangstext(const Vorhersage &vorhersage, const StoreTraits &datenträger);

} // namespace tarvolin
