#include "vorschau.h"

#include "namerules.h"

#include "platform/listing.h"
#include "platform/nativename.h"

#include <QHash>

namespace tarvolin {
namespace {

QString zitiert(const QByteArray &name)
{
    return u'„' + displayName(name) + u'“';
}

// Where an entry in the way got its name earlier in the run, the name it is listed under.
void vorherigeNamen(const std::vector<QByteArray> &dateien, std::vector<Vorhersage> &vorhersagen)
{
    // Each file is renamed at most once, so a name made in the run has one maker.
    QHash<QByteArray, size_t> gemacht;
    for (size_t k = 0; k < vorhersagen.size(); ++k) {
        if (vorhersagen[k].ausgang == Ausgang::umbenannt) {
            gemacht.insert(vorhersagen[k].neuername, k);
        }
    }
    for (size_t k = 0; k < vorhersagen.size(); ++k) {
        Vorhersage &v = vorhersagen[k];
        if (v.ausgang != Ausgang::vergeben) {
            continue;
        }
        const auto maker = gemacht.constFind(v.imWeg);
        if (maker != gemacht.cend() && *maker < k) {
            v.imWegVorher = dateien[*maker];
        }
    }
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
    const StoreTraits &store = stand.datenträger;
    const bool ohneFall = store.ignoresCase.value_or(false);
    // The run renames one file after the other, and each rename frees one name and takes another.
    NameIndex namen = stand.einträge;
    std::vector<Vorhersage> result(dateien.size());
    for (size_t k = 0; k < dateien.size(); ++k) {
        result[k].neuername = neuerName(mode, dateien[k]);
    }
    // How many files ahead the index is asked to load what their renames will look at.
    constexpr size_t vorlauf = 8;
    bool vergeben = false;
    for (size_t k = 0; k < dateien.size(); ++k) {
        if (k + vorlauf < dateien.size() && result[k + vorlauf].neuername != dateien[k + vorlauf]) {
            namen.prefetch(result[k + vorlauf].neuername, ohneFall);
            namen.prefetch(dateien[k + vorlauf], false);
        }
        const QByteArray &altname = dateien[k];
        Vorhersage &v = result[k];
        if (v.neuername == altname) {
            v.ausgang = Ausgang::unverändert;
        } else if (!isPlainName(v.neuername)) {
            v.ausgang = Ausgang::unmöglich;
        } else if (store.nameMax && storedLength(v.neuername, store) > *store.nameMax) {
            v.ausgang = Ausgang::zuLang;
        } else if (!store.writable) {
            v.ausgang = Ausgang::schreibgeschützt;
        } else if (std::optional<QByteArray> imWeg = ohneFall
                ? namen.otherSpelling(v.neuername, altname)
                : (namen.contains(v.neuername) ? std::optional(v.neuername) : std::nullopt)) {
            v.ausgang = Ausgang::vergeben;
            v.imWeg = std::move(*imWeg);
            vergeben = true;
        } else {
            v.ausgang = Ausgang::umbenannt;
            namen.rename(altname, v.neuername);
        }
    }
    if (vergeben) {
        vorherigeNamen(dateien, result);
    }
    return result;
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
        if (v.imWegVorher.isNull()) {
            text += QStringLiteral(" gibt es schon");
        } else {
            text += QStringLiteral(" gibt es dann schon (aus ") + zitiert(v.imWegVorher) + u')';
        }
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
        return QStringLiteral("wird nicht umbenannt: der neue Name wäre %1 %2 lang, dieser "
                              "Datenträger erlaubt höchstens %3")
            .arg(storedLength(v.neuername, datenträger))
            .arg(datenträger.countsUtf16 ? QStringLiteral("Zeichen") : QStringLiteral("Byte"))
            .arg(datenträger.nameMax.value_or(0));
    case Ausgang::schreibgeschützt:
        return QStringLiteral(
            "wird nicht umbenannt: in diesem Ordner darf nichts umbenannt werden");
    }
    return QString();
}

} // namespace tarvolin
