#pragma once

#include "printers.h"
#include <QByteArray>

#include <QTemporaryDir>

#include <vector>

namespace tarvolin::test {

// Creates a file in folder (a path ending with the separator) with the given content.
void createFileIn(const QByteArray &folder, const QByteArray &name, const QByteArray &content = {});
// The same where the store takes the name; false where it refuses it or the name is taken.
bool tryCreateFileIn(
    const QByteArray &folder, const QByteArray &name, const QByteArray &content = {});
// The entries of folder other than "." and "..", sorted by their bytes.
std::vector<QByteArray> entriesOf(const QByteArray &folder);
// The content of a file.
QByteArray contentOf(const QByteArray &path);
// Creates the folder at path (ending with the separator or not) and those above it that are
// missing.
void createFoldersAt(const QByteArray &path);

// A temporary folder that tests fill with files; removed with everything in it at the end.
class TempDir
{
public:
    TempDir();
    // Removes everything in it by the stored bytes: QDir skips names that are not valid UTF-8.
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    // The folder's path, ending with the separator.
    QByteArray path() const;
    // Creates a file with the given name (native bytes) and content.
    void createFile(const QByteArray &name, const QByteArray &content = {}) const;
    // Creates a subfolder and returns its path, ending with the separator.
    QByteArray createFolder(const QByteArray &name) const;
    // The folder's entries other than "." and "..", sorted by their bytes.
    std::vector<QByteArray> entries() const;
    // The content of the file name.
    QByteArray content(const QByteArray &name) const;

private:
    QTemporaryDir m_dir;
};

} // namespace tarvolin::test
