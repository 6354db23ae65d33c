/*
 * Foretells what a run would do with each file of a folder, renaming nothing, and puts a forecast
 * into a German sentence. vorschau lists the folder, ordnerstand gathers all its names in one
 * index and probes the store, and vorhersagen judges each new name first by itself and then, for
 * those that pass, against the index in the order of the run. ausgangstext has to get the traits
 * the forecast was made with, as it measures the names again to choose its wording.
 */
#include "vorschau.h"

#include "namerules.h"

#include "platform/casemapping.h"
#include "platform/filesystem.h"
#include "platform/listing.h"
#include "platform/nativename.h"

namespace tarvolin {
namespace {

QString zitiert(const QByteArray &name)
{
    return u'„' + displayName(name) + u'“';
}

} // namespace

Result<Ordnerstand> ordnerstand(const QByteArray &pfad, const std::vector<QByteArray> &dateien,
    const std::vector<QByteArray> &andere)
{
    Ordnerstand stand;
    stand.einträge.reserve(qsizetype(dateien.size() + andere.size()));
    for (const QByteArray &name : dateien) {
        stand.einträge.insert(name);
    }
    for (const QByteArray &name : andere) {
        stand.einträge.insert(name);
    }
    Result<StoreTraits> store
        = probeStore(pfad, stand.einträge, dateien.empty() ? andere : dateien);
    if (!store) {
        return store.failure();
    }
    stand.datenträger = *store;
    return stand;
}

std::vector<Vorhersage> vorhersagen(
    RenameMode mode, const std::vector<QByteArray> &dateien, const Ordnerstand &stand)
{
    std::vector<Vorhersage> result;
    vorhersagen(mode, dateien, stand, result);
    return result;
}

void vorhersagen(RenameMode mode, const std::vector<QByteArray> &dateien, const Ordnerstand &stand,
    std::vector<Vorhersage> &result)
{
    const StoreTraits &store = stand.datenträger;
    // Elements kept from an earlier call still hold their old values, so the loop below sets or
    // clears all four fields of each.
    result.resize(dateien.size());
    std::vector<QByteArray> neu(dateien.size());
    std::vector<char> versucht(dateien.size(), 0);
    for (size_t k = 0; k < dateien.size(); ++k) {
        Vorhersage &v = result[k];
        v.neuername = neu[k] = neuerName(mode, dateien[k]);
        v.imWeg.clear();
        v.imWegVorher.clear();
        // Settled before the other tests, so that a file already in the chosen form does not count
        // as refused, even in a folder that cannot be written.
        if (v.neuername == dateien[k]) {
            v.ausgang = Ausgang::unverändert;
        } else if (!isPlainName(v.neuername)) {
            v.ausgang = Ausgang::unmöglich;
        } else if (store.nameMax && storedLength(v.neuername, store) > *store.nameMax) {
            v.ausgang = Ausgang::zuLang;
        } else if (store.ignoresCase.value_or(false) && store.nameMax
            && equalIgnoringCase(v.neuername, dateien[k])
            && storedLength(Folder::interruptedName(v.neuername), store) > *store.nameMax) {
            // Where letter case alone changes on such a store, the run goes through a name of
            // its own that holds the new one, and that has to fit as well.
            v.ausgang = Ausgang::zuLang;
        } else if (!store.writable) {
            v.ausgang = Ausgang::schreibgeschützt;
        } else {
            v.ausgang = Ausgang::umbenannt;
            versucht[k] = 1;
        }
    }
    // The run renames one file after the other, and each rename frees one name and takes another.
    for (NameIndex::Blocked &blocked :
        stand.einträge.blockedRenames(dateien, neu, versucht, store.ignoresCase.value_or(false))) {
        Vorhersage &v = result[size_t(blocked.k)];
        v.ausgang = Ausgang::vergeben;
        v.imWeg = std::move(blocked.holder);
        // madeBy is the place in dateien of the file whose rename made the holder, negative where
        // no rename of this run did. With A.txt and a.TXT, in this order, put into small letters
        // on a store that tells case apart, the second finds a.txt in its way and imWegVorher is
        // A.txt.
        if (blocked.madeBy >= 0) {
            v.imWegVorher = dateien[size_t(blocked.madeBy)];
        }
    }
}

Result<Vorschau> vorschau(const QByteArray &pfad, RenameMode mode)
{
    Result<FolderListing> listing = listFolder(pfad);
    if (!listing) {
        return listing.failure();
    }
    const Result<Ordnerstand> stand = ordnerstand(pfad, listing->files, listing->others);
    if (!stand) {
        return stand.failure();
    }
    Vorschau result;
    result.vorhersagen = vorhersagen(mode, listing->files, *stand);
    // Moved only now, as the forecasts had to read the names first. Entry k of one list belongs to
    // entry k of the other.
    result.dateien = std::move(listing->files);
    return result;
}

QString ausgangstext(const Vorhersage &vorhersage, const StoreTraits &datenträger)
{
    const Vorhersage &v = vorhersage;
    switch (v.ausgang) {
    case Ausgang::umbenannt:
        return QStringLiteral("wird zu ") + zitiert(v.neuername);
    case Ausgang::unverändert:
        return QStringLiteral("bleibt unverändert");
    case Ausgang::vergeben: {
        QString text = QStringLiteral("wird nicht umbenannt: ") + zitiert(v.imWeg);
        if (v.imWegVorher.isEmpty()) {
            text += QStringLiteral(" gibt es schon");
        } else {
            text += QStringLiteral(" gibt es dann schon (aus ") + zitiert(v.imWegVorher) + u')';
        }
        // The holder can be spelled otherwise on a store that ignores case: "a b" is to become
        // "ab" and "AB" is there.
        if (v.imWeg != v.neuername) {
            text += QStringLiteral(", und auf diesem Datenträger ist ") + zitiert(v.neuername)
                + QStringLiteral(" derselbe Name");
        }
        return text;
    }
    case Ausgang::unmöglich:
        if (v.neuername.isEmpty()) {
            return QStringLiteral("wird nicht umbenannt: ohne Leerzeichen bliebe kein Name übrig");
        }
        return QStringLiteral("wird nicht umbenannt: ") + zitiert(v.neuername)
            + QStringLiteral(" kann kein Dateiname sein");
    case Ausgang::zuLang:
        // Two tests lead to zuLang. Where the new name itself fits, the longer interim name was
        // the one that did not: with a limit of 255, a name of 250 gets this sentence, while one
        // of 260 gets the next, with 260 and 255 in it.
        if (datenträger.nameMax && storedLength(v.neuername, datenträger) <= *datenträger.nameMax) {
            return QStringLiteral("wird nicht umbenannt: der Name ist zu lang, um auf diesem "
                                  "Datenträger nur seine Groß- und Kleinschreibung zu ändern");
        }
        return QStringLiteral("wird nicht umbenannt: der neue Name wäre %1 %2 lang, dieser "
                              "Datenträger erlaubt höchstens %3")
            .arg(storedLength(v.neuername, datenträger))
            .arg(datenträger.countsUtf16 ? QStringLiteral("Zeichen") : QStringLiteral("Byte"))
            .arg(datenträger.nameMax.value_or(0));
    case Ausgang::schreibgeschützt:
        return QStringLiteral(
            "wird nicht umbenannt: in diesem Ordner darf nichts umbenannt werden");
    }
    // Reached only by a value outside the enumeration, as each enumerator returns above.
    return QString();
}

} // namespace tarvolin
