/*
 * Gives tests files and folders through POSIX calls on native bytes, so that names need not be
 * valid UTF-8. Errors go to the running test through GoogleTest, except in tryCreateFileIn, which
 * only answers false. The ASSERT macros return from a void function, so the functions that return
 * a value use ADD_FAILURE or EXPECT and still return something.
 */
#include "tempdir.h"

#include "platform/posix.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvolin::test {

QByteArray TempDir::path() const
{
    return m_dir.path().toLocal8Bit() + '/';
}

void createFileIn(const QByteArray &folder, const QByteArray &name, const QByteArray &content)
{
    const QByteArray full = folder + name;
    // O_EXCL fails where the name is taken, so no earlier file is overwritten.
    const posix::Descriptor file(
        ::open(full.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    ASSERT_GE(file.get(), 0) << "cannot create " << full.constData();
    const auto written = ::write(file.get(), content.constData(), size_t(content.size()));
    ASSERT_EQ(written, content.size());
}

bool tryCreateFileIn(const QByteArray &folder, const QByteArray &name, const QByteArray &content)
{
    const posix::Descriptor file(
        ::open((folder + name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    return file.valid()
        && ::write(file.get(), content.constData(), size_t(content.size())) == content.size();
}

std::vector<QByteArray> entriesOf(const QByteArray &folder)
{
    Result<std::vector<QByteArray>> names = posix::sortedEntryNames(folder);
    if (!names) {
        ADD_FAILURE() << "cannot read " << folder.constData();
        return {};
    }
    return std::move(names).value();
}

QByteArray contentOf(const QByteArray &path)
{
    Result<QByteArray> data = posix::readWholeFile(path);
    if (!data) {
        ADD_FAILURE() << "cannot read " << path.constData();
        return {};
    }
    return std::move(data).value();
}

void createFoldersAt(const QByteArray &path)
{
    const QByteArray folder = path.endsWith('/') ? path : path + '/';
    // Starts at 1 to pass over the root. For "/a/b" folder is "/a/b/", so the separators at 2 and
    // 4 give "/a" and then "/a/b"; an existing folder is no failure.
    for (qsizetype end = folder.indexOf('/', 1); end >= 0; end = folder.indexOf('/', end + 1)) {
        ASSERT_TRUE(::mkdir(folder.left(end).constData(), 0755) == 0 || errno == EEXIST)
            << "cannot create " << folder.left(end).constData();
    }
}

QByteArray TempDir::createFolder(const QByteArray &name) const
{
    const QByteArray full = path() + name;
    EXPECT_EQ(::mkdir(full.constData(), 0755), 0) << "cannot create " << full.constData();
    return full + '/';
}

} // namespace tarvolin::test
