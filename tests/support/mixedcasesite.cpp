/*
 * Writes a small web site to disk and reads a folder tree back into a map from relative path to
 * content, so two states of a tree can be compared. Names are joined straight onto folder paths,
 * which must therefore end with the separator.
 */
#include "mixedcasesite.h"

#include "platform/nativename.h"

#include <QFile>
#include <QFileInfo>

namespace tarvolin::test {

QByteArray mixedCaseSite(const TempDir &work)
{
    const QByteArray site = work.createFolder("site");
    createFileIn(site, "index.html",
        "<!DOCTYPE html>\n<html><head><link rel=\"stylesheet\" href=\"Stil/Haupt.CSS\"></head>\n"
        "<body>\n<img src=\"Bilder/Urlaub.JPG\" alt=\"Urlaub &amp; Meer\">\n"
        "<a href=\"Galerie/Seite%201.html#oben\">Galerie</a>\n<img src=\"/bilder/FOTO.jpg\">\n"
        "<!-- <img src=\"Bilder/Urlaub.JPG\"> -->\n</body></html>\n");
    const QByteArray galerie = work.createFolder(QByteArray("site") + separator + "Galerie");
    createFileIn(galerie, "Seite 1.html",
        "<img src=\"../Bilder/Urlaub.JPG\">\r\n<img srcset=\"../Bilder/Foto.JPG 2x\">\r\n");
    const QByteArray stil = work.createFolder(QByteArray("site") + separator + "Stil");
    createFileIn(stil, "Haupt.CSS", "body { background: url(\"../Bilder/Urlaub.JPG\") }\n");
    const QByteArray bilder = work.createFolder(QByteArray("site") + separator + "Bilder");
    createFileIn(bilder, "Urlaub.JPG", "urlaub");
    createFileIn(bilder, "Foto.JPG", "foto");
    return site;
}

std::map<QByteArray, QByteArray> snapshot(const QByteArray &folder)
{
    std::map<QByteArray, QByteArray> files;
    for (const QByteArray &name : entriesOf(folder)) {
        if (QFileInfo(QFile::decodeName(folder + name)).isDir()) {
            // Keys grow on the way back up: "Seite 1.html" becomes "Galerie/Seite 1.html". An
            // empty subfolder yields no key at all.
            for (const auto &[inner, content] : snapshot(folder + name + separator)) {
                files[name + '/' + inner] = content;
            }
        } else {
            files[name] = contentOf(folder + name);
        }
    }
    return files;
}

} // namespace tarvolin::test
