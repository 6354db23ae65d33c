/*
 * Predicts what a run would do with each file of a folder and puts the result into German words. A
 * FolderState comes first, made from the names of all entries and a probe of the store. forecast
 * then judges each file by itself, and afterwards has the name index follow the renames in order,
 * which turns some of them into Taken. previewFolder chains listing, state and forecast, and hands
 * on the first failure. outcomeText needs the StoreTraits the forecast was made with, since it
 * measures the name again.
 */
#include "preview.h"

#include "renamemode.h"

#include "platform/casemapping.h"
#include "platform/filesystem.h"
#include "platform/listing.h"
#include "platform/nativename.h"

namespace tarvolin {
namespace {

QString quoted(const QByteArray &name)
{
    return u'„' + displayName(name) + u'“';
}

} // namespace

namespace {

NameIndex entriesOf(const std::vector<QByteArray> &files, const std::vector<QByteArray> &others)
{
    NameIndex entries;
    entries.reserve(qsizetype(files.size() + others.size()));
    for (const QByteArray &name : files) {
        entries.insert(name);
    }
    // Folders and hidden entries hold names as well, so they can stand in the way of a rename.
    for (const QByteArray &name : others) {
        entries.insert(name);
    }
    return entries;
}

// probe: the store's probe of a folder through whatever reaches it.
template <typename Probe>
Result<FolderState> stateOf(
    const std::vector<QByteArray> &files, const std::vector<QByteArray> &others, const Probe &probe)
{
    FolderState state;
    state.entries = entriesOf(files, others);
    // The probe gets the names of the files, or those of the other entries where the folder has no
    // files; both lists may be empty.
    Result<StoreTraits> store = probe(state.entries, files.empty() ? others : files);
    if (!store) {
        return store.failure();
    }
    state.store = *store;
    return state;
}

} // namespace

Result<FolderState> folderState(const QByteArray &pfad, const std::vector<QByteArray> &files,
    const std::vector<QByteArray> &others)
{
    // The lambda captures by reference, which is enough because stateOf calls it before returning
    // and does not keep it.
    return stateOf(
        files, others, [&](const NameIndex &entries, const std::vector<QByteArray> &names) {
            return probeStore(pfad, entries, names);
        });
}

Result<FolderState> folderState(const Folder &folder, const std::vector<QByteArray> &files,
    const std::vector<QByteArray> &others)
{
    return stateOf(
        files, others, [&](const NameIndex &entries, const std::vector<QByteArray> &names) {
            return probeStore(folder, entries, names);
        });
}

std::vector<Forecast> forecast(
    RenameMode mode, const std::vector<QByteArray> &files, const FolderState &state)
{
    std::vector<Forecast> result;
    forecast(mode, files, state, result);
    return result;
}

void forecast(RenameMode mode, const std::vector<QByteArray> &files, const FolderState &state,
    std::vector<Forecast> &result)
{
    const StoreTraits &store = state.store;
    result.resize(files.size());
    std::vector<QByteArray> newNames(files.size());
    // Parallel to files: 1 where a file passed every test of its own. The index needs this to tell
    // the renames that take place from files that stay under their old name.
    std::vector<char> attempted(files.size(), 0);
    for (size_t k = 0; k < files.size(); ++k) {
        Forecast &v = result[k];
        v.neuername = newNames[k] = newNameFor(mode, files[k]);
        // result may still hold an earlier forecast, and only Taken fills these two, so they are
        // emptied for each file.
        v.inTheWay.clear();
        v.inTheWayBefore.clear();
        // Tested first, so that a file already in the chosen form counts as unchanged even in a
        // folder where nothing can be renamed.
        if (v.neuername == files[k]) {
            v.outcome = Outcome::Unchanged;
        } else if (!isPlainName(v.neuername)) {
            v.outcome = Outcome::Impossible;
        } else if (unreachableName(v.neuername)) {
            v.outcome = Outcome::Unreachable;
        } else if (store.nameMax && storedLength(v.neuername, store) > *store.nameMax) {
            // Without a known nameMax no length is refused. A name of exactly the limit fits: with
            // 255, a length of 256 is the first that is too long.
            v.outcome = Outcome::TooLong;
        } else if (store.ignoresCase.value_or(false) && store.nameMax
            && equalIgnoringCase(v.neuername, files[k])
            && storedLength(Folder::interruptedName(v.neuername), store) > *store.nameMax) {
            // Where letter case alone changes on such a store, the run goes through a name of
            // its own that holds the new one, and that has to fit as well.
            v.outcome = Outcome::TooLong;
        } else if (!store.writable) {
            // Comes after the tests of the name, so that a reason lying in the name itself is told
            // ahead of the one that holds for the whole folder.
            v.outcome = Outcome::ReadOnly;
        } else {
            v.outcome = Outcome::Renamed;
            attempted[k] = 1;
        }
    }
    // The run renames one file after the other, and each rename frees one name and takes another.
    for (NameIndex::Blocked &blocked : state.entries.blockedRenames(
             files, newNames, attempted, store.ignoresCase.value_or(false))) {
        // k and madeBy are places in files; a negative madeBy means that no rename of this run
        // made the holder. Under optspace, "a b.txt" and then "ab .txt" both want "ab.txt": the
        // first gets it, the second becomes Taken, with "ab.txt" in the way and "a b.txt" as the
        // name before.
        Forecast &v = result[size_t(blocked.k)];
        v.outcome = Outcome::Taken;
        v.inTheWay = std::move(blocked.holder);
        if (blocked.madeBy >= 0) {
            v.inTheWayBefore = files[size_t(blocked.madeBy)];
        }
    }
}

Result<Preview> previewFolder(const QByteArray &pfad, RenameMode mode)
{
    Result<FolderListing> listing = listFolder(pfad, LeftOversShown::AsTidied);
    if (!listing) {
        return listing.failure();
    }
    const Result<FolderState> state = folderState(pfad, listing->files, listing->others);
    if (!state) {
        return state.failure();
    }
    Preview result;
    result.forecasts = forecast(mode, listing->files, *state);
    // Moved out only now, since the state and the forecasts are made from these names.
    // forecasts[k] belongs to files[k].
    result.files = std::move(listing->files);
    result.leftOvers = std::move(listing->leftOvers);
    return result;
}

QString outcomeText(const Forecast &forecast, const StoreTraits &store)
{
    const Forecast &v = forecast;
    switch (v.outcome) {
    case Outcome::Renamed:
        return QStringLiteral("wird zu ") + quoted(v.neuername);
    case Outcome::Unchanged:
        return QStringLiteral("bleibt unverändert");
    case Outcome::Taken: {
        QString text = QStringLiteral("wird nicht umbenannt: ") + quoted(v.inTheWay);
        if (v.inTheWayBefore.isEmpty()) {
            text += QStringLiteral(" gibt es schon");
        } else {
            text += QStringLiteral(" gibt es dann schon (aus ") + quoted(v.inTheWayBefore) + u')';
        }
        // The holder can be spelled differently where the store takes both spellings for one name,
        // as "Foto.txt" in the way of "foto.txt" where case is ignored; the user then learns why
        // they clash.
        if (v.inTheWay != v.neuername) {
            text += QStringLiteral(", und auf diesem Datenträger ist ") + quoted(v.neuername)
                + QStringLiteral(" derselbe Name");
        }
        return text;
    }
    case Outcome::Impossible:
        // A name of blanks alone leaves nothing under optspace. ". ." becomes "..", which is not
        // empty and gets the second text.
        if (v.neuername.isEmpty()) {
            return QStringLiteral("wird nicht umbenannt: ohne Leerzeichen bliebe kein Name übrig");
        }
        return QStringLiteral("wird nicht umbenannt: ") + quoted(v.neuername)
            + QStringLiteral(" kann kein Dateiname sein");
    case Outcome::Unreachable:
        // The forecast keeps the outcome but not the reason, so the name is tested again. The
        // dereference relies on forecast having chosen this outcome by the same test.
        return QStringLiteral("wird nicht umbenannt: ")
            + unreachableText(v.neuername, *unreachableName(v.neuername));
    case Outcome::TooLong:
        // TooLong covers two refusals, told apart by measuring again: a new name that fits by
        // itself was refused because the interim name for a change of letter case does not.
        if (store.nameMax && storedLength(v.neuername, store) <= *store.nameMax) {
            return QStringLiteral("wird nicht umbenannt: der Name ist zu lang, um auf diesem "
                                  "Datenträger nur seine Groß- und Kleinschreibung zu ändern");
        }
        return QStringLiteral("wird nicht umbenannt: der neue Name wäre %1 %2 lang, dieser "
                              "Datenträger erlaubt höchstens %3")
            .arg(storedLength(v.neuername, store))
            .arg(store.countsUtf16 ? QStringLiteral("Zeichen") : QStringLiteral("Byte"))
            .arg(store.nameMax.value_or(0));
    case Outcome::ReadOnly:
        return QStringLiteral(
            "wird nicht umbenannt: in diesem Ordner darf nichts umbenannt werden");
    }
    // Each enumerator returns above; this is reached only by a value outside the enum.
    return QString();
}

QString unreachableText(const QByteArray &name, UnreachableName why)
{
    switch (why) {
    case UnreachableName::TrailingDot:
        return quoted(name) + QStringLiteral(" endet auf einen Punkt, den Windows abschneidet");
    case UnreachableName::TrailingBlank:
        return quoted(name) + QStringLiteral(" endet auf ein Leerzeichen, das Windows abschneidet");
    case UnreachableName::DeviceName:
        return quoted(name) + QStringLiteral(" ist unter Windows der Name eines Geräts");
    }
    return QString();
}

} // namespace tarvolin
