/*
 * Makes a temporary folder for a test and passes creating, listing and reading on to free
 * functions, joining names to path(), whose trailing separator makes plain concatenation enough.
 */
#include "tempdir.h"

#include "removetree.h"

#include <gtest/gtest.h>

namespace tarvolin::test {

TempDir::TempDir()
{
    if (!m_dir.isValid()) {
        ADD_FAILURE() << "cannot create a temporary folder";
    }
}

TempDir::~TempDir()
{
    removeTree(path());
}

void TempDir::createFile(const QByteArray &name, const QByteArray &content) const
{
    createFileIn(path(), name, content);
}

std::vector<QByteArray> TempDir::entries() const
{
    return entriesOf(path());
}

QByteArray TempDir::content(const QByteArray &name) const
{
    return contentOf(path() + name);
}

} // namespace tarvolin::test
